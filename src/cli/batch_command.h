#pragma once
// ver4conv batch: every borehole folder of an archive converted, with a
// summary at the end.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"
#include "cli/command_line.h"

namespace ver4 {

// Runs "batch ..." (args[0] is "batch"). Exit status: kExitCompleted when
// every folder found was converted, kExitRefused when some were refused and
// none failed (or the batch itself was refused), kExitFailed when any failed,
// kExitSignalBase + the signal when a signal stopped it. signals, when given:
// the first signal stops the batch after the folders in progress, with its
// summary and report; a second ends it at once.
int RunBatchCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err, std::istream& in, Terminal terminal,
                    StopSignals* signals = nullptr);

}  // namespace ver4
