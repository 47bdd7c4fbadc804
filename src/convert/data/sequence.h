#pragma once
// The data-file conversion sequence: 23 old file families visited in a fixed
// order, each converted into its new file in the folder and then deleted. The
// table of sequence.cpp is the index of the families: each entry names the old
// and new files and the file of src/convert/data that holds the converter.

#include <string>

#include "platform/status.h"

namespace ver4 {

struct Context;

// Converts the old-layout files of folder (a path without a final "\").
// A failure (a missing code table, a file that cannot be written) ends the
// sequence and is returned; the caller shows it.
Status ConvertDataFiles(Context& ctx, const std::string& folder);

}  // namespace ver4
