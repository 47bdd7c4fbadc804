#pragma once
// What convert and batch share: their options, start-up, and the two folders
// as the user named them, turned into path box texts and looked at in the
// user's terms.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "cli/cli_ui.h"
#include "cli/command_line.h"

namespace ver4 {

struct Context;

struct FolderCommand {
  QuestionMode mode = QuestionMode::kNoByDefault;
  // -q, --quiet: no echo of an answered question, no line of success.
  bool quiet = false;
  // Options that take a value, beyond those of both commands, by name.
  std::vector<std::pair<std::string, std::string>> values;
  std::string typed_source;  // as given (UTF-8)
  std::string typed_destination;
};

// Parses args[1...]: --yes | --no, -q, the options named in takes_value, and the
// two folders (missing_folders is the usage error when they are not two).
// false: a usage error was printed and exit_code set.
bool ParseFolderCommand(const std::vector<std::string>& args,
                        const std::vector<std::string>& takes_value,
                        std::u8string_view missing_folders, Terminal terminal,
                        FolderCommand& command, std::ostream& err, int& exit_code);

// Builds ctx from the global options, runs start-up through ui and gives ui
// the two folders as path box texts (with the host paths typed). Returns 0
// when the command may go on, else its exit status (the reason printed on err;
// for a refusal of a folder, after start-up, also given in refusal).
int StartFolderCommand(const GlobalOptions& global, const FolderCommand& command, Context& ctx,
                       CliUserInterface& ui, std::ostream& err, std::string& refusal);

// The value of option name in command (the last one given), or empty.
std::string OptionValue(const FolderCommand& command, std::string_view name);

}  // namespace ver4
