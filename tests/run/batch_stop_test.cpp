// A batch asked to stop (as a signal asks the command line's batch) at each
// point where it asks in turn, on one thread and on three: the folders it
// converted are the first ones of the order, each exactly as an undisturbed
// batch converts it; the others are as they were; no staging folder is left;
// and running the batch again gives byte for byte what an undisturbed batch
// gives.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>

#include "app/startup.h"
#include "context.h"
#include "run/batch.h"
#include "run/registration_workspace.h"
#include "support/forwarding_host_fs.h"
#include "support/recording_ui.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

using testing::RecordingUi;
using testing::Workspace;
using Tree = std::map<std::string, std::string>;

constexpr int kFolders = 3;  // a group of two, then a group of one
constexpr std::size_t kGroup = 2;

using testing::WithoutSyncs;

// Start-up and the batch of C:\OLD into C:\NEW, in groups of kGroup; the stop
// is asked for from the stop_at-th question on (0: never). asked receives the
// number of questions.
BatchResult Batch(const Workspace& ws, std::size_t jobs, uint64_t stop_at,
                  uint64_t* asked = nullptr) {
  WithoutSyncs disk;
  Context ctx;
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  ctx.Process.Files.Fs = &disk;
  RecordingUi ui;
  ui.AnswerWith(Answer::kYes);
  EXPECT_TRUE(RunStartUp(ctx, ui));
  std::atomic<uint64_t> questions{0};
  BatchOptions options;
  options.group_folders = kGroup;
  options.group_time = std::chrono::hours(1);  // groups by their count alone
  options.jobs = jobs;
  options.stop_requested = [&] { return ++questions >= stop_at && stop_at != 0; };
  BatchResult result = RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW", nullptr, options);
  if (asked != nullptr) *asked = questions;
  return result;
}

// The entries below c/NEW whose names say they are staging folders.
std::vector<std::string> StagingLeft(const Workspace& ws) {
  std::vector<std::string> left;
  for (const auto& [name, bytes] : ws.Snapshot("c/NEW")) {
    if (name.find("ver4conv-staging") != std::string::npos) left.push_back(name);
  }
  return left;
}

TEST(BatchStopTest, StoppedAtEachQuestionConvertsAPrefixAndTheRerunCompletes) {
  for (const std::size_t jobs : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Workspace reference;
    testing::LayOutRegistrations(reference, kFolders);
    const Tree pattern_before = testing::PatternFolderOf(reference);
    uint64_t questions = 0;
    const BatchResult undisturbed = Batch(reference, jobs, 0, &questions);
    ASSERT_EQ(undisturbed.converted, static_cast<std::size_t>(kFolders));
    ASSERT_FALSE(undisturbed.interrupted);
    const Tree pattern_after = testing::PatternFolderOf(reference);
    ASSERT_NE(pattern_after, pattern_before);  // every folder registers
    const Tree destination_after = reference.Snapshot("c/NEW");
    // The batch asks between its steps: more often than once a folder.
    ASSERT_GT(questions, static_cast<uint64_t>(kFolders));

    std::set<std::size_t> prefixes;
    for (uint64_t stop_at = 1; stop_at <= questions + 1; ++stop_at) {
      SCOPED_TRACE("stop asked for from question " + std::to_string(stop_at));
      Workspace ws;
      testing::LayOutRegistrations(ws, kFolders);
      const BatchResult stopped = Batch(ws, jobs, stop_at);
      const std::size_t kept = stopped.folders.size();
      prefixes.insert(kept);
      EXPECT_EQ(stopped.interrupted, kept < static_cast<std::size_t>(kFolders));
      EXPECT_EQ(stopped.left, kFolders - kept);
      EXPECT_EQ(stopped.converted, kept);
      EXPECT_EQ(StagingLeft(ws), std::vector<std::string>{});
      for (int f = 0; f < kFolders; ++f) {
        const std::string folder = "c/NEW/B-" + std::to_string(f);
        if (static_cast<std::size_t>(f) < kept) {
          EXPECT_EQ(stopped.folders[f].folder.source, "C:\\OLD\\B-" + std::to_string(f));
          EXPECT_EQ(ws.Snapshot(folder), reference.Snapshot(folder)) << folder;
        } else {
          EXPECT_FALSE(ws.Exists(folder)) << folder;
        }
      }
      if (kept == 0) {
        EXPECT_EQ(testing::PatternFolderOf(ws), pattern_before);
      }

      // The re-run keeps the folders the stopped batch converted (a batch
      // that ended uninterrupted left no record: its re-run converts all).
      const BatchResult again = Batch(ws, jobs, 0);
      const std::size_t kept_again = stopped.interrupted ? kept : 0;
      EXPECT_EQ(again.kept, kept_again);
      EXPECT_EQ(again.converted, kFolders - kept_again);
      EXPECT_EQ(testing::PatternFolderOf(ws), pattern_after);
      EXPECT_EQ(ws.Snapshot("c/NEW"), destination_after);
    }
    // The stops fell before the first folder, inside groups, between them
    // and after the last.
    EXPECT_TRUE(prefixes.contains(0));
    EXPECT_TRUE(prefixes.contains(1));
    EXPECT_TRUE(prefixes.contains(kFolders));
  }
}

}  // namespace
}  // namespace ver4
