// ver4conv: the command line of the old-version to version 4 converter; built
// a second time, with the picture commands, as ver4conv-pictures (see
// cli/picture_program.h).

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/picture_program.h"
#ifdef VER4CONV_PICTURES
#include "cli/picture_commands.h"
#endif
#include "cli/stop_signals.h"
#include "cli/terminal_charset.h"

int main(int argc, char** argv) {
  // Before any other thread: INT, TERM and HUP go to a thread of their own,
  // SIGPIPE is ignored.
  ver4::StopSignals signals;
#ifdef VER4CONV_PICTURES
  ver4::RunPicturesHere(&ver4::PatternsCommand, &ver4::LogCommand);
#else
  ver4::HandPicturesTo(argv);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  ver4::Terminal terminal;
  terminal.stdin_is_terminal = isatty(STDIN_FILENO) == 1;
  terminal.stderr_is_terminal = isatty(STDERR_FILENO) == 1;
  struct winsize size {};
  if (terminal.stderr_is_terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0) {
    terminal.columns = size.ws_col;
  }
  // Output in the character set of the locale.
  ver4::TerminalCharset charset(ver4::LocaleCodeset());
  if (charset.PassesUtf8()) {
    return ver4::RunCommandLine(std::move(args), std::cout, std::cerr, std::cin, terminal,
                                &signals);
  }
  // Arguments come in the same character set: the core takes them as UTF-8.
  for (std::string& arg : args) arg = charset.ToUtf8(arg);
  signals.SetTerminal([&charset](std::string_view utf8) { return charset.FromUtf8(utf8); });
  ver4::TerminalStreambuf out_buffer(*std::cout.rdbuf(), charset);
  ver4::TerminalStreambuf err_buffer(*std::cerr.rdbuf(), charset);
  std::ostream out(&out_buffer);
  std::ostream err(&err_buffer);
  const int status = ver4::RunCommandLine(std::move(args), out, err, std::cin, terminal, &signals);
  out.flush();
  err.flush();
  return status;
}
