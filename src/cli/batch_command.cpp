#include "cli/batch_command.h"

#include <ostream>

#include "cli/cli_ui.h"
#include "cli/command_args.h"
#include "cli/folder_command.h"
#include "context.h"
#include "platform/texts.h"
#include "run/batch.h"

namespace ver4 {

namespace {

// The end of a batch: each folder that was not converted with its messages,
// and the warnings of those converted, on err; the counts on out.
void PrintSummary(const BatchResult& result, std::ostream& out, std::ostream& err) {
  for (const FolderOutcome& folder : result.folders) {
    const std::string shown = ForTerminal(folder.folder.source);
    if (folder.status == FolderStatus::kConverted) {
      for (const std::string& warning : folder.warnings) {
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
  err << std::flush;
  out << Utf8Of(texts::kBatchConverted) << result.converted << Utf8Of(texts::kBatchRefused)
      << result.refused_count << Utf8Of(texts::kBatchFailed) << result.failed << '\n'
      << std::flush;
}

}  // namespace

int RunBatchCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err, std::istream& in, Terminal terminal) {
  FolderCommand command;
  int exit_code = kExitUsage;
  if (!ParseFolderCommand(args, {}, texts::kBatchArgs, terminal, command, err, exit_code)) {
    return exit_code;
  }
  Context ctx;
  CliUserInterface ui("", "", command.mode, err, in, /*show_progress=*/false);
  if (int status = StartFolderCommand(global, command, ctx, ui, err); status != 0) return status;

  const BatchResult result = RunBatch(ctx, ui, ui.SourceText(), ui.DestinationText());
  if (!result.refused) {
    PrintStatus(err, result.refused);
    return kExitRefused;
  }
  PrintSummary(result, out, err);
  if (result.failed > 0) return kExitFailed;
  if (result.refused_count > 0) return kExitRefused;
  return kExitCompleted;
}

}  // namespace ver4
