// The locks of the folders that hold destinations: one lock of a folder shared
// by the runs of one process until the last ends; a wait for a folder that
// another process holds is told after about a second with that process, and a
// wait that the one told ends fails the run before anything is written.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "run/staged_destination.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

// True when another holder could take the lock of the folder at path now.
bool FreeForOthers(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

TEST(FolderLocksTest, RunsOfOneProcessShareTheLockUntilTheLastEnds) {
  Workspace ws;
  ws.MakeFolder("d/sub");
  FolderLocks locks;
  const int first = locks.Acquire(RealHostFs(), ws.Path("d"), "C:\\D");
  // The same folder by another path: the same lock, no wait for itself.
  const int second = locks.Acquire(RealHostFs(), ws.Path("d/sub/.."), "C:\\D");
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first);
  EXPECT_FALSE(FreeForOthers(ws.Path("d")));
  locks.Release(first);
  EXPECT_FALSE(FreeForOthers(ws.Path("d")));
  locks.Release(second);
  EXPECT_TRUE(FreeForOthers(ws.Path("d")));
}

TEST(FolderLocksTest, AWaitIsToldWithTheHolderAndOneEndedFailsTheRun) {
  Workspace ws;
  ws.MakeFolder("c/D");
  // Another process holds the folder that holds the destination until told.
  int locked[2], go[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::alarm(20);
    const int held = ::open(ws.Path("c/D").c_str(), O_RDONLY | O_DIRECTORY);
    char c = held >= 0 && ::flock(held, LOCK_EX) == 0 ? 'y' : 'n';
    (void)::write(locked[1], &c, 1);
    (void)::read(go[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(locked[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  std::vector<std::string> folders;
  std::vector<LockWait> waits;
  FolderLocks locks([&](const std::string& folder, const LockWait& wait) {
    folders.push_back(folder);
    waits.push_back(wait);
    return false;  // no longer
  });
  Context ctx;
  ctx.Drives.Set('C', ws.Path("c"));
  StagedDestination staged;
  const Status begun = staged.Begin(ctx, "C:\\D\\B-1\\", &locks);
  (void)::write(go[1], "x", 1);
  ::waitpid(holder, nullptr, 0);

  EXPECT_FALSE(begun);
  EXPECT_EQ(begun.text, Cp932Text(texts::kCannotLock) + "C:\\D");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(folders[0], "C:\\D");
  EXPECT_GE(waits[0].waited_ms, 1000);
  EXPECT_EQ(waits[0].holder, holder);
  EXPECT_EQ(ws.Snapshot("c"), (std::map<std::string, std::string>{{"D/", ""}}));
  EXPECT_TRUE(FreeForOthers(ws.Path("c/D")));
}

}  // namespace
}  // namespace ver4
