// A run that registers many soil descriptions and adds names to the title code
// tables, killed (SIGKILL, no clean-up) just before each of its changes of the
// disk in turn: the pattern-data folder is afterwards as it was or fully
// committed, and running the conversion again gives byte for byte what an
// undisturbed run gives.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/startup.h"
#include "context.h"
#include "run/registration_runs.h"
#include "run/registration_workspace.h"
#include "run/run_conversion.h"
#include "support/faulty_host_fs.h"
#include "support/killed_run.h"
#include "support/recording_ui.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::RecordingUi;
using testing::Workspace;
using Tree = std::map<std::string, std::string>;

bool Convert(const Workspace& ws, HostFs& fs) {
  return testing::ConvertFirstFolder(ws, fs);
}

// The same in a child process killed just before its kill_at-th change of the
// disk. True when the child was killed.
bool ConvertKilledAt(const Workspace& ws, uint64_t kill_at) {
  return testing::RunKilledAt(kill_at, RealHostFs(), [&](HostFs& fs) { return Convert(ws, fs); });
}

TEST(RunKillTest, KilledBeforeEveryChangeAReRunGivesTheUndisturbedBytes) {
  Workspace reference;
  testing::LayOutRegistrations(reference, 1);
  const Tree pattern_before = testing::PatternFolderOf(reference);
  FaultyHostFs counting;
  ASSERT_TRUE(Convert(reference, counting));
  const uint64_t changes = counting.MutatingCalls();
  const Tree pattern_after = testing::PatternFolderOf(reference);
  const Tree destination_after = reference.Snapshot("c/NEW");
  // Registrations of their own and through XKISHITU.TXT, and all three title
  // code tables grown.
  for (const char* table :
       {"KSPCNTL.DAT", "KSPAT.DAT", "XKISHITU.TXT", "KISHITU.TXT", "L1.txt", "L2.txt", "L3.txt"}) {
    ASSERT_NE(pattern_before.at(table), pattern_after.at(table)) << table;
  }
  ASSERT_GT(ParseControlRecords(pattern_after.at("KSPCNTL.DAT")).size(),
            ParseControlRecords(pattern_before.at("KSPCNTL.DAT")).size() + 10);

  int as_before = 0, committed = 0;
  for (uint64_t k = 1; k <= changes; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k) + " of " + std::to_string(changes));
    Workspace ws;
    testing::LayOutRegistrations(ws, 1);
    ASSERT_TRUE(ConvertKilledAt(ws, k));
    {
      // The next holder of the lock.
      Context next;
      next.Process.Files.Drives.Set('C', ws.Path("c"));
      FolderLock lock;
      ASSERT_TRUE(LockPatternFolder(next.Process.Files, "C:\\PAT\\", lock));
    }
    const Tree pattern = testing::PatternFolderOf(ws);
    ASSERT_TRUE(pattern == pattern_before || pattern == pattern_after);
    ++(pattern == pattern_before ? as_before : committed);

    ASSERT_FALSE(ConvertKilledAt(ws, 0));
    EXPECT_EQ(testing::PatternFolderOf(ws), pattern_after);
    EXPECT_EQ(ws.Snapshot("c/NEW"), destination_after);
  }
  // Kills fell on both sides of the commit.
  EXPECT_GT(as_before, 0);
  EXPECT_GT(committed, 0);
}

// The conversion of C:\OLD\B-1 into C:\NEW\B-1, its start-up made before
// `meanwhile`, which other runs do while it goes on; the texts of its message
// boxes into boxes.
bool ConvertSecond(const Workspace& ws, const std::function<void()>& meanwhile,
                   std::string& boxes) {
  Context ctx;
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  RecordingUi ui("C:\\OLD\\B-1", "C:\\NEW\\B-1");
  ui.AnswerWith(Answer::kYes);
  if (!RunStartUp(ctx, ui)) return false;
  meanwhile();
  const bool converted = RunConversion(ctx.Process, ctx.Run, ui) == RunOutcome::kCompleted;
  for (const testing::UiEvent& box : ui.Boxes()) boxes += box.text + "\n";
  return converted;
}

// Another run killed half-way through its commit of the tables (the marker in
// place, some tables replaced and others not yet) while this run starts: its
// pre-flight, which needs the KS pattern files sound, reads the tables once
// that commit is completed, so it never finds them damaged; the tables come
// out as the two runs one after the other leave them.
TEST(RunKillTest, APreflightAfterACommitCutShortFindsTheTablesWhole) {
  Workspace reference;
  testing::LayOutRegistrations(reference, 2);
  FaultyHostFs counting;
  uint64_t changes = 0, marked = 0, unmarked = 0;
  counting.SetHook([&](const testing::FsCall& call) {
    if (!testing::IsMutating(call.op, call.flags)) return 0;
    ++changes;
    if (call.op == testing::FsOp::kRename && call.path2.ends_with(kCommitMarkerName)) {
      marked = changes;
    }
    if (call.op == testing::FsOp::kRemove && call.path.ends_with(kCommitMarkerName)) {
      unmarked = changes;
    }
    return 0;
  });
  ASSERT_TRUE(Convert(reference, counting));
  ASSERT_GT(marked, 0u);
  ASSERT_GT(unmarked, marked + 2);  // several tables renamed in between
  std::string boxes;
  ASSERT_TRUE(ConvertSecond(
      reference, [] {}, boxes))
      << boxes;
  const Tree both = testing::PatternFolderOf(reference);

  int half_way = 0;
  for (uint64_t k = marked + 1; k <= unmarked; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k));
    Workspace ws;
    testing::LayOutRegistrations(ws, 2);
    const Tree before = testing::PatternFolderOf(ws);
    boxes.clear();
    const auto killed_half_way = [&] {
      ASSERT_TRUE(ConvertKilledAt(ws, k));
      const Tree killed = testing::PatternFolderOf(ws);
      if (killed.at("KSPCNTL.DAT") != before.at("KSPCNTL.DAT") &&
          killed.at("KSPAT.DAT") == before.at("KSPAT.DAT")) {
        ++half_way;
      }
    };
    const bool converted = ConvertSecond(ws, killed_half_way, boxes);
    EXPECT_TRUE(converted) << boxes;
    EXPECT_EQ(testing::PatternFolderOf(ws), both);
  }
  EXPECT_GT(half_way, 0);  // some kills left KSPCNTL.DAT replaced and KSPAT.DAT not
}

}  // namespace
}  // namespace ver4
