// Registrations killed at every point, and registrations of several processes
// at once, against one pattern-data folder: the folder always stays consistent.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "platform/texts.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "support/borehole_fixture.h"
#include "support/faulty_host_fs.h"
#include "tables/pattern_bytes.h"
#include "tables/pattern_folder.h"
#include "tables/soil_pattern.h"

namespace ver4 {
namespace {

using testing::ControlBytes;
using testing::D;
using testing::FaultyHostFs;
using testing::FsCall;
using testing::FsOp;
using testing::IsMutating;
using testing::OldControl;
using testing::OldData;

// One record line of a text table: code, name and pattern number.
struct Entry {
  std::string code, name, pattern;
};

std::vector<Entry> Entries(const std::string& bytes) {
  std::vector<Entry> out;
  FieldStream fields(bytes);
  while (!fields.AtEnd()) {
    std::array<std::string, 6> f;
    for (std::string& s : f) {
      if (!fields.Next(s)) s.clear();
    }
    out.push_back({f[0], f[1], f[5]});
  }
  return out;
}

class CrashTest : public testing::BoreholeFixture {
 protected:
  void SetUpFolder() {
    for (const std::string& name : Names("PAT")) Remove("PAT/" + name);
    Put("PAT/KISHITU.TXT", "0001,A,,,,0012\r\n0002,B,,,,1000\r\n");
    Put("PAT/XKISHITU.TXT", "1000,X,    ,    ,    ,1000\r\n4000,Y,    ,    ,    ,4001\r\n");
    Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 2, 12}, {3, 3, 1000}, {4, 5, 4001}}));
    Put("PAT/KSPAT.DAT", EncodeDataRecords({D(0, 0, 0, 1, 1), D(1, 1, 1, 1, 0), D(0, 0, 0, 0, 1),
                                            D(0, 0, 0, 1, 1), D(4, 4, 4, 4, 0)}));
    Put("OLDPAT/KSPCNTL.DAT", OldControl("1", "3"));
    Put("OLDPAT/KSPAT.DAT", OldData("0", "0", "0", "2", "1") + OldData("1", "2", "3", "4", "0") +
                                OldData("5", "6", "7", "8", "0"));
  }

  static OldPatternGrid Grid() {
    OldPatternGrid grid{};
    grid[2][0] = 3;
    return grid;
  }

  struct Snapshot {
    std::string kishitu, xkishitu, control, data;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take() const {
    return {Get("PAT/KISHITU.TXT"), Get("PAT/XKISHITU.TXT"), Get("PAT/KSPCNTL.DAT"),
            Get("PAT/KSPAT.DAT")};
  }

  // The folder as set up, and as a registration of NEW (code 1001) leaves it.
  std::pair<Snapshot, Snapshot> BeforeAndAfterRegistration() {
    SetUpFolder();
    const Snapshot before = Take();
    std::string code;
    EXPECT_TRUE(ResolveSoilPattern(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, "NEW", code,
                                   0, Grid()));
    EXPECT_EQ(code, "1001");
    return {before, Take()};
  }

  // What the next holder of the lock finds: recovered, with no working file
  // left, the KS files agreeing with each other, and every code of both text
  // tables pointing at a pattern of the control file; no code given twice.
  ::testing::AssertionResult Consistent() {
    Context next;
    PointAt(next);
    {
      FolderLock lock;
      Status st = LockPatternFolder(next.Process.Files, next.Process.Patterns.PatternFolder, lock);
      if (!st) return ::testing::AssertionFailure() << "recovery: " << st.text;
    }
    for (const std::string& name : Names("PAT")) {
      if (name != "KISHITU.TXT" && name != "XKISHITU.TXT" && name != "KSPCNTL.DAT" &&
          name != "KSPAT.DAT" && name != "PATTERN.LCK") {
        return ::testing::AssertionFailure() << "left behind: " << name;
      }
    }
    const std::vector<ControlRecord> control = ParseControlRecords(Get("PAT/KSPCNTL.DAT"));
    const std::vector<DataRecord> data = ParseDataRecords(Get("PAT/KSPAT.DAT"));
    if (Get("PAT/KSPCNTL.DAT").size() % kControlRecordSize != 0 ||
        Get("PAT/KSPAT.DAT").size() % kDataRecordSize != 0) {
      return ::testing::AssertionFailure() << "torn pattern file";
    }
    std::set<int> numbers;
    int32_t next_first = 1;
    for (const ControlRecord& r : control) {
      if (r.first != next_first || r.last < r.first - 1) {
        return ::testing::AssertionFailure() << "pattern " << r.number << " out of place";
      }
      // The first record of a non-empty pattern is its group header.
      if (r.last >= r.first && data[r.first - 1].v[4] < 1) {
        return ::testing::AssertionFailure() << "pattern " << r.number << " has no header";
      }
      next_first = r.last + 1;
      numbers.insert(r.number);
    }
    if (next_first != static_cast<int32_t>(data.size()) + 1) {
      return ::testing::AssertionFailure() << "data records beyond the last pattern";
    }
    std::set<std::string> codes, names;
    const std::vector<Entry> registered = Entries(Get("PAT/XKISHITU.TXT"));
    for (const Entry& e : registered) {
      if (!codes.insert(e.code).second)
        return ::testing::AssertionFailure() << "code twice " << e.code;
      if (!names.insert(e.name).second)
        return ::testing::AssertionFailure() << "name twice " << e.name;
      if (!numbers.count(static_cast<int>(ValueOfText(e.pattern)))) {
        return ::testing::AssertionFailure() << "code " << e.code << " has no pattern";
      }
    }
    std::set<std::string> kishitu_names;
    for (const Entry& e : Entries(Get("PAT/KISHITU.TXT"))) {
      if (!kishitu_names.insert(e.name).second) {
        return ::testing::AssertionFailure() << "KISHITU.TXT name twice " << e.name;
      }
      if (!numbers.count(static_cast<int>(ValueOfText(e.pattern)))) {
        return ::testing::AssertionFailure() << "KISHITU.TXT code " << e.code << " has no pattern";
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// A fault-injecting file system stands for a process killed after its kth
// change of the disk: that change and every later one never happen.
TEST_F(CrashTest, RegistrationKilledAtEveryPoint) {
  const auto [before, after] = BeforeAndAfterRegistration();
  ASSERT_NE(before.control, after.control);

  int outcomes_seen[2] = {};
  for (uint64_t k = 0;; ++k) {
    SetUpFolder();
    FaultyHostFs fs;
    uint64_t changes = 0;
    fs.SetHook([&](const FsCall& call) {
      if (!IsMutating(call.op, call.flags)) return 0;
      return ++changes > k ? -EIO : 0;
    });
    Context killed;
    PointAt(killed);
    killed.Process.Files.Fs = &fs;
    std::string got = "none";
    const bool finished = ResolveSoilPattern(killed.Process.Files, killed.Process.Patterns, nullptr,
                                             "NEW", got, 0, Grid())
                              .ok;
    ASSERT_TRUE(Consistent()) << "killed after change " << k;
    const Snapshot s = Take();
    // The four files change together: all as they were, or all as after the
    // registration (a commit decided before the kill is completed by the next
    // holder of the lock).
    ASSERT_TRUE(s == before || s == after) << k;
    outcomes_seen[s == after]++;
    // A registration after the kill completes the folder.
    std::string again;
    ASSERT_TRUE(ResolveSoilPattern(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, "NEW", again,
                                   0, Grid()));
    ASSERT_TRUE(Consistent());
    EXPECT_EQ(Take(), after) << k;
    EXPECT_EQ(again, "1001") << k;
    if (finished) {
      ASSERT_EQ(s, after);
      break;
    }
    ASSERT_LT(k, 200u);
  }
  // Kills fell before and after the commit was decided.
  EXPECT_GT(outcomes_seen[0], 0);
  EXPECT_GT(outcomes_seen[1], 0);
}

// A folder sync that fails after a rename of the commit of a registration:
// the registration stops with a failure that names the file replaced but not
// durably. A marker not durable is taken back before any table is renamed; a
// commit whose tables are renamed is rolled forward to its end. Either way
// nothing is left for the next holder of the lock.
TEST_F(CrashTest, FolderSyncFailingAfterARenameStopsTheRegistration) {
  const auto [before, after] = BeforeAndAfterRegistration();

  struct Case {
    std::string renamed;  // the file after whose rename the folder sync fails
    std::string named;    // the file that the failure names
    bool tables_new;      // what the tables hold right after the failure
  };
  const Case cases[] = {
      {"PATTERN.CMT", "PATTERN.CMT", false},  // the marker in place, no table renamed yet
      {"KISHITU.TXT", "KSPCNTL.DAT", true},   // every table renamed, the folder not synced
  };
  for (const Case& c : cases) {
    SetUpFolder();
    FaultyHostFs fs;
    std::string last_renamed;
    bool failed = false;
    fs.SetHook([&](const FsCall& call) {
      if (call.op == FsOp::kRename) last_renamed = call.path2;
      if (call.op != FsOp::kSyncFolder || failed || !last_renamed.ends_with("/" + c.renamed)) {
        return 0;
      }
      failed = true;
      return -EIO;
    });
    Context faulty;
    PointAt(faulty);
    faulty.Process.Files.Fs = &fs;
    std::string got = "none";
    const Status st = ResolveSoilPattern(faulty.Process.Files, faulty.Process.Patterns, nullptr,
                                         "NEW", got, 0, Grid());
    ASSERT_TRUE(failed) << c.renamed;
    EXPECT_FALSE(st) << c.renamed;
    EXPECT_EQ(st.text.rfind(Cp932Text(texts::kReplacedNotDurable) + "C:\\PAT\\" + c.named, 0), 0u)
        << c.renamed << ": " << st.text;
    EXPECT_EQ(got, "none") << c.renamed;
    // Nothing is left for the next holder of the lock: a marker not durable
    // is taken back with the new files before any table is renamed, and one
    // whose tables are all renamed is removed.
    EXPECT_FALSE(Exists("PAT/PATTERN.CMT")) << c.renamed;
    EXPECT_EQ(Take() == after, c.tables_new) << c.renamed;
    EXPECT_EQ(Take() == before, !c.tables_new) << c.renamed;
    ASSERT_TRUE(Consistent()) << c.renamed;
    EXPECT_EQ(Take(), c.tables_new ? after : before) << c.renamed;
  }
}

// Runs fn in a child process that ends with exit code 0 on success.
pid_t Spawn(const std::function<bool()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);  // a hang ends the child
    ::_exit(fn() ? 0 : 1);
  }
  return pid;
}

TEST_F(CrashTest, ProcessesKilledAtRandom) {
  SetUpFolder();
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = Spawn([&] {
      Context c;
      PointAt(c);
      for (int i = 0; i < 8; ++i) {
        std::string code;
        if (!ResolveSoilPattern(c.Process.Files, c.Process.Patterns, nullptr,
                                "R" + std::to_string(round) + "-" + std::to_string(i), code, 0,
                                Grid())) {
          return false;
        }
      }
      return true;
    });
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(Consistent()) << "round " << round;
  }
}

TEST_F(CrashTest, ConcurrentRegistrationsLoseNothing) {
  SetUpFolder();
  // Three processes with overlapping descriptions: C0 to C11, C6 to C17, C12 to C23.
  std::vector<pid_t> children;
  for (int p = 0; p < 3; ++p) {
    children.push_back(Spawn([&, p] {
      Context c;
      PointAt(c);
      std::map<std::string, std::string> seen;
      for (int i = 6 * p; i < 6 * p + 12; ++i) {
        std::string code;
        const std::string name = "C" + std::to_string(i);
        if (!ResolveSoilPattern(c.Process.Files, c.Process.Patterns, nullptr, name, code, 0,
                                Grid()))
          return false;
        // Looked up again, the description keeps its code.
        std::string again;
        if (!ResolveSoilPattern(c.Process.Files, c.Process.Patterns, nullptr, name, again, 0,
                                Grid()) ||
            again != code)
          return false;
      }
      return true;
    }));
    ASSERT_GT(children.back(), 0);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_TRUE(Consistent());
  std::set<std::string> registered;
  for (const Entry& e : Entries(Get("PAT/XKISHITU.TXT"))) registered.insert(e.name);
  std::set<std::string> in_kishitu;
  for (const Entry& e : Entries(Get("PAT/KISHITU.TXT"))) in_kishitu.insert(e.name);
  for (int i = 0; i < 24; ++i) {
    EXPECT_TRUE(registered.count("C" + std::to_string(i))) << i;
    EXPECT_TRUE(in_kishitu.count("C" + std::to_string(i))) << i;
  }
  EXPECT_EQ(registered.size(), 24u + 2u);
  EXPECT_EQ(ParseControlRecords(Get("PAT/KSPCNTL.DAT")).size(), 3u + 24u);
}

}  // namespace
}  // namespace ver4
