#pragma once
// What convert and batch share: their options, start-up, and the two folders
// as the user named them, turned into path box texts and looked at in the
// user's terms.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "cli/cli_ui.h"
#include "cli/command_line.h"
#include "platform/overlay_host_fs.h"
#include "run/preflight.h"

namespace ver4 {

struct Context;

struct FolderCommand {
  QuestionMode mode = QuestionMode::kNoByDefault;
  // -q, --quiet: no echo of an answered question, no line of success.
  bool quiet = false;
  // --dry-run: the whole run on temporary copies, nothing on the disk changed.
  bool dry_run = false;
  // --strict, --without-old-tables: what the checks of each folder refuse.
  PreflightPolicy policy;
  // convert: the two folders are those of one run (batch: two roots).
  bool one_run = false;
  // Options that take a value, beyond those of both commands, by name.
  std::vector<std::pair<std::string, std::string>> values;
  std::string typed_source;  // as given (UTF-8)
  std::string typed_destination;
};

// Parses args[1...]: --yes | --no, -q, --dry-run, --strict, --without-old-tables, the options named
// in takes_value, and the two folders (missing_folders is the usage error when they are not two).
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

// The file system of a dry run: a copy-on-write view of the disk, made before
// the Context that works through it (so that it outlives it) and put in the
// Context's file services before start-up, so that the settings files that
// start-up writes are written in the view too.
class DryRunView {
 public:
  // Makes the view when command asks for a dry run. 0, or kExitFailed with the
  // reason on err when its temporary folder cannot be made.
  int Begin(const FolderCommand& command, std::ostream& err);
  // ctx's file services work through the view (nothing without one).
  void Install(Context& ctx) const;
  // The line on out that says the run was a dry run (nothing without one).
  void Tell(std::ostream& out) const;
  bool Active() const { return fs_ != nullptr; }
  // Whether anything was changed through the view (nothing without one).
  bool HoldsChanges() const { return fs_ && fs_->HoldsChanges(); }
  // For a program that ends at once: the temporary folder removed, from any
  // thread, and the view held still until the end (nothing without one).
  void RemoveNow() const {
    if (fs_) fs_->RemoveTempFolderAndHold();
  }

 private:
  std::unique_ptr<OverlayHostFs> fs_;
};

// The value of option name in command (the last one given), or empty.
std::string OptionValue(const FolderCommand& command, std::string_view name);

}  // namespace ver4
