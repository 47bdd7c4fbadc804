// ver4conv stopped by INT, TERM and HUP, writing into pipes nobody reads, and
// started without a code page 932 converter, through the built binary.
//
// The signals come while the program waits for the answer to the destination
// question on a terminal (a pseudo-terminal here): a batch that asks it at a
// later folder of its first group has the folders before it staged, so the
// signal falls in the middle of a group, and the wait makes the moment
// certain. What a stopped run leaves is then looked at, and a run again
// (answered yes) must give byte for byte what an undisturbed run gives.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/fixture_tree.h"
#include "platform/texts.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Differences;
using testing::RunCli;
using testing::Tree;
using testing::U;
using testing::Workspace;

const testing::FixtureFolder kEveryFamily("every_family");

// Layers whose descriptions the pattern-data folder lacks, other ones for each
// folder, so that the codes given depend on the order of the folders.
std::string LayersOf(int k) {
  const int a = 1 + k % 3, b = 1 + (k + 1) % 3;
  return "1,1.00,1," + std::to_string(a) + "," + std::to_string(b) + ",0,0,0\r\n2,2.00,0," +
         std::to_string(b) + ",1," + std::to_string(k % 2) + ",1," + std::to_string(a) + "\r\n";
}

// sys/, pat/, oldpat/ of the every-family fixture; old/A/B-1 ... B-3, whose
// destinations exist (empty), then old/Z/B-1 and B-2, whose destinations do
// not: the batch asks its question at Z/B-1, with the A folders staged.
void LayOutArchive(const Workspace& ws) {
  for (const char* dir : {"sys", "pat", "oldpat"}) {
    ws.MakeFolder(dir);
    std::filesystem::copy(std::string(VER4_SOURCE_DIR) + "/tests/e2e/every_family/input/" + dir,
                          ws.Path(dir), std::filesystem::copy_options::recursive);
  }
  ws.MakeFolder("home");
  ws.MakeFolder("tmp");
  for (const char* folder : {"new/A/B-1", "new/A/B-2", "new/A/B-3"}) ws.MakeFolder(folder);
  const Tree plain = kEveryFamily.Files("input/old/B-1");
  int k = 0;
  for (const char* folder : {"A/B-1", "A/B-2", "A/B-3", "Z/B-1", "Z/B-2"}) {
    for (const auto& [name, bytes] : plain)
      ws.Put(std::string("old/") + folder + "/" + name, bytes);
    ws.Put(std::string("old/") + folder + "/N1A.TXT", LayersOf(k++));
  }
}

// What the runs leave that a comparison looks at: the pattern-data folder
// without its lock file (the process id of its last holder), the
// destinations, the source folders.
Tree Outcome(const Workspace& ws) {
  Tree tree;
  for (const char* dir : {"new", "old", "pat"}) {
    for (const auto& [name, bytes] : ws.Snapshot(dir)) {
      if (name != "PATTERN.LCK") tree[std::string(dir) + "/" + name] = bytes;
    }
  }
  return tree;
}

// The destinations and the pattern-data folder alone: a run's checks leave an
// empty X1.txt in a source folder that lacks one.
Tree Destinations(const Workspace& ws) {
  Tree tree = Outcome(ws);
  std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("old/"); });
  return tree;
}

std::vector<std::string> ConvertArgs(const Workspace& ws, std::vector<std::string> extra);

// The destinations and the pattern-data folder as any run leaves them that
// changes nothing: after start-up (which makes the pattern files it lacks)
// and a run answered No.
Tree AfterRunAnsweredNo(const Workspace& ws) {
  const testing::CliResult no = RunCli(ConvertArgs(ws, {"--no"}), ws.Path("home"));
  EXPECT_EQ(no.status, 1) << no.err;
  return Destinations(ws);
}

std::vector<std::string> StagingLeft(const Workspace& ws) {
  std::vector<std::string> left;
  for (const auto& [name, bytes] : ws.Snapshot("new")) {
    if (name.find("ver4conv-staging") != std::string::npos) left.push_back(name);
  }
  return left;
}

std::vector<std::string> BaseArgs(const Workspace& ws, const std::string& command) {
  return {"--system-dir", ws.Path("sys"), command};
}

std::vector<std::string> BatchArgs(const Workspace& ws, std::vector<std::string> extra) {
  std::vector<std::string> args = BaseArgs(ws, "batch");
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"--jobs", "1", "D:\\old", "D:\\new"});
  return args;
}

std::vector<std::string> ConvertArgs(const Workspace& ws, std::vector<std::string> extra) {
  std::vector<std::string> args = BaseArgs(ws, "convert");
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"D:\\old\\Z\\B-1", "D:\\new\\Z\\B-1"});
  return args;
}

// The binary in a child process whose standard input is a terminal (so that
// the destination question is asked there), standard error a pipe that the
// test reads, standard output a pipe (or the descriptor given).
class Child {
 public:
  Child(const Workspace& ws, const std::vector<std::string>& args, int stdout_fd = -1,
        const std::map<std::string, std::string>& env = {}) {
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
    int err_pipe[2], out_pipe[2] = {-1, -1};
    if (::pipe(err_pipe) != 0) ADD_FAILURE() << "pipe";
    if (stdout_fd < 0) {
      if (::pipe(out_pipe) != 0) ADD_FAILURE() << "pipe";
      stdout_fd = out_pipe[1];
    }
    std::map<std::string, std::string> vars = {{"HOME", ws.Path("home")},
                                               {"LC_ALL", "C.UTF-8"},
                                               {"PATH", "/usr/bin:/bin"},
                                               {"TMPDIR", ws.Path("tmp")}};
    for (const auto& [name, value] : env) vars[name] = value;
    std::vector<std::string> env_strings;
    for (const auto& [name, value] : vars) env_strings.push_back(name + "=" + value);
    std::vector<std::string> argv_strings = {VER4CONV_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string home = ws.Path("home");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(slave, 0);
      ::dup2(stdout_fd, 1);
      ::dup2(err_pipe[1], 2);
      if (::chdir(home.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(slave);
    ::close(err_pipe[1]);
    err_ = err_pipe[0];
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    out_ = out_pipe[0];
  }
  ~Child() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      (void)Wait();
    }
    for (int fd : {master_, err_, out_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Reads standard error until it holds text (true), or the program ended or
  // a generous guard against a hang ran out (false).
  bool WaitForError(const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (err_text_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up || !ReadSome(err_, err_text_, 100)) {
        return false;
      }
    }
    return true;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit status (-1: ended by a signal), with everything the program
  // wrote read.
  int Wait() {
    while (ReadSome(err_, err_text_, 100) || (out_ >= 0 && ReadSome(out_, out_text_, 0))) {
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -2;
    waited_ = true;
    while (ReadSome(err_, err_text_, 0) || (out_ >= 0 && ReadSome(out_, out_text_, 0))) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Err() const { return err_text_; }
  const std::string& Out() const { return out_text_; }

 private:
  // False at the end of the pipe (every writer gone).
  static bool ReadSome(int fd, std::string& into, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return timeout_ms != 0;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1, err_ = -1, out_ = -1;
  bool waited_ = false;
  std::string err_text_, out_text_;
};

// Whether this machine gives a pseudo-terminal, which the tests that ask on
// a terminal need.
bool PseudoTerminals() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  ::close(master);
  ::close(slave);
  return true;
}

#define NEED_PSEUDO_TERMINAL()                                               \
  if (!PseudoTerminals()) {                                                  \
    GTEST_SKIP() << "no pseudo-terminal here (openpty fails): the question " \
                    "cannot be asked on a terminal";                         \
  }

const std::string kQuestion = U(texts::kCreateFolder) + U(texts::kYesNoPrompt);

struct Stop {
  int signal;
  const char* name;
  int status;
};
const Stop kStops[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};

// The archive converted by one undisturbed batch.
Tree Undisturbed() {
  Workspace ws;
  LayOutArchive(ws);
  const testing::CliResult r = RunCli(BatchArgs(ws, {"--yes"}), ws.Path("home"));
  EXPECT_EQ(r.status, 0) << r.err;
  return Outcome(ws);
}

TEST(SignalsTest, BatchStoppedInTheMiddleOfAGroupFinishesItReportsAndTheRerunCompletes) {
  NEED_PSEUDO_TERMINAL();
  const Tree undisturbed = Undisturbed();
  for (const Stop& stop : kStops) {
    SCOPED_TRACE(stop.name);
    Workspace ws;
    LayOutArchive(ws);
    const Tree before = AfterRunAnsweredNo(ws);
    // An earlier batch's report in the place of this one's.
    ws.Put("report.json", R"({"report": "ver4conv run report", "exit_status": 0})");
    Child batch(ws, BatchArgs(ws, {"--only-boreholes", "--report", ws.Path("report.json")}));
    ASSERT_TRUE(batch.WaitForError(kQuestion)) << batch.Err();
    // The folders before the one that asks are staged, nothing is in place.
    EXPECT_FALSE(StagingLeft(ws).empty());
    Tree seen = Destinations(ws);
    std::erase_if(seen, [](const auto& entry) {
      return entry.first.find("ver4conv-staging") != std::string::npos;
    });
    EXPECT_EQ(seen, before);
    batch.Signal(stop.signal);
    ASSERT_EQ(batch.Wait(), stop.status) << batch.Err();

    // The group in progress finished: the three folders before the question.
    EXPECT_EQ(batch.Out(), U(texts::kBatchConverted) + "3" + U(texts::kBatchRefused) + "0" +
                               U(texts::kBatchFailed) + "0\n");
    EXPECT_NE(
        batch.Err().find(U(texts::kBatchInterrupted) + stop.name + U(texts::kBatchInterruptedLeft) +
                         "2" + U(texts::kBatchInterruptedRerun) + "\n"),
        std::string::npos)
        << batch.Err();
    EXPECT_EQ(StagingLeft(ws), std::vector<std::string>{});
    for (const char* folder : {"new/A/B-1/", "new/A/B-2/", "new/A/B-3/"}) {
      EXPECT_TRUE(ws.Exists(std::string(folder) + "X1.txt")) << folder;
    }
    EXPECT_FALSE(ws.Exists("new/Z"));
    const nlohmann::json report = nlohmann::json::parse(ws.Get("report.json"));
    EXPECT_EQ(report["interrupted"], true);
    EXPECT_EQ(report["exit_status"], stop.status);
    ASSERT_EQ(report["folders"].size(), 3u);
    EXPECT_EQ(report["folders"][2]["source"]["path"], "D:\\old\\A\\B-3");
    EXPECT_EQ(report["totals"]["converted"], 3);

    // The same command again converts every folder, the first three again.
    const testing::CliResult again =
        RunCli(BatchArgs(ws, {"--yes", "--report", ws.Path("report.json")}), ws.Path("home"));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Differences(Outcome(ws), undisturbed), "");
    EXPECT_FALSE(nlohmann::json::parse(ws.Get("report.json")).contains("interrupted"));
  }
}

// The archive of LayOutArchive with the destinations of its first `made`
// folders there (empty): the batch asks its question at folder `made`, with
// the folders before it staged: at the start of the group (0), in its middle
// (3), at its last folder (4).
void LayOutAskingAt(const Workspace& ws, int made) {
  LayOutArchive(ws);
  std::filesystem::remove_all(ws.Path("new"));
  const char* folders[] = {"A/B-1", "A/B-2", "A/B-3", "Z/B-1", "Z/B-2"};
  for (int i = 0; i < made; ++i) ws.MakeFolder(std::string("new/") + folders[i]);
}

std::string RecordName() {
  return "new/.ver4conv-batch";
}

// A batch stopped while a question waits, at the start, in the middle and at
// the end of its group, then run again: the folders converted before the
// stop are kept (their record verified), the others converted, and the
// result is byte for byte that of a batch never stopped (the pattern-data
// folder too). A destination changed since, and a record that is not the
// batch's own, keep nothing that they should not.
TEST(SignalsTest, ReRunAfterAStopKeepsTheCompleteFoldersAndGivesTheUndisturbedBytes) {
  NEED_PSEUDO_TERMINAL();
  enum class Meddle { kNone, kDestinationChanged, kRecordALink };
  struct Case {
    const char* name;
    int made;
    Meddle meddle;
    int kept;  // folders the re-run keeps
  };
  const Case cases[] = {
      {"start of the group", 0, Meddle::kNone, 0},
      {"middle of the group", 3, Meddle::kNone, 3},
      {"last folder of the group", 4, Meddle::kNone, 4},
      {"a destination changed since", 3, Meddle::kDestinationChanged, 2},
      {"the record a link", 3, Meddle::kRecordALink, 0},
  };
  std::map<int, Tree> undisturbed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!undisturbed.contains(c.made)) {
      Workspace clean;
      LayOutAskingAt(clean, c.made);
      const testing::CliResult r = RunCli(BatchArgs(clean, {"--yes"}), clean.Path("home"));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(clean.Exists(RecordName()));  // an uninterrupted batch leaves none
      undisturbed[c.made] = Outcome(clean);
    }
    Workspace ws;
    LayOutAskingAt(ws, c.made);
    Child batch(ws, BatchArgs(ws, {}));
    ASSERT_TRUE(batch.WaitForError(kQuestion)) << batch.Err();
    batch.Signal(SIGINT);
    ASSERT_EQ(batch.Wait(), 130) << batch.Err();
    EXPECT_TRUE(batch.Out().starts_with(U(texts::kBatchConverted) + std::to_string(c.made)))
        << batch.Out();
    EXPECT_EQ(ws.Exists(RecordName()), c.made > 0);

    switch (c.meddle) {
      case Meddle::kNone:
        break;
      case Meddle::kDestinationChanged:
        ws.Put("new/A/B-2/X1.txt", ws.Get("new/A/B-2/X1.txt") + "1,9.00,0001,x\r\n");
        break;
      case Meddle::kRecordALink:
        ws.Put("elsewhere.txt", ws.Get(RecordName()));
        ws.Remove(RecordName());
        std::filesystem::create_symlink(ws.Path("elsewhere.txt"), ws.Path(RecordName()));
        break;
    }
    const testing::CliResult again =
        RunCli(BatchArgs(ws, {"--yes", "--report", ws.Path("report.json")}), ws.Path("home"));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(
        again.out.find(U(texts::kBatchKept) + std::to_string(c.kept) + U(texts::kArchiveCopied)),
        std::string::npos)
        << again.out;
    const nlohmann::json report = nlohmann::json::parse(ws.Get("report.json"));
    int kept = 0;
    for (const auto& folder : report["folders"]) kept += folder["status"] == "kept";
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(report["totals"]["kept"], c.kept);
    Tree outcome = Outcome(ws);
    if (c.meddle == Meddle::kRecordALink) {
      // A link is not the batch's: it stays, and what it points at too.
      EXPECT_EQ(std::erase_if(outcome, [](const auto& e) { return e.first.ends_with("@"); }), 1u);
      EXPECT_EQ(std::filesystem::read_symlink(ws.Path(RecordName())), ws.Path("elsewhere.txt"));
      EXPECT_EQ(ws.Get("elsewhere.txt").substr(0, 23), "ver4conv batch record 1");
    }
    EXPECT_EQ(Differences(outcome, undisturbed[c.made]), "");
  }
}

// A pipe that holds as much as it can take: the next write blocks.
void Fill(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(4096, 'x');
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::fcntl(fd, F_SETFL, flags);
}

// The second signal ends the batch at once. Its standard output is a full
// pipe that nobody reads, so that the batch, asked to stop by the first
// signal, cannot end by itself before the second comes.
TEST(SignalsTest, SecondSignalStopsAtOnceAndTheRerunCompletes) {
  NEED_PSEUDO_TERMINAL();
  const Tree undisturbed = Undisturbed();
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "batch");
    Workspace ws;
    LayOutArchive(ws);
    const Tree before = Outcome(ws);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    Fill(out[1]);
    std::vector<std::string> extra;
    if (dry_run) extra.push_back("--dry-run");
    Child batch(ws, BatchArgs(ws, extra), out[1]);
    ::close(out[1]);
    ASSERT_TRUE(batch.WaitForError(kQuestion)) << batch.Err();
    batch.Signal(SIGINT);
    // The question ends unanswered once the first signal is taken.
    ASSERT_TRUE(batch.WaitForError(kQuestion + U(texts::kNo) + "\n")) << batch.Err();
    batch.Signal(SIGINT);
    EXPECT_EQ(batch.Wait(), 130) << batch.Err();
    ::close(out[0]);
    const std::string line =
        dry_run ? U(texts::kDryRunInterrupted) + "SIGINT" + U(texts::kDryRunInterruptedEnd)
                : U(texts::kBatchStoppedAtOnce) + "SIGINT" + U(texts::kBatchStoppedAtOnceRerun);
    EXPECT_NE(batch.Err().find(line + "\n"), std::string::npos) << batch.Err();
    if (dry_run) {
      // Nothing changed, and the temporary folder went with the program.
      EXPECT_EQ(Outcome(ws), before);
      EXPECT_EQ(ws.Names("tmp"), std::vector<std::string>{});
    }
    const testing::CliResult again = RunCli(BatchArgs(ws, {"--yes"}), ws.Path("home"));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(StagingLeft(ws), std::vector<std::string>{});
    EXPECT_EQ(Differences(Outcome(ws), undisturbed), "");
  }
}

// A dry batch stopped by a signal removes its temporary folder and changes
// nothing; the same for convert, real and dry, which ends at once and says so.
TEST(SignalsTest, DryRunsAndConvertStoppedLeaveWhatAKillLeavesAndSaySo) {
  NEED_PSEUDO_TERMINAL();
  Workspace reference;
  LayOutArchive(reference);
  ASSERT_EQ(RunCli(ConvertArgs(reference, {"--yes"}), reference.Path("home")).status, 0);
  const Tree converted = Outcome(reference);

  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the command
    bool batch;
    bool dry_run;
  };
  const Case cases[] = {
      {"dry batch", {"--dry-run"}, true, true},
      {"dry convert", {"--dry-run"}, false, true},
      {"convert", {}, false, false},
  };
  for (const Case& c : cases) {
    for (const Stop& stop : kStops) {
      SCOPED_TRACE(std::string(c.what) + " " + stop.name);
      Workspace ws;
      LayOutArchive(ws);
      const Tree before = c.dry_run ? Outcome(ws) : AfterRunAnsweredNo(ws);
      ws.Put("report.json", R"({"report": "ver4conv run report", "exit_status": 0})");
      std::vector<std::string> extra = c.args;
      extra.insert(extra.end(), {"--report", ws.Path("report.json")});
      Child child(ws, c.batch ? BatchArgs(ws, extra) : ConvertArgs(ws, extra));
      ASSERT_TRUE(child.WaitForError(kQuestion)) << child.Err();
      // A dry run works in its temporary folder.
      if (c.dry_run) {
        EXPECT_EQ(ws.Names("tmp").size(), 1u);
      }
      child.Signal(stop.signal);
      EXPECT_EQ(child.Wait(), stop.status) << child.Err();
      EXPECT_EQ(ws.Names("tmp"), std::vector<std::string>{});
      EXPECT_EQ(c.dry_run ? Outcome(ws) : Destinations(ws), before);
      EXPECT_EQ(StagingLeft(ws), std::vector<std::string>{});
      const nlohmann::json report = nlohmann::json::parse(ws.Get("report.json"));
      EXPECT_EQ(report["interrupted"], true);
      if (c.batch) {
        EXPECT_EQ(report["exit_status"], stop.status);
        EXPECT_NE(child.Err().find(U(texts::kBatchInterrupted) + stop.name), std::string::npos);
      } else {
        // Ended at once: the report of the run begun, without an exit status.
        EXPECT_TRUE(report["exit_status"].is_null());
        const std::string line =
            c.dry_run
                ? U(texts::kDryRunInterrupted) + stop.name + U(texts::kDryRunInterruptedEnd)
                : U(texts::kConvertInterrupted) + stop.name + U(texts::kConvertInterruptedRerun);
        EXPECT_NE(child.Err().find(line + "\n"), std::string::npos) << child.Err();
      }
      if (!c.dry_run) {
        const testing::CliResult again = RunCli(ConvertArgs(ws, {"--yes"}), ws.Path("home"));
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Differences(Outcome(ws), converted), "");
      }
    }
  }
}

// Standard output, or both standard output and error, a pipe whose reader is
// gone: exit status 3 as for a full disk, and the conversion completed, the
// same as where the output is read.
TEST(SignalsTest, ClosedPipeIsAnOutputFailureAndTheRunCompletes) {
  Workspace reference;
  LayOutArchive(reference);
  ASSERT_EQ(RunCli(ConvertArgs(reference, {"--yes"}), reference.Path("home")).status, 0);
  const Tree converted = Outcome(reference);
  Workspace batch_reference;
  LayOutArchive(batch_reference);
  ASSERT_EQ(RunCli(BatchArgs(batch_reference, {"--yes"}), batch_reference.Path("home")).status, 0);
  const Tree batch_converted = Outcome(batch_reference);

  for (const bool batch : {false, true}) {
    for (const bool both : {false, true}) {
      SCOPED_TRACE(std::string(batch ? "batch" : "convert") + (both ? ", both closed" : ""));
      Workspace ws;
      LayOutArchive(ws);
      int out[2];
      ASSERT_EQ(::pipe(out), 0);
      ::close(out[0]);
      const std::vector<std::string> args =
          batch ? BatchArgs(ws, {"--yes"}) : ConvertArgs(ws, {"--yes"});
      std::vector<std::string> argv = {VER4CONV_BINARY};
      argv.insert(argv.end(), args.begin(), args.end());
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::dup2(out[1], 1);
        const int err = both ? out[1] : ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        std::vector<char*> c_args;
        for (std::string& s : argv) c_args.push_back(s.data());
        c_args.push_back(nullptr);
        ::execv(c_args[0], c_args.data());
        ::_exit(127);
      }
      ::close(out[1]);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 3);
      EXPECT_EQ(Differences(Outcome(ws), batch ? batch_converted : converted), "");
    }
  }
}

// A system whose iconv has no code page 932 converter (GCONV_PATH names a
// module list whose CP932 module does not exist): start-up ends the program
// with a message, before anything is written.
TEST(SignalsTest, MissingCodePage932ConverterEndsStartUp) {
  Workspace ws;
  LayOutArchive(ws);
  ws.Put("gconv/gconv-modules",
         "module CP932// INTERNAL NO-SUCH-MODULE 1\nmodule INTERNAL CP932// NO-SUCH-MODULE 1\n");
  const Tree before = Outcome(ws);
  for (const std::string command : {"convert", "batch", "setup"}) {
    SCOPED_TRACE(command);
    const std::vector<std::string> args =
        command == "convert" ? ConvertArgs(ws, {"--yes"})
        : command == "batch" ? BatchArgs(ws, {"--yes"})
                             : std::vector<std::string>{"--system-dir", ws.Path("sys"), "setup",
                                                        "--pattern-folder", ws.Path("pat")};
    const testing::CliResult r = RunCli(args, ws.Path("home"), {{"GCONV_PATH", ws.Path("gconv")}});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "ver4conv: " + U(texts::kNoCp932Converter) + "\n");
    EXPECT_EQ(Outcome(ws), before);
  }
  // The same module list without the faulty lines converts.
  ws.Put("gconv/gconv-modules", "");
  EXPECT_EQ(RunCli(ConvertArgs(ws, {"--yes"}), ws.Path("home"), {{"GCONV_PATH", ws.Path("gconv")}})
                .status,
            0);
}

}  // namespace
}  // namespace ver4
