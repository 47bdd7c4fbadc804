// The destination as one transaction: what a completed run keeps of it, a
// failure at each call that changes the disk, and a run killed at each such
// call followed by the next run.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "run/run_fixture.h"
#include "run/staged_destination.h"
#include "support/faulty_host_fs.h"
#include "support/forwarding_host_fs.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsCall;
using testing::IsMutating;
using testing::RunFixture;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

HostFs& Unsynced() {
  return testing::DiskWithoutSyncs();
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The destination after an undisturbed run, and before it.
struct Reference {
  Tree before;
  Tree after;
};

Reference ReferenceRun(bool destination_exists) {
  RunFixture f(false);
  if (!destination_exists) fs::remove_all(f.ws.Path("c/NEW"));
  Reference r{f.ws.Snapshot("c/NEW"), {}};
  f.ctx.Process.Files.Fs = &Unsynced();
  EXPECT_EQ(f.Run(), RunOutcome::kCompleted);
  r.after = f.ws.Snapshot("c/NEW");
  EXPECT_NE(r.after, r.before);
  return r;
}

// Calls of one run that change the disk.
uint64_t MutatingCallsOfARun(bool destination_exists) {
  RunFixture f(false);
  if (!destination_exists) fs::remove_all(f.ws.Path("c/NEW"));
  FaultyHostFs faulty(Unsynced());
  f.ctx.Process.Files.Fs = &faulty;
  EXPECT_EQ(f.Run(), RunOutcome::kCompleted);
  return faulty.MutatingCalls();
}

// What a run leaves of its staging: nothing, beside the destination or in it.
bool StagingLeft(const RunFixture& f) {
  return f.ws.Exists("c/.NEW.ver4conv-staging") || f.ws.Exists("c/NEW/.ver4conv-staging");
}

TEST(Transaction, CompletedRunKeepsWhatTheDestinationHeld) {
  RunFixture f;
  fs::permissions(f.ws.Path("c/NEW"), fs::perms(0750));
  fs::permissions(f.ws.Path("c/NEW/MEMO.DOC"), fs::perms(0640));
  const auto links = fs::hard_link_count(f.ws.Path("c/NEW/keep.txt"));
  ASSERT_EQ(f.Run(), RunOutcome::kCompleted);
  // Its own folder, permissions, hidden file, sub-folder and untouched files.
  EXPECT_EQ(ModeOf(f.ws.Path("c/NEW")), 0750u);
  EXPECT_EQ(f.ws.Get("c/NEW/.hidden"), "hidden");
  EXPECT_EQ(f.ws.Get("c/NEW/SUB/inner.txt"), "inner");
  EXPECT_EQ(f.ws.Get("c/NEW/keep.txt"), "the destination's own");
  EXPECT_EQ(fs::hard_link_count(f.ws.Path("c/NEW/keep.txt")), links);
  // A file replaced under its own name keeps its permissions.
  EXPECT_EQ(f.ws.Get("c/NEW/MEMO.DOC"), "new memo");
  EXPECT_EQ(ModeOf(f.ws.Path("c/NEW/MEMO.DOC")), 0640u);
  EXPECT_FALSE(f.ws.Exists("c/NEW/N1A.TXT"));
  EXPECT_TRUE(f.ws.Exists("c/NEW/X1.txt"));
  EXPECT_FALSE(StagingLeft(f));
  EXPECT_EQ(f.ctx.Run.TargetFolder, "C:\\NEW");
}

// The fixture, with the nth call of its run that changes the disk failing;
// killed: every later one too, as for a process killed at that call.
struct FailingRun {
  FailingRun(bool destination_exists, uint64_t n, bool killed) : faulty(Unsynced()) {
    if (!destination_exists) fs::remove_all(f.ws.Path("c/NEW"));
    faulty.SetHook([this, n, killed](const FsCall& call) {
      if (!IsMutating(call.op, call.flags)) return 0;
      ++seen;
      return seen == n || (killed && seen > n) ? -EIO : 0;
    });
    f.ctx.Process.Files.Fs = &faulty;
  }

  RunFixture f{false};
  FaultyHostFs faulty;
  uint64_t seen = 0;
};

// One failure at each call that changes the disk, in turn: the destination is
// either as it was or fully converted, and no staging folder is left.
TEST(Transaction, FailureAtEveryDiskChangingCall) {
  for (bool exists : {true, false}) {
    const Reference reference = ReferenceRun(exists);
    const uint64_t calls = MutatingCallsOfARun(exists);
    ASSERT_GT(calls, 20u);
    int failed = 0;
    for (uint64_t n = 1; n <= calls; ++n) {
      FailingRun failing(exists, n, false);
      RunFixture& f = failing.f;
      const RunOutcome outcome = f.Run();
      const Tree destination = f.ws.Snapshot("c/NEW");
      if (outcome == RunOutcome::kCompleted) {
        EXPECT_EQ(destination, reference.after) << "failure at call " << n;
      } else {
        ++failed;
        EXPECT_TRUE(destination == reference.before || destination == reference.after)
            << "failure at call " << n;
        EXPECT_EQ(f.ui.Boxes().size(), exists ? 1u : 2u) << "failure at call " << n;
      }
      EXPECT_FALSE(StagingLeft(f)) << "failure at call " << n;
    }
    EXPECT_GT(failed, 0);
  }
}

// A run killed at each call that changes the disk (that call and every later
// one never reach it), then the next run: right after the kill the destination
// is as it was, or fully converted, or its committed journal is there to be
// completed; once the next run has cleared what was left it is as it was or
// fully converted, and after that run fully converted, with no staging left.
TEST(Transaction, KilledAtEveryDiskChangingCallThenRunAgain) {
  for (bool exists : {true, false}) {
    const Reference reference = ReferenceRun(exists);
    const uint64_t calls = MutatingCallsOfARun(exists);
    for (uint64_t n = 1; n <= calls; ++n) {
      FailingRun killed(exists, n, true);
      RunFixture& f = killed.f;
      f.Run();
      const Tree destination = f.ws.Snapshot("c/NEW");
      const bool journal = f.ws.Exists("c/.NEW.ver4conv-staging/.ver4conv-journal");
      EXPECT_TRUE(destination == reference.before || destination == reference.after || journal)
          << "killed at call " << n;

      // What the next run clears first: a committed journal completed, any
      // other staging removed.
      f.ctx.Process.Files.Fs = &Unsynced();
      {
        StagedDestination next;
        EXPECT_TRUE(next.Begin(f.ctx.Process.Files, "C:\\NEW\\")) << "killed at call " << n;
        next.Discard(f.ctx.Process.Files);
      }
      const Tree cleared = f.ws.Snapshot("c/NEW");
      EXPECT_TRUE(cleared == reference.before || cleared == reference.after)
          << "killed at call " << n;
      EXPECT_FALSE(StagingLeft(f)) << "killed at call " << n;

      testing::RecordingUi again;
      again.SetTexts("C:\\OLD\\B-1", "C:\\NEW");
      again.AnswerWith(Answer::kYes);
      EXPECT_EQ(RunConversion(f.ctx.Process, f.ctx.Run, again), RunOutcome::kCompleted)
          << "killed at call " << n;
      EXPECT_EQ(f.ws.Snapshot("c/NEW"), reference.after) << "killed at call " << n;
      EXPECT_FALSE(StagingLeft(f)) << "killed at call " << n;
    }
  }
}

}  // namespace
}  // namespace ver4
