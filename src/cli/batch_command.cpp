#include "cli/batch_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include "app/archive_index.h"
#include "app/run_report.h"
#include "cli/cli_ui.h"
#include "cli/command_args.h"
#include "cli/folder_command.h"
#include "cli/progress_line.h"
#include "cli/stop_signals.h"
#include "context.h"
#include "platform/texts.h"
#include "run/batch.h"

namespace ver4 {

namespace {

// More threads than this gain nothing: each waits for its turns.
constexpr std::size_t kMaxJobs = 256;

// The end of a batch: each folder that was not converted with its messages,
// and the warnings of those converted, on err; the counts on out (unless quiet).
void PrintSummary(const BatchResult& result, bool quiet, std::ostream& out, std::ostream& err) {
  for (const FolderOutcome& folder : result.folders) {
    const std::string shown = ForTerminal(folder.folder.source);
    if (folder.status == FolderStatus::kKept) continue;
    if (folder.status == FolderStatus::kConverted || folder.status == FolderStatus::kUnconfirmed) {
      if (folder.status == FolderStatus::kUnconfirmed) {
        err << Utf8Of(texts::kBatchUnconfirmedFolder) << shown;
        for (const std::string& message : folder.messages) err << ": " << ForTerminal(message);
        err << '\n';
      }
      for (const std::string& warning : folder.record.warnings) {
        err << Utf8Of(texts::kWarning) << shown << ": " << ForTerminal(warning) << '\n';
      }
      continue;
    }
    err << Utf8Of(folder.status == FolderStatus::kRefused ? texts::kBatchRefusedFolder
                                                          : texts::kBatchFailedFolder)
        << shown;
    for (const std::string& message : folder.messages) err << ": " << ForTerminal(message);
    err << '\n';
  }
  for (const EntryOutcome& entry : result.entries) {
    if (entry.fate != EntryFate::kFailed && entry.fate != EntryFate::kSkipped) continue;
    err << Utf8Of(entry.fate == EntryFate::kFailed ? texts::kArchiveCopyFailedEntry
                                                   : texts::kArchiveSkippedEntry)
        << ForTerminal(entry.entry.source);
    for (const std::string& message : entry.messages) err << ": " << ForTerminal(message);
    err << '\n';
  }
  err << std::flush;
  if (quiet) return;
  out << Utf8Of(texts::kBatchConverted) << result.converted;
  if (result.unconfirmed > 0) {
    out << Utf8Of(texts::kBatchUnconfirmed) << result.unconfirmed
        << Utf8Of(texts::kBatchUnconfirmedEnd);
  }
  out << Utf8Of(texts::kBatchRefused) << result.refused_count << Utf8Of(texts::kBatchFailed)
      << result.failed;
  if (result.kept > 0 || result.whole) out << Utf8Of(texts::kBatchKept) << result.kept;
  if (result.whole) {
    // Every entry below the source root, once: the counts add up to the total.
    out << Utf8Of(texts::kArchiveCopied) << result.copied << Utf8Of(texts::kArchiveAlreadyNew)
        << result.already_new << Utf8Of(texts::kArchiveCopyFailed) << result.copy_failed
        << Utf8Of(texts::kArchiveSkipped) << result.skipped << Utf8Of(texts::kArchiveTotal)
        << result.Total() << Utf8Of(texts::kArchiveTotalEnd);
  }
  out << '\n' << std::flush;
}

// Takes --only-boreholes out of args (before a "--"): the batch then converts
// the borehole folders alone, as it did before the whole copy of the archive.
bool TakeOnlyBoreholes(std::vector<std::string>& args) {
  bool only = false;
  for (auto it = args.begin() + (args.empty() ? 0 : 1); it != args.end();) {
    if (*it == "--") break;
    if (*it == "--only-boreholes") {
      only = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  return only;
}

// The value of --jobs: a whole number of threads, at least 1; without the
// option, one per processor.
bool JobsOf(const FolderCommand& command, std::size_t& jobs) {
  // hardware_concurrency may return 0 when the number is not known, hence the lower bound of 1.
  jobs = std::max(1u, std::thread::hardware_concurrency());
  // Tells "--jobs=" from no --jobs at all: the first has an empty value, which from_chars rejects,
  // while the second keeps the default.
  bool given = false;
  for (const auto& [option, value] : command.values) given = given || option == "--jobs";
  if (!given) return true;
  const std::string value = OptionValue(command, "--jobs");
  std::size_t n = 0;
  // from_chars stops at the first character that is not a digit, so it must have reached the end
  // of the value: "8" gives 8, while "8x", "-1", "0" and "257" are refused.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > kMaxJobs) {
    return false;
  }
  jobs = n;
  return true;
}

}  // namespace

int RunBatchCommand(const GlobalOptions& global, const std::vector<std::string>& given,
                    std::ostream& out, std::ostream& err, std::istream& in, Terminal terminal,
                    StopSignals* signals) {
  const auto started = std::chrono::system_clock::now();
  std::vector<std::string> args = given;
  const bool only_boreholes = TakeOnlyBoreholes(args);
  FolderCommand command;
  int exit_code = kExitUsage;
  if (!ParseFolderCommand(args, {"--report", "--jobs", "--index"}, texts::kBatchArgs, terminal,
                          command, err, exit_code)) {
    return exit_code;
  }
  const std::string index_path = OptionValue(command, "--index");
  IndexKind index_kind = IndexKind::kCsv;
  if (!index_path.empty() && !IndexKindOf(index_path, index_kind)) {
    return UsageError(err, texts::kBadIndexName, index_path);
  }
  std::size_t jobs = 1;
  if (!JobsOf(command, jobs))
    return UsageError(err, texts::kBadJobs, OptionValue(command, "--jobs"));
  DryRunView dry_run;
  if (const int made = dry_run.Begin(command, err); made != 0) return made;
  // The first signal asks the batch to stop after the folders in progress; a
  // second ends it at once, leaving what a kill leaves (a dry run's temporary
  // folder removed first).
  std::optional<StopSignals::Armed> armed;
  if (signals != nullptr) {
    const bool dry = dry_run.Active();
    armed.emplace(signals->Arm(
        StopSignals::Mode::kAsked,
        [dry](const std::string& name) {
          return dry ? Utf8Of(texts::kDryRunInterrupted) + name +
                           Utf8Of(texts::kDryRunInterruptedEnd)
                     : Utf8Of(texts::kBatchStoppedAtOnce) + name +
                           Utf8Of(texts::kBatchStoppedAtOnceRerun);
        },
        [&dry_run] { dry_run.RemoveNow(); }));
  }
  Context ctx;
  dry_run.Install(ctx);
  CliUserInterface ui("", "", command.mode, err, in, /*show_progress=*/false);
  // A question on the terminal that a signal cuts short is not answered.
  if (signals != nullptr) ui.SetInputWait([signals] { return signals->WaitForInput(0); });
  RunReport report("batch", started);
  report.SetDryRun(dry_run.Active());
  std::string refusal;
  exit_code = StartFolderCommand(global, command, ctx, ui, err, refusal);
  if (exit_code == kExitStartUp) {
    dry_run.Tell(out);
    return exit_code;
  }
  if (exit_code == kExitRefused) report.SetRefused(refusal);
  if (exit_code == 0) {
    report.SetRun(ctx, ui.SourceText(), ui.DestinationText());
    WriteBegunReport(OptionValue(command, "--report"), report);
    // Progress only for someone watching; otherwise nothing but the summary.
    std::optional<ProgressLine> progress;
    if (terminal.stderr_is_terminal) {
      progress.emplace(err, terminal.columns);
      ui.SetBeforeLine([&] { progress->Clear(); });
      ui.SetAnswerAwaited([&](bool waiting) { progress->AnswerAwaited(waiting); });
    }
    BatchOptions options;
    options.facts = !OptionValue(command, "--report").empty();
    // Without a report only the line of standard error shows them: the count
    // and the first few.
    if (!options.facts) options.kept_alterations = kShownAlterations;
    options.jobs = jobs;
    options.policy = command.policy;
    options.group_folders = GroupFoldersFor(jobs);
    options.whole = !only_boreholes;
    if (signals != nullptr) options.stop_requested = [signals] { return signals->Received() != 0; };
    const BatchResult result = RunBatch(ctx.Process, ui, ui.SourceText(), ui.DestinationText(),
                                        progress ? &*progress : nullptr, options);
    if (progress) progress->Clear();
    if (!result.refused) {
      PrintStatus(err, result.refused);
      report.SetRefused(result.refused.text);
      exit_code = kExitRefused;
    } else {
      std::vector<ShownAlteration> altered;
      int64_t altered_count = 0;
      for (const FolderOutcome& folder : result.folders) {
        if (folder.status != FolderStatus::kConverted &&
            folder.status != FolderStatus::kUnconfirmed) {
          continue;
        }
        altered_count += folder.record.altered;
        for (const Alteration& a : folder.record.alterations) {
          if (altered.size() == kShownAlterations) break;
          altered.push_back({folder.folder.source, &a});
        }
      }
      PrintAlterations(err, altered, altered_count, !OptionValue(command, "--report").empty());
      PrintSummary(result, command.quiet, out, err);
      for (const FolderOutcome& folder : result.folders) report.AddFolder(ctx, folder);
      report.SetArchive(ctx, result);
      exit_code = BatchExitStatus(result);
      if (!index_path.empty()) {
        const std::vector<IndexRow> rows = IndexRows(ctx, ui.SourceText(), result);
        const Status written = WriteReportFile(
            index_path, index_kind == IndexKind::kCsv ? IndexCsv(rows) : IndexGeoJson(rows));
        if (!written) {
          err << Utf8Of(texts::kCannotWriteIndex) << index_path << '\n' << std::flush;
          exit_code = kExitFailed;
        }
      }
      if (result.interrupted) {
        // Said whatever -q says: the batch did not do what it was asked.
        const int signal = signals->Received();
        err << Utf8Of(texts::kBatchInterrupted) << SignalName(signal)
            << Utf8Of(texts::kBatchInterruptedLeft) << result.left
            << Utf8Of(dry_run.Active() ? texts::kBatchInterruptedDryRun
                                       : texts::kBatchInterruptedRerun)
            << '\n'
            << std::flush;
        report.SetInterrupted(true);
        exit_code = kExitSignalBase + signal;
      }
    }
  }
  dry_run.Tell(out);
  return WithReport(OptionValue(command, "--report"), report, exit_code, err);
}

}  // namespace ver4
