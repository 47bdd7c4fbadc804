#pragma once
// What the commands of the command line share: the split of a command's
// arguments into options and folders, the usage error, a failure printed.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace ver4 {

class RunReport;
struct Alteration;

// Prints the usage error with detail (UTF-8) and the pointer to the help;
// returns kExitUsage.
int UsageError(std::ostream& err, const std::string& detail_utf8);
int UsageError(std::ostream& err, std::u8string_view text, const std::string& argument = "");

// One line on err: the failure's text for the terminal.
void PrintStatus(std::ostream& err, const Status& status);

// The options (name -> value, in the order given) and the positional
// arguments of a command.
struct CommandArgs {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
};

// Splits args from position first on: flags take no value, the names in
// takes_value take one ("--name value" or "--name=value"); "--" ends the
// options. An unknown option or a missing value is a usage error: false, with
// exit_code set and the error printed on err.
bool SplitCommandArgs(const std::vector<std::string>& args, std::size_t first,
                      const std::vector<std::string>& flags,
                      const std::vector<std::string>& takes_value, CommandArgs& out,
                      std::ostream& err, int& exit_code);

// The end of a command with --report FILE (path; none when empty): the report
// written with exit_status, which is returned; a report that cannot be written
// is a failure (kExitFailed), printed on err.
int WithReport(const std::string& path, const RunReport& report, int exit_status,
               std::ostream& err);

// The values altered that the line of standard error shows before it tells
// where the rest are: a run without a report keeps no more of them.
inline constexpr std::size_t kShownAlterations = 3;

// One value a run altered, with the folder it was altered in (code page
// 932; empty for a run of one folder).
struct ShownAlteration {
  std::string folder;
  const Alteration* alteration = nullptr;
};

// The one line of standard error that counts the values altered: the count
// (altered, of which alterations are the first), the first few (folder, file,
// line, the value before and after), then where
// all of them are (the report, when reported, or the option that writes one).
// Nothing when there are none. It is a warning of a run that completed: -q
// keeps it. The same for a run and its dry run.
void PrintAlterations(std::ostream& err, const std::vector<ShownAlteration>& alterations,
                      int64_t altered, bool reported);

}  // namespace ver4
