// Conversions and a batch group whose power is cut at each of their changes of
// the disk in turn, the disk then left as a loss of power leaves it (what was
// not synced is lost; see power_loss_fs.h): the destination and the
// pattern-data folder are each as before the run or as after it, never in
// between, once the next run or holder of the lock has recovered what is left;
// and running again gives byte for byte what an undisturbed run gives. A cut
// after the last change stands for a loss of power once the run has said it is
// done: then everything is as after.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "context.h"
#include "platform/cp932.h"
#include "run/batch.h"
#include "run/committed_states.h"
#include "run/registration_runs.h"
#include "run/registration_workspace.h"
#include "run/run_conversion.h"
#include "run/staged_destination.h"
#include "support/power_loss_fs.h"
#include "support/recording_ui.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

using testing::CommittedStates;
using testing::PowerLossFs;
using testing::RecordingUi;
using testing::Tree;
using testing::Workspace;

bool Convert(const Workspace& ws, HostFs& fs) {
  return testing::ConvertFirstFolder(ws, fs);
}

constexpr int kFolders = 3;  // a group of two, then a group of one
constexpr std::size_t kGroup = 2;

// Start-up and the batch of C:\OLD into C:\NEW through fs, in groups of kGroup.
bool Batch(const Workspace& ws, HostFs& fs, RunObserver* observer = nullptr) {
  return testing::BatchAllFolders(ws, fs, kFolders, kGroup, observer);
}

// What the next holder of the pattern-data folder's lock and the next run into
// destination (drive-letter form, ending with "\") recover of what a run cut
// short left: a marked commit completed, a committed journal applied, a staging
// folder removed.
void Recover(const Workspace& ws, HostFs& fs, const std::vector<std::string>& destinations) {
  Context next;
  next.Process.Files.Drives.Set('C', ws.Path("c"));
  next.Process.Files.Fs = &fs;
  {
    FolderLock lock;
    ASSERT_TRUE(LockPatternFolder(next.Process.Files, "C:\\PAT\\", lock));
  }
  for (const std::string& destination : destinations) {
    // A destination whose folder a cut left unmade has nothing beside it.
    std::string parent = destination.substr(3, destination.rfind('\\', destination.size() - 2) - 3);
    std::replace(parent.begin(), parent.end(), '\\', '/');
    if (!ws.Exists("c/" + parent)) continue;
    StagedDestination staged;
    const Status begun = staged.Begin(next.Process.Files, destination);
    ASSERT_TRUE(begun) << Cp932ToUtf8Lossy(begun.text);
    staged.Discard(next.Process.Files);
  }
}

// A destination that exists before the run: an earlier conversion's files,
// one of them stale, and a file of the user's that the run leaves alone.
void LayOutExistingDestination(const Workspace& ws, const Tree& converted) {
  for (const auto& [name, bytes] : converted) {
    if (!name.ends_with("/")) ws.Put("c/NEW/B-0/" + name, bytes);
  }
  ws.Put("c/NEW/B-0/" + converted.rbegin()->first, "stale");
  ws.Put("c/NEW/B-0/MEMO.TXT", "kept");
}

struct RunCase {
  const char* name;
  bool destination_exists;
};

class PowerLossRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(PowerLossRunTest, CutAtEveryChangeLeavesEachFolderAsBeforeOrAsAfter) {
  const bool exists = GetParam().destination_exists;
  // What the run makes of a destination that is missing, and the layout.
  Tree converted;
  {
    Workspace ws(Workspace::InMemory{});
    testing::LayOutRegistrations(ws, 1);
    ws.MakeFolder("c/NEW");
    PowerLossFs fs(ws.Root());
    ASSERT_TRUE(Convert(ws, fs));
    converted = ws.Snapshot("c/NEW/B-0");
  }
  const auto lay_out = [&](const Workspace& ws) {
    testing::LayOutRegistrations(ws, 1);
    ws.MakeFolder("c/NEW");
    if (exists) LayOutExistingDestination(ws, converted);
  };
  Workspace reference(Workspace::InMemory{});
  lay_out(reference);
  const Tree pattern_before = testing::PatternFolderOf(reference);
  const Tree destination_before = reference.Snapshot("c/NEW/B-0");
  PowerLossFs counting(reference.Root());
  ASSERT_TRUE(Convert(reference, counting));
  const uint64_t changes = counting.Changes();
  const Tree pattern_after = testing::PatternFolderOf(reference);
  const Tree destination_after = reference.Snapshot("c/NEW/B-0");
  const Tree new_after = reference.Snapshot("c/NEW");
  ASSERT_NE(pattern_before, pattern_after);
  ASSERT_NE(destination_before, destination_after);
  if (exists) {
    ASSERT_EQ(destination_after.at("MEMO.TXT"), "kept");
  }

  int as_before = 0, as_after = 0, journals = 0;
  for (uint64_t k = 1; k <= changes + 1; ++k) {
    SCOPED_TRACE("power cut at change " + std::to_string(k) + " of " + std::to_string(changes));
    Workspace ws(Workspace::InMemory{});
    lay_out(ws);
    PowerLossFs fs(ws.Root());
    fs.CutAt(k);
    // A cut after the commit, while the staging folder is cleared, still
    // ends in a completed run: its result must be durable then.
    const bool completed = Convert(ws, fs);
    if (k > changes) {
      ASSERT_TRUE(completed);
    }
    fs.LoseUnsynced();
    if (ws.Exists("c/NEW/.B-0.ver4conv-staging/.ver4conv-journal")) ++journals;
    Recover(ws, fs, {"C:\\NEW\\B-0\\"});
    const Tree pattern = testing::PatternFolderOf(ws);
    const Tree destination = ws.Snapshot("c/NEW/B-0");
    // What recovery made of them survives a loss of power, once another run
    // (into a destination beside this one) has synced the folder that holds
    // both, and with it the removal of the staging folder. (A commit marker
    // whose removal is lost is completed again by the next holder.)
    ASSERT_EQ(fs.SyncFolder(ws.Path("c/NEW")), 0);
    fs.LoseUnsynced();
    ASSERT_EQ(ws.Snapshot("c/NEW/B-0"), destination);
    Recover(ws, fs, {});
    ASSERT_EQ(testing::PatternFolderOf(ws), pattern);
    ASSERT_TRUE(pattern == pattern_before || pattern == pattern_after);
    ASSERT_TRUE(destination == destination_before || destination == destination_after);
    // The destination names patterns that the commit of the tables registered.
    if (destination == destination_after) {
      ASSERT_EQ(pattern, pattern_after);
    }
    if (completed) {
      ASSERT_EQ(destination, destination_after);
    }
    ++(destination == destination_before ? as_before : as_after);

    ASSERT_TRUE(Convert(ws, fs));
    EXPECT_EQ(testing::PatternFolderOf(ws), pattern_after);
    EXPECT_EQ(ws.Snapshot("c/NEW"), new_after);
  }
  // Cuts fell on both sides of the commit, and into an existing destination
  // some left a committed journal for recovery to apply.
  EXPECT_GT(as_before, 0);
  EXPECT_GT(as_after, 0);
  EXPECT_EQ(journals > 0, exists);
}

INSTANTIATE_TEST_SUITE_P(Destinations, PowerLossRunTest,
                         ::testing::Values(RunCase{"Missing", false}, RunCase{"Existing", true}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           return std::string(info.param.name);
                         });

// Where the batch's folders lie below C:\OLD, and so their destinations below
// C:\NEW: all in one folder (the group's renames made durable by one sync of
// it), or each in a folder of its own (by one sync of the file system).
struct BatchCase {
  const char* name;
  bool folder_each;
};

class PowerLossBatchTest : public ::testing::TestWithParam<BatchCase> {};

// The folders a batch has told converted (by their position in the batch).
class ToldConverted : public RunObserver {
 public:
  void FolderEnded(std::size_t index, const FolderOutcome& outcome) override {
    if (outcome.status == FolderStatus::kConverted) told.insert(index);
  }
  std::set<std::size_t> told;
};

// Folder f below C:\OLD and C:\NEW ("/" between levels).
std::string FolderOf(int f, bool folder_each) {
  const std::string name = "B-" + std::to_string(f);
  return folder_each ? "G" + std::to_string(f) + "/" + name : name;
}

void LayOutBatch(const Workspace& ws, bool folder_each) {
  testing::LayOutRegistrations(ws, kFolders);
  if (!folder_each) return;
  for (int f = 0; f < kFolders; ++f) {
    ws.MakeFolder("c/OLD/G" + std::to_string(f));
    ws.Rename("c/OLD/B-" + std::to_string(f), "c/OLD/" + FolderOf(f, true));
  }
}

TEST_P(PowerLossBatchTest, CutAtEveryChangeLosesAtMostTheGroupInProgress) {
  const bool folder_each = GetParam().folder_each;
  Workspace reference(Workspace::InMemory{});
  LayOutBatch(reference, folder_each);
  const Tree pattern_before = testing::PatternFolderOf(reference);
  PowerLossFs counting(reference.Root());
  CommittedStates committed(reference);
  ASSERT_TRUE(Batch(reference, counting, &committed));
  const uint64_t changes = counting.Changes();
  const Tree pattern_after = testing::PatternFolderOf(reference);
  const Tree new_after = reference.Snapshot("c/NEW");
  std::vector<std::string> folders, destinations;
  std::vector<Tree> converted;
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = FolderOf(f, folder_each);
    folders.push_back("c/NEW/" + folder);
    std::string drive = folder;
    std::replace(drive.begin(), drive.end(), '/', '\\');
    destinations.push_back("C:\\NEW\\" + drive + "\\");
    converted.push_back(reference.Snapshot(folders.back()));
  }
  // Every group registered something of its own: one state for each commit.
  ASSERT_EQ(committed.states.size(), (kFolders + kGroup - 1) / kGroup);
  // The states the pattern-data folder may show, in order: 0 before the batch.
  std::vector<Tree> allowed = {pattern_before};
  allowed.insert(allowed.end(), committed.states.begin(), committed.states.end());

  std::set<std::size_t> seen;
  for (uint64_t k = 1; k <= changes + 1; ++k) {
    SCOPED_TRACE("power cut at change " + std::to_string(k) + " of " + std::to_string(changes));
    Workspace ws(Workspace::InMemory{});
    LayOutBatch(ws, folder_each);
    PowerLossFs fs(ws.Root());
    fs.CutAt(k);
    ToldConverted ended;
    const bool completed = Batch(ws, fs, &ended);
    if (k > changes) {
      ASSERT_TRUE(completed);
    }
    fs.LoseUnsynced();
    if (ws.Exists("c/NEW")) Recover(ws, fs, destinations);
    const auto state = std::find(allowed.begin(), allowed.end(), testing::PatternFolderOf(ws));
    ASSERT_NE(state, allowed.end());
    const std::size_t at = static_cast<std::size_t>(state - allowed.begin());
    seen.insert(at);
    // A destination in place is complete, and the tables hold what it names.
    for (int f = 0; f < kFolders; ++f) {
      const bool there = ws.Exists(folders[f]);
      EXPECT_TRUE(there || !completed) << folders[f] << " lost once the batch was done";
      EXPECT_TRUE(there || !ended.told.contains(static_cast<std::size_t>(f)))
          << folders[f] << " lost once the batch had told it converted";
      if (!there) continue;
      EXPECT_EQ(ws.Snapshot(folders[f]), converted[f]) << folders[f];
      EXPECT_GE(at, committed.of_folder[f]) << folders[f] << " in place before its group's commit";
    }

    ASSERT_TRUE(Batch(ws, fs));
    EXPECT_EQ(testing::PatternFolderOf(ws), pattern_after);
    EXPECT_EQ(ws.Snapshot("c/NEW"), new_after);
  }
  // Cuts fell before the first commit, between the commits and after the last.
  EXPECT_EQ(seen.size(), allowed.size());
}

INSTANTIATE_TEST_SUITE_P(Destinations, PowerLossBatchTest,
                         ::testing::Values(BatchCase{"InOneFolder", false},
                                           BatchCase{"EachInAFolderOfItsOwn", true}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ver4
