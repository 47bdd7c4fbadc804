#include "cli/folder_command.h"

#include <ostream>

#include "app/startup.h"
#include "cli/command_args.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "run/preflight.h"

namespace ver4 {

bool ParseFolderCommand(const std::vector<std::string>& args,
                        const std::vector<std::string>& takes_value,
                        std::u8string_view missing_folders, Terminal terminal,
                        FolderCommand& command, std::ostream& err, int& exit_code) {
  CommandArgs split;
  exit_code = kExitUsage;
  if (!SplitCommandArgs(
          args, 1,
          {"--yes", "--no", "-q", "--quiet", "--dry-run", "--strict", "--without-old-tables"},
          takes_value, split, err, exit_code)) {
    return false;
  }
  bool yes = false, no = false;
  for (auto& [name, value] : split.options) {
    if (name == "--yes") {
      yes = true;
    } else if (name == "--no") {
      no = true;
    } else if (name == "-q" || name == "--quiet") {
      command.quiet = true;
    } else if (name == "--dry-run") {
      command.dry_run = true;
    } else if (name == "--strict") {
      command.policy.strict = true;
    } else if (name == "--without-old-tables") {
      command.policy.without_old_tables = true;
    } else {
      command.values.emplace_back(name, value);
    }
  }
  if (yes && no) {
    exit_code = UsageError(err, texts::kYesAndNo);
    return false;
  }
  if (split.positional.size() != 2) {
    exit_code = split.positional.size() > 2
                    ? UsageError(err, texts::kUnexpectedArgument, split.positional[2])
                    : UsageError(err, missing_folders);
    return false;
  }
  command.mode = yes                          ? QuestionMode::kAnswerYes
                 : no                         ? QuestionMode::kAnswerNo
                 : terminal.stdin_is_terminal ? QuestionMode::kAsk
                 : command.dry_run            ? QuestionMode::kDryRunYes
                                              : QuestionMode::kNoByDefault;
  command.typed_source = split.positional[0];
  command.typed_destination = split.positional[1];
  return true;
}

std::string OptionValue(const FolderCommand& command, std::string_view name) {
  std::string value;
  // Goes through the pairs to the end so that a later one replaces an earlier one. An empty result
  // does not tell an absent option from one given an empty value.
  for (const auto& [option, given] : command.values) {
    if (option == name) value = given;
  }
  return value;
}

int DryRunView::Begin(const FolderCommand& command, std::ostream& err) {
  if (!command.dry_run) return 0;
  auto fs = std::make_unique<OverlayHostFs>();
  if (const int made = fs->Start(); made != 0) {
    err << Utf8Of(texts::kDryRunNoTempFolder) << ForTerminal(FailureReason(made)) << '\n';
    return kExitFailed;
  }
  // Handed over after Start has succeeded, so that a view that failed to start is never lent to a
  // context.
  fs_ = std::move(fs);
  return 0;
}

void DryRunView::Install(Context& ctx) const {
  if (fs_) ctx.Process.Files.Fs = fs_.get();
}

void DryRunView::Tell(std::ostream& out) const {
  if (fs_) out << Utf8Of(texts::kDryRunDone) << '\n';
}

int StartFolderCommand(const GlobalOptions& global, const FolderCommand& command, Context& ctx,
                       CliUserInterface& ui, std::ostream& err, std::string& refusal) {
  ui.SetQuiet(command.quiet);
  if (Status built = BuildContext(global, ctx.Process.Files); !built) {
    PrintStatus(err, built);
    return kExitStartUp;
  }
  // Start-up creates the pattern files that the pattern-data folder lacks. A
  // run whose source or destination the settings name as a pattern-data
  // folder (or that holds or lies inside one) is refused before that, so that
  // nothing is written into either for a run that cannot be.
  if (command.one_run) {
    std::string source, destination;
    if (PathBoxText(ctx.Process.Files, command.typed_source, source) &&
        PathBoxText(ctx.Process.Files, command.typed_destination, destination)) {
      if (Status apart = CheckFoldersApartBeforeStartUp(ctx.Process, source, destination); !apart) {
        std::string title = Trim(source);
        if (RightChars(title, 1) != "\\") title += "\\";
        ui.ShowMessageBox(apart.text, title, Buttons::kOk, Icon::kExclamation);
        refusal = apart.text;
        return kExitRefused;
      }
    }
  }
  // The box names the settings file it looked for and the setup command.
  ui.SetBoxLineBreaksKept(true);
  const bool started = RunStartUp(ctx, ui);
  ui.SetBoxLineBreaksKept(false);
  if (!started) return kExitStartUp;

  // Both folders as the user named them: translated, and their drives and the
  // source folder looked at, so that a refusal says what is wrong in the
  // user's terms before the run judges the paths in its own.
  const std::string& typed_source = command.typed_source;
  const std::string& typed_destination = command.typed_destination;
  std::string source, destination;
  for (auto [typed, box] :
       {std::pair{&typed_source, &source}, std::pair{&typed_destination, &destination}}) {
    if (Status converted = PathBoxText(ctx.Process.Files, *typed, *box); !converted) {
      PrintStatus(err, converted);
      refusal = converted.text;
      return kExitRefused;
    }
  }
  Status checked =
      CheckFolderArgument(ctx.Process.Files, source, typed_source, /*must_exist=*/true);
  if (checked)
    checked = CheckFolderArgument(ctx.Process.Files, destination, typed_destination, false);
  if (!checked) {
    PrintStatus(err, checked);
    refusal = checked.text;
    return kExitRefused;
  }
  auto host_of = [](const std::string& typed) {
    return IsDriveLetterArgument(typed) ? std::string() : typed;
  };
  ui.SetPathTexts(source, destination, host_of(typed_source), host_of(typed_destination));
  return 0;
}

}  // namespace ver4
