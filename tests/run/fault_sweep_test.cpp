// A fault at every call of a small and a medium conversion and of a batch (see
// fault_sweep.h): a run reports success only with the undisturbed result, a
// failure changes nothing but what it says, and the next run gives the
// undisturbed bytes. The ordinary suite runs an even sample of the points; the
// tests fault_sweep_full_* run every point (VER4_FULL_SWEEP set).

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "app/startup.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "run/batch.h"
#include "run/fault_sweep.h"
#include "run/registration_workspace.h"
#include "run/run_conversion.h"
#include "run/staged_destination.h"
#include "support/recording_ui.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

using testing::FaultSweep;
using testing::RecordingUi;
using testing::SweepFigures;
using testing::SweepOrder;
using testing::SweepSample;
using testing::SweepWork;
using testing::Workspace;

const std::string& TextOf(const testing::UiEvent& event) {
  return event.text;
}
const std::string& TextOf(const std::string& text) {
  return text;
}

// What the next run does first: the next holder of the pattern-data folder's
// lock completes a marked commit, and the next run into each destination
// clears what an earlier one left of its staging.
void Recover(const Workspace& ws, char drive, const std::string& drive_root,
             const std::string& pattern_folder, const std::vector<std::string>& destinations) {
  Context next;
  next.Process.Files.Drives.Set(drive, ws.Path(drive_root));
  next.Process.Files.Fs = &testing::SweepDiskFs();
  {
    FolderLock lock;
    (void)LockPatternFolder(next.Process.Files, pattern_folder,
                            lock);  // a folder already gone holds nothing
  }
  for (const std::string& destination : destinations) {
    StagedDestination staged;
    if (staged.Begin(next.Process.Files, destination)) staged.Discard(next.Process.Files);
  }
}

// What the messages of a failed folder (bit) say of it: that the next run into
// its destination completes it, or that the pattern-data folder holds its
// registrations with its destination as it was.
template <typename Messages>
SweepWork::Outcome FailureSays(SweepWork::Outcome outcome, const Messages& messages, uint32_t bit) {
  for (const auto& message : messages) {
    const std::string& text = TextOf(message);
    if (text.find(Cp932Text(texts::kCompletedByNextRun)) != std::string::npos) {
      outcome.converted |= bit;
    }
    if (text.starts_with(Cp932Text(texts::kRegistrationsKept))) outcome.registered |= bit;
  }
  return outcome;
}

// Start-up and one conversion in a context of its own.
SweepWork::Outcome ConvertOnce(HostFs& fs, char drive, const std::string& root,
                               const std::string& system_dir, const std::string& source,
                               const std::string& destination) {
  Context ctx;
  ctx.Process.Files.Drives.Set(drive, root);
  ctx.Process.Files.SystemDir = system_dir;
  ctx.Process.Files.Fs = &fs;
  RecordingUi ui(source, destination);
  ui.AnswerWith(Answer::kYes);
  SweepWork::Outcome outcome;
  outcome.started = RunStartUp(ctx, ui);
  if (!outcome.started) return outcome;
  const RunOutcome run = RunConversion(ctx.Process, ctx.Run, ui);
  outcome.success = run == RunOutcome::kCompleted;
  // Converted, confirmed on disk or not: the destination is complete.
  if (run == RunOutcome::kCompleted || run == RunOutcome::kUnconfirmed) outcome.converted = 1;
  if (run == RunOutcome::kFailed) outcome = FailureSays(outcome, ui.events, 1);
  return outcome;
}

// A small conversion: one borehole folder that registers soil descriptions
// and adds names to the three title code tables.
SweepWork SmallConversion() {
  SweepWork work;
  work.name = "small conversion";
  work.lay_out = [](const Workspace& ws) { testing::LayOutRegistrations(ws, 1); };
  work.keep_only = [](const Workspace&, uint32_t) {};
  work.run = [](const Workspace& ws, HostFs& fs) {
    return ConvertOnce(fs, 'C', ws.Path("c"), ws.Path("c/SYS"), "C:\\OLD\\B-0", "C:\\NEW\\B-0");
  };
  work.recover = [](const Workspace& ws) {
    Recover(ws, 'C', "c", "C:\\PAT\\", {"C:\\NEW\\B-0\\"});
  };
  work.destinations = {"c/NEW/B-0/"};
  return work;
}

// A medium one: the folder of every family of old data files, with its
// registrations and hatch patterns.
SweepWork MediumConversion() {
  SweepWork work;
  work.name = "medium conversion";
  work.lay_out = [](const Workspace& ws) {
    ws.CopyIn(std::string(VER4_SOURCE_DIR) + "/tests/e2e/every_family/input");
  };
  work.keep_only = [](const Workspace&, uint32_t) {};
  work.run = [](const Workspace& ws, HostFs& fs) {
    return ConvertOnce(fs, 'D', ws.Root(), ws.Path("sys"), "D:\\old\\B-1", "D:\\new\\B-1");
  };
  work.recover = [](const Workspace& ws) { Recover(ws, 'D', "", "D:\\pat\\", {"D:\\new\\B-1\\"}); };
  work.destinations = {"new/B-1/"};
  return work;
}

constexpr int kBatchFolders = 3;  // a group of two, then a group of one

// A batch of three folders that register soil descriptions, in two groups.
SweepWork Batch() {
  SweepWork work;
  work.name = "batch";
  work.all_folders = (1u << kBatchFolders) - 1;
  for (int k = 0; k < kBatchFolders; ++k) {
    work.destinations.push_back("c/NEW/B-" + std::to_string(k) + "/");
  }
  work.lay_out = [](const Workspace& ws) { testing::LayOutRegistrations(ws, kBatchFolders); };
  work.keep_only = [](const Workspace& ws, uint32_t converted) {
    for (int k = 0; k < kBatchFolders; ++k) {
      if ((converted & (1u << k)) == 0) {
        std::filesystem::remove_all(ws.Path("c/OLD/B-" + std::to_string(k)));
      }
    }
  };
  work.run = [](const Workspace& ws, HostFs& fs) {
    Context ctx;
    ctx.Process.Files.Drives.Set('C', ws.Path("c"));
    ctx.Process.Files.SystemDir = ws.Path("c/SYS");
    ctx.Process.Files.Fs = &fs;
    RecordingUi ui;
    ui.AnswerWith(Answer::kYes);
    SweepWork::Outcome outcome;
    outcome.started = RunStartUp(ctx, ui);
    if (!outcome.started) return outcome;
    BatchOptions options;
    options.group_folders = 2;
    options.group_time = std::chrono::hours(1);  // groups by their count alone
    const BatchResult result = RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW", nullptr, options);
    // Exit status 0: every folder found was converted, and confirmed on disk.
    outcome.success = result.refused && result.failed == 0 && result.refused_count == 0 &&
                      result.unconfirmed == 0;
    for (const FolderOutcome& folder : result.folders) {
      for (int k = 0; k < kBatchFolders; ++k) {
        if (folder.folder.source != "C:\\OLD\\B-" + std::to_string(k)) continue;
        if (folder.status == FolderStatus::kConverted ||
            folder.status == FolderStatus::kUnconfirmed) {
          outcome.converted |= 1u << k;
        } else if (folder.status == FolderStatus::kFailed) {
          outcome = FailureSays(outcome, folder.messages, 1u << k);
        }
      }
    }
    return outcome;
  };
  work.recover = [](const Workspace& ws) {
    std::vector<std::string> destinations;
    for (int k = 0; k < kBatchFolders; ++k) {
      destinations.push_back("C:\\NEW\\B-" + std::to_string(k) + "\\");
    }
    Recover(ws, 'C', "c", "C:\\PAT\\", destinations);
  };
  return work;
}

struct SweepCase {
  const char* name;
  SweepWork (*work)();
  SweepOrder order;
  uint64_t sample;  // points of the ordinary suite
};

class FaultSweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweepTest, OnlyTheUndisturbedResultIsASuccessAndAFailureChangesNothing) {
  const SweepCase& c = GetParam();
  FaultSweep sweep(c.work());
  const SweepFigures figures = sweep.Run(c.order, SweepSample(c.sample));
  std::cout << "[ sweep    ] " << c.name << ": " << figures.Summary() << "\n";
  std::string faults;
  for (const std::string& fault : figures.faults) faults += "\n  " + fault;
  EXPECT_GT(figures.tried, 0u);
  EXPECT_EQ(figures.wrong_success, 0u) << figures.Summary() << faults;
  // Once the pattern-data folder's commit is under way too: a failure says
  // what it leaves (the registrations kept, the destination as it was, or
  // what the next run completes).
  EXPECT_EQ(figures.changed, 0u) << figures.Summary() << faults;
  EXPECT_EQ(figures.wrong_re_run, 0u) << figures.Summary() << faults;
}

INSTANTIATE_TEST_SUITE_P(
    Works, FaultSweepTest,
    ::testing::Values(
        SweepCase{"SmallCallFails", SmallConversion, SweepOrder::kCallFails, 120},
        SweepCase{"SmallFailsFromThereOn", SmallConversion, SweepOrder::kFailsFromThereOn, 40},
        SweepCase{"MediumCallFails", MediumConversion, SweepOrder::kCallFails, 60},
        SweepCase{"MediumFailsFromThereOn", MediumConversion, SweepOrder::kFailsFromThereOn, 20},
        SweepCase{"BatchCallFails", Batch, SweepOrder::kCallFails, 60},
        SweepCase{"BatchFailsFromThereOn", Batch, SweepOrder::kFailsFromThereOn, 20}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ver4
