// Only "not there" is missing: a file that is there but cannot be opened or
// read (an I/O error, no descriptor left) fails the run or start-up with its
// name and the system's reason, and nothing is deleted or registered because
// of it; and a batch takes back a folder that fails after its layers, first,
// middle or last, so that the pattern-data folder and every other folder get
// what separate runs give.

#include <fcntl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "context.h"
#include "platform/texts.h"
#include "run/batch.h"
#include "run/fault_sweep.h"
#include "run/registration_workspace.h"
#include "run/run_conversion.h"
#include "support/faulty_host_fs.h"
#include "support/recording_ui.h"
#include "support/test_text.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsCall;
using testing::FsOp;
using testing::RecordingUi;
using testing::Tree;
using testing::Workspace;

constexpr int kFolders = 3;

// Drive C: of the workspace, its system directory, the file system fs.
void PointAt(Context& ctx, const Workspace& ws, HostFs& fs) {
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  ctx.Process.Files.Fs = &fs;
}

// The message boxes a user interface showed, joined.
std::string Boxes(const RecordingUi& ui) {
  std::string all;
  for (const auto& box : ui.Boxes()) all += box.text + "\n";
  return all;
}

// Fails each open for reading (for writing, with writes) of a host path that
// ends with suffix (and holds within, when given) with err.
void FailReadsOf(FaultyHostFs& fs, std::string suffix, int err, std::string within = "",
                 bool writes = false) {
  fs.SetHook([suffix, err, within, writes](const FsCall& call) {
    if (call.op != FsOp::kOpen || ((call.flags & (O_WRONLY | O_RDWR)) != 0) != writes) return 0;
    if (!call.path.ends_with(suffix)) return 0;
    if (!within.empty() && call.path.find(within) == std::string::npos) return 0;
    return err;
  });
}

// A file of the run that cannot be opened: the run fails naming it with the
// system's reason, and the workspace is as it was but for the empty X1.txt of
// the source's check; the file is still there.
struct UnreadableInARun {
  const char* name;
  const char* suffix;  // host path of the file that cannot be opened
  const char* within;  // and a part of it ("" for any)
  int err;
  std::u8string_view reason;
  const char* shown;  // the name the message gives
  // kRefused for a file that the checks read before the run: refused with the
  // failure's text, before anything is written.
  RunOutcome outcome = RunOutcome::kFailed;
};

class UnreadableInARunTest : public ::testing::TestWithParam<UnreadableInARun> {};

TEST_P(UnreadableInARunTest, FailsNamingItAndChangesNothing) {
  const UnreadableInARun& c = GetParam();
  Workspace ws;
  testing::LayOutRegistrations(ws, 1);
  const Tree before = testing::Comparable(ws);
  FaultyHostFs faulty;
  FailReadsOf(faulty, c.suffix, c.err, c.within);
  Context ctx;
  PointAt(ctx, ws, faulty);
  RecordingUi ui("C:\\OLD\\B-0", "C:\\NEW\\B-0");
  ui.AnswerWith(Answer::kYes);
  ASSERT_TRUE(RunStartUp(ctx, ui));
  EXPECT_EQ(RunConversion(ctx.Process, ctx.Run, ui), c.outcome);
  const std::string boxes = Boxes(ui);
  EXPECT_NE(boxes.find(c.shown), std::string::npos) << boxes;
  EXPECT_NE(boxes.find(testing::Sj(c.reason)), std::string::npos) << boxes;
  EXPECT_EQ(ui.message_line, "");  // no completion message
  Tree expected = before;
  expected["c/OLD/B-0/X1.txt"] = "";
  EXPECT_EQ(testing::Comparable(ws), expected)
      << testing::TreeDifferences(testing::Comparable(ws), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableInARunTest,
    ::testing::Values(UnreadableInARun{"TitleTableIoError", "/PAT/L3.txt", "", -EIO,
                                       u8"読み書きの際にエラーが発生しました", "C:\\PAT\\L3.txt"},
                      UnreadableInARun{"TitleTableOutOfDescriptors", "/PAT/L1.txt", "", -EMFILE,
                                       u8"エラー番号 24", "C:\\PAT\\L1.txt"},
                      UnreadableInARun{"StagedLayers", "/N1A.TXT", "ver4conv-staging", -EIO,
                                       u8"読み書きの際にエラーが発生しました", "N1A.TXT"},
                      UnreadableInARun{"StagedTitleFile", "/titl1.txt", "ver4conv-staging", -EIO,
                                       u8"読み書きの際にエラーが発生しました", "titl1.txt"},
                      UnreadableInARun{"OldPatternFile", "/OLDPAT/KSPAT.DAT", "", -EIO,
                                       u8"読み書きの際にエラーが発生しました",
                                       "C:\\OLDPAT\\KSPAT.DAT", RunOutcome::kRefused}),
    [](const ::testing::TestParamInfo<UnreadableInARun>& info) {
      return std::string(info.param.name);
    });

// The same in a batch: every folder fails, none is converted, the shared
// pattern-data folder keeps L3.txt.
TEST(UnreadableInABatch, EveryFolderFailsAndTheTableStays) {
  Workspace ws;
  testing::LayOutRegistrations(ws, kFolders);
  const Tree pattern_before = testing::PatternFolderOf(ws);
  FaultyHostFs faulty;
  FailReadsOf(faulty, "/PAT/L3.txt", -EIO);
  Context ctx;
  PointAt(ctx, ws, faulty);
  RecordingUi ui;
  ui.AnswerWith(Answer::kYes);
  ASSERT_TRUE(RunStartUp(ctx, ui));
  const BatchResult result = RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW");
  EXPECT_EQ(result.converted, 0u);
  EXPECT_EQ(result.failed, static_cast<std::size_t>(kFolders));
  for (const FolderOutcome& folder : result.folders) {
    ASSERT_FALSE(folder.messages.empty());
    EXPECT_NE(folder.messages.front().find("C:\\PAT\\L3.txt"), std::string::npos);
  }
  EXPECT_EQ(testing::PatternFolderOf(ws), pattern_before);
  EXPECT_FALSE(ws.Exists("c/NEW/B-0"));
}

// Start-up: a settings file or table that is there but cannot be read ends it
// with its name, before anything is registered or converted; a missing one is
// what it always was.
struct StartUpCase {
  const char* name;
  const char* suffix;  // host path of the file that cannot be opened
  const char* shown;
};

class StartUpReadTest : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUpReadTest, AFileThatCannotBeReadEndsStartUp) {
  const StartUpCase& c = GetParam();
  Workspace ws;
  testing::LayOutRegistrations(ws, 1);
  const Tree before = testing::Comparable(ws);
  FaultyHostFs faulty;
  FailReadsOf(faulty, c.suffix, -EIO);
  Context ctx;
  PointAt(ctx, ws, faulty);
  RecordingUi ui;
  EXPECT_FALSE(RunStartUp(ctx, ui));
  const std::string boxes = Boxes(ui);
  EXPECT_NE(boxes.find(c.shown), std::string::npos) << boxes;
  EXPECT_NE(boxes.find(testing::Sj(u8"読み書きの際にエラーが発生しました")), std::string::npos);
  EXPECT_EQ(testing::Comparable(ws), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartUpReadTest,
    ::testing::Values(StartUpCase{"PatternFolderSetting", "/SYS/Dozozi32.ini", "Dozozi32.ini"},
                      StartUpCase{"OldPatternFolderSetting", "/SYS/Dozozi.ini", "Dozozi.ini"},
                      StartUpCase{"SoilTable", "/PAT/KISHITU.TXT", "C:\\PAT\\KISHITU.TXT"},
                      StartUpCase{"InclusionTable", "/PAT/KONNYU.TXT", "C:\\PAT\\KONNYU.TXT"},
                      StartUpCase{"OldSoilTable", "/OLDPAT/KISHITU.TXT", "C:\\OLDPAT\\KISHITU.TXT"},
                      StartUpCase{"OldAdmixtureTable", "/OLDPAT/MAJIRI.TXT",
                                  "C:\\OLDPAT\\MAJIRI.TXT"}),
    [](const ::testing::TestParamInfo<StartUpCase>& info) { return std::string(info.param.name); });

TEST(StartUpRead, MissingFilesAreWhatTheyAlwaysWere) {
  Workspace ws;
  testing::LayOutRegistrations(ws, 1);
  ws.Remove("c/SYS/Dozozi.ini");
  ws.Remove("c/PAT/KONNYU.TXT");
  Context ctx;
  PointAt(ctx, ws, RealHostFs());
  RecordingUi ui;
  EXPECT_TRUE(RunStartUp(ctx, ui));
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(ctx.Process.Patterns.OldPatternFolder, "");
  EXPECT_TRUE(ctx.Process.Patterns.KonnyuTable.empty());
  EXPECT_EQ(ws.Get("c/SYS/Dozozi.ini"), "");  // the old open left it behind empty
}

// A batch of three folders in one group in which folder `failing` cannot write
// the K100.TXT of its G100.TXT (the disk is full), a step after its layers,
// which have registered descriptions by then.
struct BatchRun {
  BatchResult result;
  Tree pattern;
  std::vector<Tree> destinations;
};

void LayOutWithCopies(const Workspace& ws) {
  testing::LayOutRegistrations(ws, kFolders);
  for (int k = 0; k < kFolders; ++k) {
    ws.Put("c/OLD/B-" + std::to_string(k) + "/G100.TXT", "copied whole\r\n");
  }
}

BatchRun BatchFailingAt(int failing, std::size_t jobs) {
  Workspace ws;
  LayOutWithCopies(ws);
  FaultyHostFs faulty;
  FailReadsOf(faulty, "/K100.TXT", -ENOSPC, "B-" + std::to_string(failing) + ".ver4conv-staging",
              /*writes=*/true);
  Context ctx;
  PointAt(ctx, ws, faulty);
  RecordingUi ui;
  ui.AnswerWith(Answer::kYes);
  EXPECT_TRUE(RunStartUp(ctx, ui));
  BatchOptions options;
  options.group_folders = kFolders;
  options.group_time = std::chrono::hours(1);
  options.jobs = jobs;
  BatchRun run;
  run.result = RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW", nullptr, options);
  run.pattern = testing::PatternFolderOf(ws);
  for (int k = 0; k < kFolders; ++k) {
    run.destinations.push_back(ws.Snapshot("c/NEW/B-" + std::to_string(k)));
  }
  return run;
}

// The folders but `left_out` converted one after the other, each by start-up
// and a run of its own, as separate processes would.
BatchRun SeparateRunsWithout(int left_out) {
  Workspace ws;
  LayOutWithCopies(ws);
  BatchRun run;
  for (int k = 0; k < kFolders; ++k) {
    if (k == left_out) continue;
    Context ctx;
    PointAt(ctx, ws, RealHostFs());
    const std::string name = "B-" + std::to_string(k);
    RecordingUi ui("C:\\OLD\\" + name, "C:\\NEW\\" + name);
    ui.AnswerWith(Answer::kYes);
    EXPECT_TRUE(RunStartUp(ctx, ui));
    EXPECT_EQ(RunConversion(ctx.Process, ctx.Run, ui), RunOutcome::kCompleted) << name;
  }
  run.pattern = testing::PatternFolderOf(ws);
  for (int k = 0; k < kFolders; ++k) {
    run.destinations.push_back(ws.Snapshot("c/NEW/B-" + std::to_string(k)));
  }
  return run;
}

class BatchTakesBackTest : public ::testing::TestWithParam<int> {};

TEST_P(BatchTakesBackTest, AFolderFailingAfterItsLayersLeavesWhatSeparateRunsGive) {
  const int failing = GetParam();
  const BatchRun separate = SeparateRunsWithout(failing);
  for (std::size_t jobs : {1u, 3u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const BatchRun batch = BatchFailingAt(failing, jobs);
    EXPECT_EQ(batch.result.failed, 1u);
    EXPECT_EQ(batch.result.converted, static_cast<std::size_t>(kFolders - 1));
    EXPECT_EQ(batch.pattern, separate.pattern)
        << testing::TreeDifferences(batch.pattern, separate.pattern);
    for (int k = 0; k < kFolders; ++k) {
      EXPECT_EQ(batch.destinations[k], separate.destinations[k]) << "B-" << k;
    }
    EXPECT_TRUE(batch.destinations[failing].empty());
  }
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, BatchTakesBackTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0   ? std::string("First")
                                  : info.param == 1 ? std::string("Middle")
                                                    : std::string("Last");
                         });

}  // namespace
}  // namespace ver4
