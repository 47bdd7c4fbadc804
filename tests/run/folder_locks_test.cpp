// The locks of the folders that hold destinations: one lock of a folder shared
// by the runs of one process until the last ends; a wait for a folder that
// another process holds is told after about a second with that process, a
// wait that the one told ends fails the run before anything is written, and a
// run that waited takes the destination as the holder left it.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "run/run_fixture.h"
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
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  StagedDestination staged;
  const Status begun = staged.Begin(ctx.Process.Files, "C:\\D\\B-1\\", &locks);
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

// A process that holds the folder that holds a destination until it is told
// (through its pipe), then makes the destination with a file of its own.
struct DestinationMaker {
  explicit DestinationMaker(const std::string& parent, const std::string& destination) {
    int locked[2];
    if (::pipe(locked) != 0 || ::pipe(go) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::alarm(20);
      const int held = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY);
      char c = held >= 0 && ::flock(held, LOCK_EX) == 0 ? 'y' : 'n';
      (void)::write(locked[1], &c, 1);
      (void)::read(go[0], &c, 1);
      ::mkdir(destination.c_str(), 0755);
      const int fd = ::open((destination + "/keep.txt").c_str(), O_WRONLY | O_CREAT, 0644);
      (void)::write(fd, "made meanwhile", 14);
      ::_exit(0);
    }
    char c = 0;
    ready = ::read(locked[0], &c, 1) == 1 && c == 'y';
  }
  void Go() { (void)::write(go[1], "x", 1); }
  ~DestinationMaker() {
    Go();
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  int go[2] = {-1, -1};
  pid_t pid = -1;
  bool ready = false;
};

// The user's side of a run that tells the maker to go once the run has said
// that it waits.
class GoWhenToldUi : public testing::RecordingUi {
 public:
  explicit GoWhenToldUi(DestinationMaker& maker) : maker_(maker) {}
  void ShowWaiting(const std::string& text) override {
    if (waits_.empty()) maker_.Go();
    waits_.push_back(text);
  }
  const std::vector<std::string>& Waits() const { return waits_; }

 private:
  DestinationMaker& maker_;
  std::vector<std::string> waits_;
};

TEST(FolderLocksTest, ARunThatWaitedTakesTheDestinationAsTheHolderLeftIt) {
  testing::RunFixture f(false);
  std::filesystem::remove_all(f.ws.Path("c/NEW"));
  DestinationMaker maker(f.ws.Path("c"), f.ws.Path("c/NEW"));
  ASSERT_TRUE(maker.ready);
  GoWhenToldUi ui(maker);
  ui.SetTexts("C:\\OLD\\B-1", "C:\\NEW");
  ui.AnswerWith(Answer::kYes);
  EXPECT_EQ(RunConversion(f.ctx.Process, f.ctx.Run, ui), RunOutcome::kCompleted);
  ASSERT_FALSE(ui.Waits().empty());
  EXPECT_EQ(ui.Waits()[0].find(Cp932Text(texts::kWaitingForFolderLock) + "C:\\"), 0u);
  // Converted into the folder that the holder made, keeping its file.
  EXPECT_EQ(f.ws.Get("c/NEW/keep.txt"), "made meanwhile");
  EXPECT_TRUE(f.ws.Exists("c/NEW/X1.txt"));
}

}  // namespace
}  // namespace ver4
