// The pattern-folder session: registrations made in memory in the order of the
// lookups, one commit of every changed table (also where a table links
// elsewhere), a commit failing or dying at each of its changes of the disk, the
// recovery of what it leaves, and the wait for the lock.
#include "tables/pattern_session.h"

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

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
using testing::OldControl;
using testing::OldData;
using Tree = std::map<std::string, std::string>;

struct Lookup {
  std::string description;
  int16_t alternation;
  int base_soil;  // old pattern number of the base soil (of both soils)
};

// Found in KISHITU.TXT, found in XKISHITU.TXT only (below and above 4000),
// registered (single and alternation), and a registered one met again.
const std::vector<Lookup> kLookups = {
    {"A", 0, 3},    {"X", 0, 3}, {"NEW1", 0, 3}, {"NEW2", 1, 3},
    {"NEW1", 0, 3}, {"Y", 0, 3}, {"NEW3", 0, 4}, {"X", 0, 3},
};

class PatternSessionTest : public testing::BoreholeFixture {
 protected:
  // The tables of C:\PAT\; with linked, KISHITU.TXT is a symbolic link to a
  // file of another folder.
  void SetUpFolder(bool linked) {
    std::filesystem::remove_all(Path("PAT"));
    std::filesystem::remove_all(Path("SHARED"));
    MakeFolder("PAT");
    MakeFolder("SHARED");
    const std::string kishitu = "0001,A,,,,0012\r\n0002,B,,,,1000\r\n";
    if (linked) {
      Put("SHARED/soils.txt", kishitu);
      std::filesystem::create_symlink("../SHARED/soils.txt", Path("PAT/KISHITU.TXT"));
    } else {
      Put("PAT/KISHITU.TXT", kishitu);
    }
    Put("PAT/XKISHITU.TXT", "1000,X,    ,    ,    ,1000\r\n4000,Y,    ,    ,    ,4001\r\n");
    Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 2, 12}, {3, 3, 1000}, {4, 5, 4001}}));
    Put("PAT/KSPAT.DAT", EncodeDataRecords({D(0, 0, 0, 1, 1), D(1, 1, 1, 1, 0), D(0, 0, 0, 0, 1),
                                            D(0, 0, 0, 1, 1), D(4, 4, 4, 4, 0)}));
    Put("OLDPAT/KSPCNTL.DAT", OldControl("1", "3") + OldControl("4", "4"));
    Put("OLDPAT/KSPAT.DAT", OldData("0", "0", "0", "2", "1") + OldData("1", "2", "3", "4", "0") +
                                OldData("5", "6", "7", "8", "0") +
                                OldData("0", "0", "0", "1", "1") +
                                OldData("9", "9", "9", "9", "0"));
  }

  // Every entry of the pattern-data folder and of the other folder, the lock
  // file aside: file bytes, or "@" and the target of a link.
  Tree Folder() const {
    Tree tree;
    for (const char* sub : {"PAT", "SHARED"}) {
      for (const auto& e : std::filesystem::directory_iterator(Path(sub))) {
        const std::string name = std::string(sub) + "/" + e.path().filename().string();
        if (e.path().filename() == "PATTERN.LCK") continue;
        tree[name] =
            e.is_symlink() ? "@" + std::filesystem::read_symlink(e.path()).string() : Get(name);
      }
    }
    return tree;
  }

  // The codes of kLookups, looked up through c.
  std::vector<std::string> LookUpAll(Context& c) {
    std::vector<std::string> codes;
    for (const Lookup& l : kLookups) {
      OldPatternGrid grid{};
      grid[2][0] = grid[2][1] = static_cast<int16_t>(l.base_soil);
      std::string code = "none";
      EXPECT_TRUE(ResolveSoilPattern(c, l.description, code, l.alternation, grid)) << l.description;
      codes.push_back(code);
    }
    return codes;
  }

  // Whether another process could take the lock of C:\PAT\ now.
  bool LockIsFree() const {
    const int fd = ::open(Path("PAT/PATTERN.LCK").c_str(), O_RDWR | O_CREAT, 0666);
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
  }
};

TEST_F(PatternSessionTest, InMemoryUntilOneCommitThatGivesTheBytesOfLookupsOneByOne) {
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "KISHITU.TXT linked elsewhere" : "plain tables");
    SetUpFolder(linked);
    const Tree before = Folder();
    const std::vector<std::string> codes_one_by_one = LookUpAll(ctx_);
    const Tree one_by_one = Folder();
    EXPECT_EQ(codes_one_by_one, (std::vector<std::string>{"0001", "1000", "1001", "1002", "1001",
                                                          "4000", "1003", "1000"}));
    EXPECT_EQ(one_by_one.at("PAT/KISHITU.TXT").front(), linked ? '@' : '0');

    SetUpFolder(linked);
    Context run;
    PointAt(run);
    FaultyHostFs fs;
    run.Fs = &fs;
    ASSERT_TRUE(BeginPatternSession(run));
    EXPECT_FALSE(LockIsFree());
    EXPECT_EQ(LookUpAll(run), codes_one_by_one);
    EXPECT_EQ(Folder(), before);  // nothing reaches the folder before the commit
    fs.Reset();
    ASSERT_TRUE(CommitPatternSession(run));
    EXPECT_EQ(Folder(), one_by_one);
    EXPECT_TRUE(LockIsFree());
    EXPECT_FALSE(run.Session.Active());
    // Four tables and the marker, each synced and renamed once; the folder
    // synced after the marker and after the renames (and the folder of the
    // linked file after those).
    EXPECT_EQ(fs.Count(FsOp::kSync), 5u);
    EXPECT_EQ(fs.Count(FsOp::kRename), 5u);
    EXPECT_EQ(fs.Count(FsOp::kSyncFolder), linked ? 3u : 2u);
  }
}

TEST_F(PatternSessionTest, DiscardedOrFailedLookupsChangeNothing) {
  SetUpFolder(false);
  const Tree before = Folder();
  ASSERT_TRUE(BeginPatternSession(ctx_));
  LookUpAll(ctx_);
  DiscardPatternSession(ctx_);
  EXPECT_EQ(Folder(), before);
  EXPECT_TRUE(LockIsFree());

  // A damaged control file fails the registration of NEW1 after X was found.
  Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 2, 12}, {3, 3, 1000}, {4, 500, 4001}}));
  const Tree damaged = Folder();
  ASSERT_TRUE(BeginPatternSession(ctx_));
  std::string code;
  EXPECT_TRUE(ResolveSoilPattern(ctx_, "X", code, 0, OldPatternGrid{}));
  EXPECT_FALSE(ResolveSoilPattern(ctx_, "NEW1", code, 0, OldPatternGrid{}));
  DiscardPatternSession(ctx_);
  EXPECT_EQ(Folder(), damaged);
}

// A commit that dies at its kth change of the disk (that change and every
// later one fail), or whose kth change alone fails: after the next holder of
// the lock has recovered, the folder is as it was or fully committed, and the
// same lookups made again give the bytes of an undisturbed commit.
TEST_F(PatternSessionTest, CommitFailingAtEveryChange) {
  struct Case {
    const char* what;
    bool linked;
    bool dies;
  };
  for (const Case& c : {Case{"dies", false, true}, Case{"one failure", false, false},
                        Case{"dies, linked table", true, true}}) {
    SCOPED_TRACE(c.what);
    SetUpFolder(c.linked);
    const Tree before = Folder();
    FaultyHostFs counting;
    Context undisturbed;
    PointAt(undisturbed);
    undisturbed.Fs = &counting;
    ASSERT_TRUE(BeginPatternSession(undisturbed));
    const std::vector<std::string> codes = LookUpAll(undisturbed);
    counting.Reset();
    ASSERT_TRUE(CommitPatternSession(undisturbed));
    const uint64_t changes = counting.MutatingCalls();
    const Tree after = Folder();

    int as_before = 0, committed = 0;
    for (uint64_t k = 1; k <= changes; ++k) {
      SCOPED_TRACE("change " + std::to_string(k));
      SetUpFolder(c.linked);
      FaultyHostFs fs;
      Context run;
      PointAt(run);
      run.Fs = &fs;
      ASSERT_TRUE(BeginPatternSession(run));
      LookUpAll(run);
      uint64_t seen = 0;
      fs.SetHook([&](const FsCall& call) {
        if (!testing::IsMutating(call.op, call.flags)) return 0;
        ++seen;
        return (c.dies ? seen >= k : seen == k) ? -EIO : 0;
      });
      // Once its tables are all renamed the commit is rolled forward: it
      // reports success even when the disk fails from there on (the removal
      // of its marker then left to the next holder of the lock).
      const Status st = CommitPatternSession(run);
      {
        Context next;
        PointAt(next);
        FolderLock lock;
        ASSERT_TRUE(LockPatternFolder(next, next.PatternFolder, lock));
      }
      const Tree now = Folder();
      ASSERT_TRUE(now == before || now == after);
      if (st) {
        EXPECT_EQ(now, after);
      }
      ++(now == before ? as_before : committed);

      Context again;
      PointAt(again);
      ASSERT_TRUE(BeginPatternSession(again));
      EXPECT_EQ(LookUpAll(again), codes);
      ASSERT_TRUE(CommitPatternSession(again));
      EXPECT_EQ(Folder(), after);
    }
    EXPECT_GT(as_before, 0);
    EXPECT_GT(committed, 0);
  }
}

TEST_F(PatternSessionTest, RecoveryRemovesTheTemporaryFilesOfEveryTable) {
  SetUpFolder(true);
  const Tree clean = Folder();
  // Left by commits killed before their marker, of every table the session
  // changes (in any letter case), beside the file that a link points at too.
  for (const char* name :
       {".KSPCNTL.DAT.12.tmp", ".KSPAT.DAT.12.tmp", ".XKISHITU.TXT.3.tmp", ".L1.txt.4.tmp",
        ".l2.TXT.55.tmp", ".L3.txt.6.tmp", ".PATTERN.CMT.7.tmp"}) {
    Put(std::string("PAT/") + name, "torn");
  }
  Put("SHARED/.soils.txt.8.tmp", "torn");
  // Not ours: other names, and names without a process id.
  const std::vector<std::string> others = {"PAT/.notes.1.tmp", "PAT/.L1.txt.tmp",
                                           "PAT/.L4.txt.9.tmp", "SHARED/.other.txt.8.tmp"};
  for (const std::string& name : others) Put(name, "keep");
  FolderLock lock;
  ASSERT_TRUE(LockPatternFolder(ctx_, ctx_.PatternFolder, lock));
  Tree expected = clean;
  for (const std::string& name : others) expected[name] = "keep";
  EXPECT_EQ(Folder(), expected);
}

TEST_F(PatternSessionTest, AWaitForTheLockIsToldWhoHoldsIt) {
  SetUpFolder(false);
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::alarm(30);
    Context other;
    PointAt(other);
    FolderLock lock;
    char byte = 1;
    if (!LockPatternFolder(other, other.PatternFolder, lock)) ::_exit(1);
    if (::write(held[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  ASSERT_GT(holder, 0);
  char byte = 0;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);

  // A waiter that ends the wait: told once, after about a second, of the holder.
  std::vector<LockWait> waits;
  Status st = BeginPatternSession(ctx_, [&](const LockWait& wait) {
    waits.push_back(wait);
    return false;
  });
  EXPECT_FALSE(st);
  EXPECT_FALSE(ctx_.Session.Active());
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_GE(waits[0].waited_ms, 1000);
  EXPECT_EQ(waits[0].holder, holder);

  // A waiter that goes on waiting has the lock once the holder lets it go.
  waits.clear();
  st = BeginPatternSession(ctx_, [&](const LockWait& wait) {
    if (waits.empty() && ::write(release[1], &byte, 1) != 1) return false;
    waits.push_back(wait);
    return true;
  });
  EXPECT_TRUE(st);
  EXPECT_TRUE(ctx_.Session.Active());
  EXPECT_FALSE(waits.empty());
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DiscardPatternSession(ctx_);
  for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
}  // namespace ver4
