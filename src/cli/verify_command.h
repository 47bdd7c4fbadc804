#pragma once
// ver4conv verify: a converted folder (or every folder of a converted tree)
// checked against its source, value by value, with nothing on disk changed.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"
#include "cli/command_line.h"

namespace ver4 {

// Runs "verify ..." (args[0] is "verify"). Exit status: kExitCompleted when
// every difference found is an alteration the conversion reports,
// kExitRefused when another value differs or a file is missing or extra (or
// the tree has no borehole folder), kExitFailed when something cannot be
// read, kExitStartUp when start-up ended the program.
int RunVerifyCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                     std::ostream& out, std::ostream& err, std::istream& in);

}  // namespace ver4
