// ver4conv: the command line of the old-version to version 4 converter.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ver4::Terminal terminal;
  terminal.stdin_is_terminal = isatty(STDIN_FILENO) == 1;
  terminal.stderr_is_terminal = isatty(STDERR_FILENO) == 1;
  return ver4::RunCommandLine(std::move(args), std::cout, std::cerr, std::cin, terminal);
}
