/*
 * Turns the program's arguments into one command, runs it and returns its exit status.
 * RunCommandLine hands the arguments to RunCommand, which answers a request for help first, then
 * takes out the global options and dispatches on args[0]. Convert and Setup do their work here,
 * while the other commands are passed on to their own functions. Each command prints its own
 * messages on out and err and returns a status, which RunCommandLine can still change when the
 * output itself could not be written.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>

#include "app/options.h"
#include "app/run_report.h"
#include "cli/batch_command.h"
#include "cli/cli_ui.h"
#include "cli/command_args.h"
#include "cli/folder_command.h"
#include "cli/picture_program.h"
#include "cli/stop_signals.h"
#include "cli/verify_command.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "run/run_conversion.h"
#include "settings/settings.h"

namespace ver4 {

namespace {

int Convert(const GlobalOptions& global, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err, std::istream& in, Terminal terminal, StopSignals* signals) {
  const auto started = std::chrono::system_clock::now();
  FolderCommand command;
  int exit_code = kExitUsage;
  if (!ParseFolderCommand(args, {"--report"}, texts::kConvertArgs, terminal, command, err,
                          exit_code)) {
    return exit_code;
  }
  command.one_run = true;
  DryRunView dry_run;
  // Nonzero means that the view could not begin, and the command ends with that status before a
  // signal handler, a context or a report exists.
  if (const int made = dry_run.Begin(command, err); made != 0) return made;
  // A signal ends the run at once, leaving what a kill leaves (the next run
  // into the destination completes or clears it), and says so; a dry run's
  // temporary folder goes first.
  std::optional<StopSignals::Armed> armed;
  if (signals != nullptr) {
    const bool dry = dry_run.Active();
    // The second callback holds a reference to dry_run, which is why dry_run is declared before
    // armed: locals are destroyed in reverse order, so it outlives the armed handler. The text
    // callback needs no more than a copy of dry.
    armed.emplace(signals->Arm(
        StopSignals::Mode::kAtOnce,
        [dry](const std::string& name) {
          return dry ? Utf8Of(texts::kDryRunInterrupted) + name +
                           Utf8Of(texts::kDryRunInterruptedEnd)
                     : Utf8Of(texts::kConvertInterrupted) + name +
                           Utf8Of(texts::kConvertInterruptedRerun);
        },
        [&dry_run] { dry_run.RemoveNow(); }));
  }
  Context ctx;
  dry_run.Install(ctx);
  CliUserInterface ui("", "", command.mode, err, in, terminal.stderr_is_terminal);
  RunReport report("convert", started);
  report.SetDryRun(dry_run.Active());
  std::string refusal;
  // 0 lets the conversion go ahead. With another status the block below is skipped: a refusal is
  // first noted in the report, and a start-up failure returns further down without one.
  exit_code = StartFolderCommand(global, command, ctx, ui, err, refusal);
  if (exit_code == kExitRefused) report.SetRefused(refusal);
  if (exit_code == 0) {
    FolderOutcome folder;
    folder.folder.source = ui.SourceText();
    folder.folder.destination = ui.DestinationText();
    report.SetRun(ctx, folder.folder.source, folder.folder.destination);
    WriteBegunReport(OptionValue(command, "--report"), report);
    // The line of standard error needs the count and the first few; the
    // report lists them all.
    const bool reported = !OptionValue(command, "--report").empty();
    RunRecorder recorder(folder.record,
                         reported ? RunRecorder::kEveryAlteration : kShownAlterations);
    const RunOutcome outcome = RunConversion(ctx.Process, ctx.Run, ui, &recorder, command.policy);
    // The warnings of a completed run, one line each on standard error.
    for (const std::string& warning : folder.record.warnings) {
      err << Utf8Of(texts::kWarning) << ForTerminal(warning) << '\n' << std::flush;
    }
    switch (outcome) {
      case RunOutcome::kCompleted: {
        std::vector<ShownAlteration> altered;
        // Each entry points into folder.record.alterations, so that vector must not change before
        // PrintAlterations has read them.
        for (const Alteration& a : folder.record.alterations) altered.push_back({"", &a});
        PrintAlterations(err, altered, folder.record.altered, reported);
        // Quiet drops the completion message alone; the warnings and the altered values above are
        // printed either way.
        if (!command.quiet) out << ForTerminal(ui.MessageLine()) << '\n';
        folder.status = FolderStatus::kConverted;
        exit_code = kExitCompleted;
        break;
      }
      case RunOutcome::kRefused:
        folder.status = FolderStatus::kRefused;
        exit_code = kExitRefused;
        break;
      case RunOutcome::kFailed:
        folder.status = FolderStatus::kFailed;
        exit_code = kExitFailed;
        break;
      case RunOutcome::kUnconfirmed:
        folder.status = FolderStatus::kUnconfirmed;
        exit_code = kExitUnconfirmed;
        break;
    }
    // Copied after the run, because ui gathers the texts while RunConversion shows its boxes;
    // AddFolder needs them in place.
    folder.messages = ui.Messages();
    report.AddFolder(ctx, folder);
  }
  dry_run.Tell(out);
  if (exit_code == kExitStartUp) return exit_code;
  return WithReport(OptionValue(command, "--report"), report, exit_code, err);
}

// A folder argument of setup as the settings file holds it: drive-letter form
// ending with "\". Fails for a folder that does not exist.
Status SettingFolder(Context& ctx, const std::string& argument, std::string& folder) {
  std::string drive_path;
  Status converted = PathBoxText(ctx.Process.Files, argument, drive_path);
  if (!converted) return converted;
  // Blanks before and after the path are no part of it, as in a conversion.
  drive_path = Trim(drive_path);
  if (drive_path.empty()) return Status::Fail(Cp932Text(texts::kFolderMissing));
  // Existence is left to the test below, which runs on the path with its closing "\" and names the
  // folder as the user typed it.
  Status drive = CheckFolderArgument(ctx.Process.Files, drive_path, argument, /*must_exist=*/false);
  if (!drive) return drive;
  std::size_t chars = CharCount(drive_path);
  // The last character is compared, not the last byte: in code page 932 the second byte of a
  // two-byte character can be 0x5C, the code of "\". A folder name ending in such a character
  // still gets its separator, so "C:\P" becomes "C:\P\" and "C:\P\" stays as it is.
  if (chars == 0 || RightChars(drive_path, 1) != "\\") drive_path += "\\";
  if (!FolderExists(ctx.Process.Files, drive_path)) {
    return Status::Fail(Cp932Text(texts::kFolderMissing) + HostPathForDisplay(argument));
  }
  folder = drive_path;
  return Status::Ok();
}

int Setup(const GlobalOptions& global, const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err) {
  CommandArgs command;
  int exit_code = kExitUsage;
  if (!SplitCommandArgs(args, 1, {}, {"--pattern-folder", "--old-pattern-folder"}, command, err,
                        exit_code)) {
    return exit_code;
  }
  if (!command.positional.empty()) {
    return UsageError(err, texts::kUnexpectedArgument, command.positional[0]);
  }
  std::optional<std::string> pattern, old_pattern;
  // SplitCommandArgs lets just two names through, so whatever is not --pattern-folder is the old
  // folder. An option given twice keeps its last value.
  for (const auto& [name, value] : command.options) {
    (name == "--pattern-folder" ? pattern : old_pattern) = value;
  }
  if (!pattern) return UsageError(err, texts::kSetupArgs);

  Context ctx;
  Status built = BuildContext(global, ctx.Process.Files);
  if (!built) {
    PrintStatus(err, built);
    return kExitStartUp;
  }

  std::string pattern_folder, old_pattern_folder;
  Status checked = SettingFolder(ctx, *pattern, pattern_folder);
  // Both folders are checked before the first setting is written, so a wrong old folder leaves the
  // pattern folder's setting untouched too. The first failure is the one printed.
  if (checked && old_pattern) checked = SettingFolder(ctx, *old_pattern, old_pattern_folder);
  if (!checked) {
    PrintStatus(err, checked);
    return kExitRefused;
  }

  // The system directory of a new user does not exist yet.
  std::error_code ec;
  // The error_code overload does not throw on a file system error; ec is not read, since the
  // FolderExists test below decides whether the directory can be used.
  std::filesystem::create_directories(ctx.Process.Files.SystemDir, ec);
  std::string system_dir = QPRTrim(SysDir(ctx.Process.Files));
  if (system_dir.empty() || !FolderExists(ctx.Process.Files, system_dir)) {
    err << Utf8Of(texts::kNoSystemDir) << TerminalText(ctx.Process.Files.SystemDir) << '\n';
    return kExitFailed;
  }
  out << Utf8Of(texts::kSystemDirIs) << TerminalText(ctx.Process.Files.SystemDir) << '\n';

  struct Setting {
    SettingsFile file;
    const std::string* folder;
  };
  // A null folder marks a setting that was not given: the loop reports on it and writes nothing.
  // The pattern folder comes first and is never null, because --pattern-folder is required.
  const Setting settings[] = {
      {SettingsFile::kPatternFolder, &pattern_folder},
      {SettingsFile::kOldPatternFolder, old_pattern ? &old_pattern_folder : nullptr},
  };
  for (const Setting& setting : settings) {
    std::string host_path = ctx.Process.Files.SystemDir + "/" + SettingsFileName(setting.file);
    if (setting.folder == nullptr) {
      // An old folder that is still unset is said plainly: the layers need it.
      std::string old_folder;
      // The read comes first in the condition: old_folder says something about the setting only
      // once the read has succeeded.
      if (setting.file == SettingsFile::kOldPatternFolder &&
          ReadOldPatternFolderSetting(ctx.Process.Files, old_folder) && old_folder.empty()) {
        out << Utf8Of(texts::kOldFolderStillUnset)
            << TerminalText(HostPathToUtf8ForDisplay(host_path)) << '\n';
        continue;
      }
      out << Utf8Of(texts::kSettingUnchanged) << TerminalText(HostPathToUtf8ForDisplay(host_path))
          << '\n';
      continue;
    }
    // A failure here ends the command without undoing anything: if the second write fails, the
    // first setting stays written.
    Status written = WriteFolderSetting(ctx.Process.Files, setting.file, *setting.folder);
    if (!written) {
      PrintStatus(err, written);
      return kExitFailed;
    }
    out << Utf8Of(texts::kWroteSetting) << TerminalText(HostPathToUtf8ForDisplay(host_path)) << '\n'
        << "  " << SettingsHeading(setting.file) << '\n'
        << "  " << ForTerminal("\"" + *setting.folder + "\"") << '\n';
  }
  return kExitCompleted;
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // What follows "--" is not an option, so a folder named "-h" can be given after it without
    // bringing up the help.
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// The help that args ask for, or nullopt: that of a command for
// "convert --help" and "help convert", the overview of the commands otherwise.
std::optional<std::u8string_view> HelpAskedFor(std::vector<std::string> args) {
  // Looked for before ExtractGlobalOptions works on args, so that --help counts even when the
  // extraction fails. args is this function's own copy, and RunCommand extracts again from the
  // untouched one.
  const bool flag = AsksForHelp(args);
  GlobalOptions ignored;
  if (!ExtractGlobalOptions(args, ignored)) {
    // Without a help flag the bad global option is left to RunCommand, which meets it again and
    // prints the usage error. With one, the cleared args lead to the overview.
    if (!flag) return std::nullopt;
    args.clear();
  }
  std::optional<std::string> command;
  if (!args.empty() && args[0] == "help") {
    if (args.size() > 1) command = args[1];
  } else if (flag) {
    if (!args.empty()) command = args[0];
  } else {
    return std::nullopt;
  }
  // An empty optional equals none of these names, so "help" alone falls through to the overview,
  // as do "help" with an unknown name and a lone "--help", where command is "--help" itself.
  if (command == "convert") return texts::kConvertHelp;
  if (command == "batch") return texts::kBatchHelp;
  if (command == "setup") return texts::kSetupHelp;
  if (command == "patterns") return texts::kPatternsHelp;
  if (command == "log") return texts::kLogHelp;
  if (command == "verify") return texts::kVerifyHelp;
  return texts::kCliHelp;
}

int RunCommand(std::vector<std::string> args, std::ostream& out, std::ostream& err,
               std::istream& in, Terminal terminal, StopSignals* signals) {
  // Every command reads or shows code page 932 text (the options too): without
  // its converter the program ends before it looks at them.
  if (!Cp932ConverterAvailable()) {
    err << "ver4conv: " << Utf8Of(texts::kNoCp932Converter) << '\n';
    return kExitStartUp;
  }
  if (std::optional<std::u8string_view> help = HelpAskedFor(args)) {
    out << Utf8Of(*help);
    return kExitCompleted;
  }
  GlobalOptions global;
  Status extracted = ExtractGlobalOptions(args, global);
  if (!extracted) return UsageError(err, ForTerminal(extracted.text));
  if (args.empty()) return UsageError(err, texts::kNoCommand);
  if (args[0] == "--version") {
    out << "ver4conv " << VER4CONV_VERSION << '\n';
    return kExitCompleted;
  }
  if (args[0] == "convert") return Convert(global, args, out, err, in, terminal, signals);
  if (args[0] == "batch") return RunBatchCommand(global, args, out, err, in, terminal, signals);
  if (args[0] == "setup") return Setup(global, args, out, err);
  if (args[0] == "patterns" || args[0] == "log") return RunPictureCommand(global, args, out, err);
  if (args[0] == "verify") return RunVerifyCommand(global, args, out, err, in);
  // Has to follow the --version test, which also starts with "-"; it only chooses between the two
  // usage errors.
  if (args[0].starts_with("-")) return UsageError(err, texts::kUnknownOption, args[0]);
  return UsageError(err, texts::kUnknownCommand, args[0]);
}

}  // namespace

int RunCommandLine(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                   std::istream& in, Terminal terminal, StopSignals* signals) {
  const int status = RunCommand(std::move(args), out, err, in, terminal, signals);
  // Output that did not reach its file (a full disk, /dev/full) is a failure.
  out.flush();
  // Read after the flush, since buffered output may fail only when it is pushed out, and kept
  // because the message below depends on both streams.
  const bool out_failed = !out;
  err.flush();
  if (!out_failed && err) return status;
  if (out_failed && err) {
    err << "ver4conv: " << Utf8Of(texts::kCannotWriteOutput) << '\n' << std::flush;
  }
  // A usage error keeps its status. Otherwise the larger value wins: a status below kExitFailed is
  // raised to it, and a higher one stands. If err has failed as well, the status alone tells of
  // it.
  return status == kExitUsage ? status : std::max(status, kExitFailed);
}

}  // namespace ver4
