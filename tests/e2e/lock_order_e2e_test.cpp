// Conversions, batches and dry runs of the built ver4conv started at once on one
// destination root and one pattern-data folder: none waits for ever (a watchdog
// ends any that still runs after a while and fails the test), and each
// converts. The batch's destinations lie in folders of their own, so that a
// batch that held the pattern-data folder's lock while it waited for a later
// destination's folder, and a conversion that held that folder while it waited
// for the pattern-data folder, would wait for each other. And a destination's
// folder locked by another process: the wait is told, and the run goes on once
// the folder is free.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run/registration_workspace.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

constexpr int kFolders = 4;

// C:\OLD\G0\B-0 ... C:\OLD\G3\B-3 with their pattern-data folder C:\PAT and
// settings in C:\SYS; the destination root C:\NEW is there.
std::unique_ptr<Workspace> GroupedWorkspace() {
  auto ws = std::make_unique<Workspace>();
  testing::LayOutRegistrations(*ws, kFolders);
  for (int k = 0; k < kFolders; ++k) {
    const std::string group = "c/OLD/G" + std::to_string(k);
    ws->MakeFolder(group);
    std::filesystem::rename(ws->Path("c/OLD/B-" + std::to_string(k)),
                            ws->Path(group + "/B-" + std::to_string(k)));
  }
  ws->MakeFolder("c/NEW");
  ws->MakeFolder("home");
  return ws;
}

// One process of a mix.
struct Process {
  std::string name;
  std::vector<std::string> args;  // after the global options
  bool dry_run = false;
};

Process Convert(int k, bool dry_run = false) {
  const std::string folder = "G" + std::to_string(k) + "\\B-" + std::to_string(k);
  Process p{
      std::string(dry_run ? "dry-run " : "") + "convert " + folder, {"convert", "--yes"}, dry_run};
  if (dry_run) p.args.push_back("--dry-run");
  p.args.push_back("C:\\OLD\\" + folder);
  p.args.push_back("C:\\NEW\\" + folder);
  return p;
}

// jobs 0: the default (one thread per processor).
Process Batch(int jobs = 0, bool dry_run = false) {
  Process p{std::string(dry_run ? "dry-run " : "") + "batch --jobs " + std::to_string(jobs),
            {"batch", "--yes"},
            dry_run};
  if (jobs > 0) p.args.push_back("--jobs=" + std::to_string(jobs));
  if (dry_run) p.args.push_back("--dry-run");
  p.args.push_back("C:\\OLD");
  p.args.push_back("C:\\NEW");
  return p;
}

// Starts ver4conv with args on the workspace, standard error into err.
pid_t Start(const Workspace& ws, const std::vector<std::string>& args, const std::string& err) {
  std::vector<std::string> all = {VER4CONV_BINARY, "--system-dir", ws.Path("c/SYS"), "--drive",
                                  "C:=" + ws.Path("c")};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> env = {"HOME=" + ws.Path("home"), "LC_ALL=C.UTF-8",
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (std::string& s : all) argv.push_back(s.data());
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
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for every process, at most `limit` in all: those still running then
// are killed. Returns each exit status, -1 for one that did not exit, -2 for
// one that was still running.
std::vector<int> WaitAtMost(const std::vector<pid_t>& pids, std::chrono::seconds limit) {
  std::vector<int> status(pids.size(), -2);
  const auto end = std::chrono::steady_clock::now() + limit;
  std::size_t left = pids.size();
  while (left > 0 && std::chrono::steady_clock::now() < end) {
    for (std::size_t i = 0; i < pids.size(); ++i) {
      int w = 0;
      if (status[i] != -2 || ::waitpid(pids[i], &w, WNOHANG) != pids[i]) continue;
      status[i] = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
      --left;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (status[i] != -2) continue;
    ::kill(pids[i], SIGKILL);
    ::waitpid(pids[i], nullptr, 0);
  }
  return status;
}

TEST(LockOrderTest, RunsBatchesAndDryRunsAtOnceNeverWaitForEachOtherForEver) {
  const std::vector<std::vector<Process>> mixes = {
      {Batch(1), Convert(2)},
      {Batch(), Convert(3)},
      {Batch(), Batch()},
      {Batch(1), Convert(1), Convert(3, /*dry_run=*/true)},
      {Batch(), Batch(0, /*dry_run=*/true), Convert(2)},
      {Batch(1), Batch(), Convert(3)},
  };
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<Process>& mix : mixes) {
      std::string names;
      for (const Process& p : mix) names += (names.empty() ? "" : " + ") + p.name;
      SCOPED_TRACE(names + ", round " + std::to_string(round));
      const std::unique_ptr<Workspace> ws = GroupedWorkspace();
      std::vector<pid_t> pids;
      for (std::size_t i = 0; i < mix.size(); ++i) {
        pids.push_back(Start(*ws, mix[i].args, ws->Path("home/err" + std::to_string(i))));
      }
      const std::vector<int> status = WaitAtMost(pids, std::chrono::seconds(20));
      for (std::size_t i = 0; i < mix.size(); ++i) {
        const std::string err = ws->Get("home/err" + std::to_string(i));
        EXPECT_NE(status[i], -2) << mix[i].name << " still waited";
        if (mix[i].dry_run && status[i] == 3) {
          // A dry run takes no lock that others see: a destination that a
          // real run puts in place meanwhile, or the pattern-data folder a
          // real run's commit changes while the dry run's copy reads it, may
          // fail it, with its message naming what failed.
          EXPECT_TRUE(err.find("失敗") != std::string::npos ||
                      err.find(": C:\\PAT\\") != std::string::npos)
              << mix[i].name << ": " << err;
        } else {
          EXPECT_EQ(status[i], 0) << mix[i].name << ": " << err;
        }
      }
      // Every folder converted, whoever converted it.
      for (int k = 0; k < kFolders; ++k) {
        const std::string k_text = std::to_string(k);
        EXPECT_TRUE(ws->Exists("c/NEW/G" + k_text + "/B-" + k_text + "/X1.txt")) << k;
      }
    }
  }
}

// The folder that holds the destinations locked by this process: the run says
// that it waits and who holds the folder, puts nothing in place while it
// waits, and converts once the folder is free.
TEST(LockOrderTest, AWaitForADestinationsFolderIsToldAndEndsWhenItIsFree) {
  for (const Process& process : {Convert(0), Batch()}) {
    SCOPED_TRACE(process.name);
    const std::unique_ptr<Workspace> ws = GroupedWorkspace();
    ws->MakeFolder("c/NEW/G0");
    const int held = ::open(ws->Path("c/NEW/G0").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::string err = ws->Path("home/err");
    const pid_t run = Start(*ws, process.args, err);
    const std::string holder = "（プロセス " + std::to_string(::getpid()) + " が使用中）";
    std::string said;
    for (int tries = 0; tries < 60 && said.find(holder) == std::string::npos; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      said = ws->Get("home/err");
    }
    EXPECT_FALSE(ws->Exists("c/NEW/G0/B-0"));  // nothing put in place while it waits
    ::flock(held, LOCK_UN);
    ::close(held);
    const std::vector<int> status = WaitAtMost({run}, std::chrono::seconds(20));
    EXPECT_EQ(status[0], 0) << ws->Get("home/err");
    EXPECT_NE(said.find("変換先のフォルダを使用中"), std::string::npos) << said;
    EXPECT_NE(said.find("C:\\NEW\\G0"), std::string::npos) << said;
    EXPECT_NE(said.find(holder), std::string::npos) << said;
    EXPECT_TRUE(ws->Exists("c/NEW/G0/B-0/X1.txt"));
  }
}

}  // namespace
}  // namespace ver4
