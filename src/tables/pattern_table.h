#pragma once
// The pattern files of a pattern-data folder as start-up finds them: the KS
// (soil) and KO files, which the pattern-folder session of a run reads again
// under the folder's lock.

#include <string>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

// Completes a commit that a killed run left marked in folder, then
// creates KSPAT.DAT and KSPCNTL.DAT, and KOPAT.DAT and KOPCNTL.DAT, empty where
// they are missing, as the old random-access open did, and leaves them so. A
// file that cannot be created ends it there; one that is there but cannot be
// examined or read is a failure naming it.
Status LoadPatternTables(FileServices& files, const std::string& folder);

}  // namespace ver4
