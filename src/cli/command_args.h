#pragma once
// What the commands of ver4conv share: splitting a command's arguments, and the
// way a wrong command line and a failure are told (defined with the command
// line in command_line.cpp).

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace ver4 {

// Splits the arguments of a command into its options (name -> value, in the
// order given) and its positional arguments. Options that take a value name it
// in takes_value; "--" ends the options.
struct CommandArgs {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
};

// Splits args from index first on. False after a usage error (printed to err,
// with its exit status in exit_code).
bool SplitCommandArgs(const std::vector<std::string>& args, std::size_t first,
                      const std::vector<std::string>& flags,
                      const std::vector<std::string>& takes_value, CommandArgs& out,
                      std::ostream& err, int& exit_code);

// Prints "ver4conv: <usage error text><detail>" and the pointer to --help to
// err; returns the exit status of a wrong command line.
int UsageError(std::ostream& err, const std::string& detail_utf8);
int UsageError(std::ostream& err, std::u8string_view text, const std::string& argument);

// Prints the text of a failure as one line.
void PrintStatus(std::ostream& err, const Status& status);

}  // namespace ver4
