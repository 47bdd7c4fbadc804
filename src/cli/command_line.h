#pragma once
// The command line of ver4conv: convert and setup, with the global options.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/exit_status.h"

namespace ver4 {

struct Terminal {
  bool stdin_is_terminal = false;
  bool stderr_is_terminal = false;
  int columns = 80;  // the width of the terminal of standard error
};

class StopSignals;

// Runs ver4conv with args (without the program name). out and err receive
// UTF-8 text; in is read when the destination question is asked on a terminal.
// signals, when given, are armed by convert and batch (see stop_signals.h).
int RunCommandLine(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                   std::istream& in, Terminal terminal, StopSignals* signals = nullptr);

}  // namespace ver4
