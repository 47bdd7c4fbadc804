#pragma once
// The runs that the kill and power-loss sweeps repeat over the registration
// workspace (registration_workspace.h): start-up and one conversion, or
// start-up and a batch of the whole of C:\OLD in groups of a few folders.

#include <chrono>
#include <cstddef>

#include "app/startup.h"
#include "context.h"
#include "run/batch.h"
#include "run/run_conversion.h"
#include "support/recording_ui.h"
#include "support/workspace.h"

namespace ver4::testing {

// Start-up and the conversion of C:\OLD\B-0 into C:\NEW\B-0 through fs; true
// when the run completed.
inline bool ConvertFirstFolder(const Workspace& ws, HostFs& fs) {
  Context ctx;
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  ctx.Process.Files.Fs = &fs;
  RecordingUi ui("C:\\OLD\\B-0", "C:\\NEW\\B-0");
  ui.AnswerWith(Answer::kYes);
  return RunStartUp(ctx, ui) && RunConversion(ctx.Process, ctx.Run, ui) == RunOutcome::kCompleted;
}

// Start-up and the batch of C:\OLD into C:\NEW through fs, in groups of
// group folders; true when each of the folders was converted (or kept, by a
// re-run, as complete on disk) and the disk confirmed every one: a folder
// converted but not confirmed (its last folder sync failed) may be lost by a
// power loss that follows.
inline bool BatchAllFolders(const Workspace& ws, HostFs& fs, std::size_t folders, std::size_t group,
                            RunObserver* observer = nullptr) {
  Context ctx;
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  ctx.Process.Files.Fs = &fs;
  RecordingUi ui;
  ui.AnswerWith(Answer::kYes);
  if (!RunStartUp(ctx, ui)) return false;
  BatchOptions options;
  options.group_folders = group;
  options.group_time = std::chrono::hours(1);  // groups by their count alone
  const BatchResult result = RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW", observer, options);
  return result.refused && result.converted + result.kept == folders && result.unconfirmed == 0;
}

}  // namespace ver4::testing
