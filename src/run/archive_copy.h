#pragma once
// The whole copy of an archive: every entry below the source root that is no
// borehole folder carried over as it is, after the borehole folders of a
// batch are converted.

#include <functional>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "run/batch.h"

namespace ver4 {

// Copies entries (in the walk's order) into the same relative places below
// destination_root (a drive-letter path without a final "\"), filling
// outcomes (one a entry, in order; the root's own entry, relative "", is not
// one of them) and counting them in result.
//
// Each folder is staged as a conversion's destination is (StagedDestination):
// its files are copied into the staging folder and only a complete folder
// becomes the destination's, so that a batch killed or a copy that fails
// leaves no half-copied folder; a file that cannot be read fails alone, the
// rest of its folder is copied. A file keeps its permission bits; a folder
// gets its source's once everything below it is in place. A folder whose
// place in the new tree is missing (its borehole folder was not converted, its
// folder failed) is not copied, nor anything in it: each is skipped with the
// reason. A missing destination root is made after the question ask answers
// (Yes makes it and the levels above it).
//
// stop_requested, when given, is asked before each folder: once it says true,
// that folder and every entry after it are left.
void CopyArchiveEntries(FileServices& ctx, const std::vector<ArchiveEntry>& entries,
                        const std::string& destination_root, const std::function<Answer()>& ask,
                        const std::function<bool()>& stop_requested, BatchResult& result);

}  // namespace ver4
