// Two and four processes of the built ver4conv converting different borehole
// folders at once against one pattern-data folder, their soil descriptions and
// title names overlapping: the pattern-data folder and every destination come
// out exactly as the same conversions made one after the other, in some order,
// leave them. So no registration is lost and no code or pattern number is
// given twice.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "run/registration_workspace.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;
using Tree = std::map<std::string, std::string>;

// Starts the conversion of C:\OLD\B-k into C:\NEW\B-k, its standard error
// into the file err (by default nowhere); returns the process.
pid_t StartConversion(const Workspace& ws, int k, const std::string& err = "/dev/null") {
  const std::string folder = "B-" + std::to_string(k);
  std::vector<std::string> args = {VER4CONV_BINARY, "--system-dir",       ws.Path("c/SYS"),
                                   "--drive",       "C:=" + ws.Path("c"), "convert",
                                   "--yes",         "C:\\OLD\\" + folder, "C:\\NEW\\" + folder};
  std::vector<std::string> env = {"HOME=" + ws.Path("home"), "LC_ALL=C.UTF-8",
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err_fd, 2);
    ::alarm(60);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The pattern-data folder and the destinations, after the conversions.
struct Outcome {
  Tree pattern;
  Tree destinations;
  bool operator==(const Outcome&) const = default;
};

Outcome OutcomeOf(const Workspace& ws) {
  return {testing::PatternFolderOf(ws), ws.Snapshot("c/NEW")};
}

std::unique_ptr<Workspace> FreshWorkspace(int folders) {
  auto ws = std::make_unique<Workspace>();
  testing::LayOutRegistrations(*ws, folders);
  ws->MakeFolder("home");
  // The folder of the destinations is there: runs that create it at once race
  // on its creation, which is no matter of the pattern-data folder.
  ws->MakeFolder("c/NEW");
  return ws;
}

Outcome OneAfterTheOther(int folders, const std::vector<int>& order) {
  const std::unique_ptr<Workspace> ws = FreshWorkspace(folders);
  for (int k : order) EXPECT_TRUE(Succeeded(StartConversion(*ws, k))) << k;
  return OutcomeOf(*ws);
}

Outcome AllAtOnce(int folders) {
  const std::unique_ptr<Workspace> ws = FreshWorkspace(folders);
  std::vector<pid_t> running;
  for (int k = 0; k < folders; ++k) running.push_back(StartConversion(*ws, k));
  for (int k = 0; k < folders; ++k) EXPECT_TRUE(Succeeded(running[k])) << k;
  return OutcomeOf(*ws);
}

TEST(ConcurrentRunsTest, RunsAtOnceGiveWhatSomeOrderOneAfterTheOtherGives) {
  for (int folders : {2, 4}) {
    SCOPED_TRACE(std::to_string(folders) + " runs at once");
    std::vector<Outcome> orders;
    std::vector<int> order(folders);
    std::iota(order.begin(), order.end(), 0);
    do {
      orders.push_back(OneAfterTheOther(folders, order));
    } while (std::next_permutation(order.begin(), order.end()));
    // The order matters: the runs compete for the same new codes.
    ASSERT_NE(orders.front(), orders.back());
    for (int round = 0; round < 3; ++round) {
      const Outcome got = AllAtOnce(folders);
      EXPECT_TRUE(std::find(orders.begin(), orders.end(), got) != orders.end()) << round;
      // Every run converted its folder.
      for (int k = 0; k < folders; ++k) {
        EXPECT_TRUE(got.destinations.count("B-" + std::to_string(k) + "/X1.txt")) << k;
      }
    }
  }
}

// A run that finds the pattern-data folder locked by another process says so,
// naming the process, and goes on once the lock is free.
TEST(ConcurrentRunsTest, ARunWaitingForTheLockSaysWhoHoldsIt) {
  const std::unique_ptr<Workspace> ws = FreshWorkspace(1);
  const int lock = ::open(ws->Path("c/PAT/PATTERN.LCK").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(lock, 0);
  const std::string me = std::to_string(::getpid());
  ASSERT_EQ(::pwrite(lock, me.data(), me.size(), 0), static_cast<ssize_t>(me.size()));
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const std::string err = ws->Path("home/err.txt");
  const pid_t run = StartConversion(*ws, 0, err);
  std::string said;
  for (int tries = 0; tries < 100 && said.find(me) == std::string::npos; ++tries) {
    ::usleep(50 * 1000);
    said = ws->Get("home/err.txt");
  }
  EXPECT_FALSE(ws->Exists("c/NEW/B-0"));  // nothing swapped in while it waits
  ::flock(lock, LOCK_UN);
  ::close(lock);
  EXPECT_TRUE(Succeeded(run));
  EXPECT_NE(said.find("パターンデータフォルダを使用中"), std::string::npos) << said;
  EXPECT_NE(said.find("（プロセス " + me + " が使用中）"), std::string::npos) << said;
  EXPECT_TRUE(ws->Exists("c/NEW/B-0/X1.txt"));
}

}  // namespace
}  // namespace ver4
