// A batch of borehole folders committed in groups, killed (SIGKILL, no
// clean-up) just before each of its changes of the disk in turn: the
// pattern-data folder is afterwards as it was before the batch or as one of
// its group commits left it, each destination is missing or complete, and
// running the batch again gives byte for byte what an undisturbed batch gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/startup.h"
#include "context.h"
#include "run/batch.h"
#include "run/committed_states.h"
#include "run/registration_runs.h"
#include "run/registration_workspace.h"
#include "support/faulty_host_fs.h"
#include "support/forwarding_host_fs.h"
#include "support/killed_run.h"
#include "support/recording_ui.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

using testing::CommittedStates;
using testing::FaultyHostFs;
using testing::RecordingUi;
using testing::Workspace;
using Tree = std::map<std::string, std::string>;

constexpr int kFolders = 3;  // a group of two, then a group of one
constexpr std::size_t kGroup = 2;

using testing::WithoutSyncs;

// Start-up and the batch of C:\OLD into C:\NEW through fs, in groups of kGroup.
bool Batch(const Workspace& ws, HostFs& fs, RunObserver* observer = nullptr) {
  return testing::BatchAllFolders(ws, fs, kFolders, kGroup, observer);
}

// The same in a child process killed just before its kill_at-th change of the
// disk (0: never). True when the child was killed.
bool BatchKilledAt(const Workspace& ws, uint64_t kill_at) {
  WithoutSyncs disk;
  return testing::RunKilledAt(
      kill_at, disk, [&](HostFs& fs) { return Batch(ws, fs); }, /*timeout_seconds=*/60);
}

TEST(BatchKillTest, KilledBeforeEveryChangeLosesAtMostTheGroupInProgress) {
  Workspace reference;
  testing::LayOutRegistrations(reference, kFolders);
  const Tree pattern_before = testing::PatternFolderOf(reference);
  WithoutSyncs disk;
  FaultyHostFs counting(disk);
  CommittedStates committed(reference);
  ASSERT_TRUE(Batch(reference, counting, &committed));
  const uint64_t changes = counting.MutatingCalls();
  const Tree pattern_after = testing::PatternFolderOf(reference);
  const Tree destination_after = reference.Snapshot("c/NEW");
  std::map<std::string, Tree> destinations;
  for (int k = 0; k < kFolders; ++k) {
    const std::string folder = "c/NEW/B-" + std::to_string(k);
    destinations[folder] = reference.Snapshot(folder);
  }
  // Every group registered something of its own: one state for each commit.
  ASSERT_EQ(committed.states.size(), (kFolders + kGroup - 1) / kGroup);
  // The states the pattern-data folder may show, in order: 0 before the batch.
  std::vector<Tree> allowed = {pattern_before};
  allowed.insert(allowed.end(), committed.states.begin(), committed.states.end());

  std::set<std::size_t> seen;
  for (uint64_t k = 1; k <= changes; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k) + " of " + std::to_string(changes));
    Workspace ws;
    testing::LayOutRegistrations(ws, kFolders);
    ASSERT_TRUE(BatchKilledAt(ws, k));
    {
      // The next holder of the lock recovers what a killed commit left.
      Context next;
      next.Process.Files.Drives.Set('C', ws.Path("c"));
      FolderLock lock;
      ASSERT_TRUE(LockPatternFolder(next.Process.Files, "C:\\PAT\\", lock));
    }
    const auto state = std::find(allowed.begin(), allowed.end(), testing::PatternFolderOf(ws));
    ASSERT_NE(state, allowed.end());
    const std::size_t at = static_cast<std::size_t>(state - allowed.begin());
    seen.insert(at);
    // A destination in place is complete, and the tables hold what it names.
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = "c/NEW/B-" + std::to_string(f);
      if (!ws.Exists(folder)) continue;
      EXPECT_EQ(ws.Snapshot(folder), destinations.at(folder)) << folder;
      EXPECT_GE(at, committed.of_folder[f]) << folder << " in place before its group's commit";
    }

    ASSERT_FALSE(BatchKilledAt(ws, 0));
    EXPECT_EQ(testing::PatternFolderOf(ws), pattern_after);
    EXPECT_EQ(ws.Snapshot("c/NEW"), destination_after);
  }
  // Kills fell before the first commit, between the commits and after the last.
  EXPECT_EQ(seen.size(), allowed.size());
}

}  // namespace
}  // namespace ver4
