// The pattern-folder session: registrations made in memory in the order of the
// lookups, one commit of every changed table (also where a table links
// elsewhere), a commit failing or dying at each of its changes of the disk, the
// recovery of what it leaves, the wait for the lock, and the session's tables
// as one value: checkpoint, roll-back, restore, swap, keep and resume.
#include "tables/pattern_session.h"

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/cp932.h"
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

  // The pattern-folder session that the runs of the test through c work in.
  PatternSession& SessionOf(const Context& c) { return sessions_[&c]; }
  std::map<const Context*, PatternSession> sessions_;

  // The codes of kLookups, looked up through c (in its session, when active).
  std::vector<std::string> LookUpAll(Context& c) {
    std::vector<std::string> codes;
    for (const Lookup& l : kLookups) {
      OldPatternGrid grid{};
      grid[2][0] = grid[2][1] = static_cast<int16_t>(l.base_soil);
      std::string code = "none";
      EXPECT_TRUE(ResolveSoilPattern(c.Process.Files, c.Process.Patterns, &SessionOf(c),
                                     l.description, code, l.alternation, grid))
          << l.description;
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
    run.Process.Files.Fs = &fs;
    ASSERT_TRUE(BeginPatternSession(run.Process.Files, run.Process.Patterns, SessionOf(run)));
    EXPECT_FALSE(LockIsFree());
    EXPECT_EQ(LookUpAll(run), codes_one_by_one);
    EXPECT_EQ(Folder(), before);  // nothing reaches the folder before the commit
    fs.Reset();
    ASSERT_TRUE(SessionOf(run).Commit(run.Process.Files));
    EXPECT_EQ(Folder(), one_by_one);
    EXPECT_TRUE(LockIsFree());
    EXPECT_FALSE(SessionOf(run).Active());
    // Four tables and the marker, written and then made durable by one sync
    // of their file system (no file synced by itself), each renamed once; the
    // folder synced after the marker and after the renames (and the folder of
    // the linked file after those).
    EXPECT_EQ(fs.Count(FsOp::kSync), 0u);
    EXPECT_EQ(fs.Count(FsOp::kRename), 5u);
    EXPECT_EQ(fs.Count(FsOp::kSyncFolder), linked ? 4u : 3u);
  }
}

TEST_F(PatternSessionTest, DiscardedOrFailedLookupsChangeNothing) {
  SetUpFolder(false);
  const Tree before = Folder();
  ASSERT_TRUE(BeginPatternSession(ctx_.Process.Files, ctx_.Process.Patterns, SessionOf(ctx_)));
  LookUpAll(ctx_);
  SessionOf(ctx_).Discard();
  EXPECT_EQ(Folder(), before);
  EXPECT_TRUE(LockIsFree());

  // A damaged control file fails the registration of NEW1 after X was found.
  Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 2, 12}, {3, 3, 1000}, {4, 500, 4001}}));
  const Tree damaged = Folder();
  ASSERT_TRUE(BeginPatternSession(ctx_.Process.Files, ctx_.Process.Patterns, SessionOf(ctx_)));
  std::string code;
  EXPECT_TRUE(ResolveSoilPattern(ctx_.Process.Files, ctx_.Process.Patterns, &SessionOf(ctx_), "X",
                                 code, 0, OldPatternGrid{}));
  EXPECT_FALSE(ResolveSoilPattern(ctx_.Process.Files, ctx_.Process.Patterns, &SessionOf(ctx_),
                                  "NEW1", code, 0, OldPatternGrid{}));
  SessionOf(ctx_).Discard();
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
    undisturbed.Process.Files.Fs = &counting;
    ASSERT_TRUE(BeginPatternSession(undisturbed.Process.Files, undisturbed.Process.Patterns,
                                    SessionOf(undisturbed)));
    const std::vector<std::string> codes = LookUpAll(undisturbed);
    counting.Reset();
    ASSERT_TRUE(SessionOf(undisturbed).Commit(undisturbed.Process.Files));
    const uint64_t changes = counting.MutatingCalls();
    const Tree after = Folder();

    int as_before = 0, committed = 0;
    for (uint64_t k = 1; k <= changes; ++k) {
      SCOPED_TRACE("change " + std::to_string(k));
      SetUpFolder(c.linked);
      FaultyHostFs fs;
      Context run;
      PointAt(run);
      run.Process.Files.Fs = &fs;
      ASSERT_TRUE(BeginPatternSession(run.Process.Files, run.Process.Patterns, SessionOf(run)));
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
      const Status st = SessionOf(run).Commit(run.Process.Files);
      {
        Context next;
        PointAt(next);
        FolderLock lock;
        ASSERT_TRUE(
            LockPatternFolder(next.Process.Files, next.Process.Patterns.PatternFolder, lock));
      }
      const Tree now = Folder();
      ASSERT_TRUE(now == before || now == after);
      if (st) {
        EXPECT_EQ(now, after);
      }
      ++(now == before ? as_before : committed);

      Context again;
      PointAt(again);
      ASSERT_TRUE(
          BeginPatternSession(again.Process.Files, again.Process.Patterns, SessionOf(again)));
      EXPECT_EQ(LookUpAll(again), codes);
      ASSERT_TRUE(SessionOf(again).Commit(again.Process.Files));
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
  ASSERT_TRUE(LockPatternFolder(ctx_.Process.Files, ctx_.Process.Patterns.PatternFolder, lock));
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
    if (!LockPatternFolder(other.Process.Files, other.Process.Patterns.PatternFolder, lock))
      ::_exit(1);
    if (::write(held[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  ASSERT_GT(holder, 0);
  char byte = 0;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);

  // A waiter that ends the wait: told once, after about a second, of the holder.
  std::vector<LockWait> waits;
  Status st = BeginPatternSession(ctx_.Process.Files, ctx_.Process.Patterns, SessionOf(ctx_),
                                  [&](const LockWait& wait) {
                                    waits.push_back(wait);
                                    return false;
                                  });
  EXPECT_FALSE(st);
  EXPECT_FALSE(SessionOf(ctx_).Active());
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_GE(waits[0].waited_ms, 1000);
  EXPECT_EQ(waits[0].holder, holder);

  // A waiter that goes on waiting has the lock once the holder lets it go.
  waits.clear();
  st = BeginPatternSession(ctx_.Process.Files, ctx_.Process.Patterns, SessionOf(ctx_),
                           [&](const LockWait& wait) {
                             if (waits.empty() && ::write(release[1], &byte, 1) != 1) return false;
                             waits.push_back(wait);
                             return true;
                           });
  EXPECT_TRUE(st);
  EXPECT_TRUE(SessionOf(ctx_).Active());
  EXPECT_FALSE(waits.empty());
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  SessionOf(ctx_).Discard();
  for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

// The changes a run makes to a session's tables, each part on its own and
// all together: what a checkpoint saved must bring back every part.
struct TableChangeCase {
  const char* what;
  std::function<void(PatternSession&, FileServices&)> apply;
};

void ChangeKishitu(PatternSession& s, FileServices&) {
  s.ChangeSoilTable(SoilTableId::kKishitu, "0001,A,,,,0012\r\n0003,NEW1,,,,1001\r\n");
}
void ChangeXKishitu(PatternSession& s, FileServices&) {
  s.ChangeSoilTable(SoilTableId::kXKishitu, "1000,X,    ,    ,    ,1000\r\n");
}
void ChangeKsRecords(PatternSession& s, FileServices& fs) {
  std::vector<ControlRecord>* control = nullptr;
  std::vector<DataRecord>* data = nullptr;
  ASSERT_TRUE(s.KsControl(fs, control));
  ASSERT_TRUE(s.KsData(fs, data));
  control->push_back(NewControlRecord(6, 6, 1001));
  data->push_back(D(7, 7, 7, 7, 0));
  s.KsChanged();
}
void ChangeL1Again(PatternSession& s, FileServices&) {
  s.ChangeCodeTable("l1.TXT", "L1 as the later run left it\r\n");
}
void ChangeL2(PatternSession& s, FileServices&) {
  s.ChangeCodeTable("L2.txt", "L2 with a name added\r\n");
}
void ChangeL13(PatternSession& s, FileServices&) {
  s.ChangeCodeTable("L13.txt", "L13 made by the later run\r\n");
}

const std::vector<TableChangeCase> kTableChanges = {
    {"KISHITU.TXT, read before", ChangeKishitu},
    {"XKISHITU.TXT, first met after", ChangeXKishitu},
    {"KSPCNTL.DAT read before, KSPAT.DAT first met after", ChangeKsRecords},
    {"a code table changed before", ChangeL1Again},
    {"a code table read before", ChangeL2},
    {"a code table first met after", ChangeL13},
    {"every part",
     [](PatternSession& s, FileServices& fs) {
       for (auto* change :
            {ChangeKishitu, ChangeXKishitu, ChangeKsRecords, ChangeL1Again, ChangeL2, ChangeL13}) {
         change(s, fs);
       }
     }},
};

class SessionTablesTest : public PatternSessionTest {
 protected:
  // The folder of SetUpFolder with two title code tables, and a session over
  // it as an earlier run of a group leaves it: KISHITU.TXT, KSPCNTL.DAT and
  // L2.txt read, L1.txt changed (not yet committed).
  void SetUp() override {
    SetUpFolder(false);
    Put("PAT/L1.txt", "L1 on disk\r\n");
    Put("PAT/L2.txt", "L2 on disk\r\n");
    before_ = Folder();
    committed_ = before_;
    committed_["PAT/L1.txt"] = "L1 as the earlier run left it\r\n";
    ASSERT_TRUE(session_.Begin(ctx_.Process.Files, ctx_.Process.Patterns.PatternFolder, {}));
    const TextTable* soils = nullptr;
    std::vector<ControlRecord>* control = nullptr;
    const CodeTableFile* l2 = nullptr;
    ASSERT_TRUE(session_.SoilTable(ctx_.Process.Files, SoilTableId::kKishitu, soils));
    ASSERT_TRUE(session_.KsControl(ctx_.Process.Files, control));
    ASSERT_TRUE(session_.CodeTable(ctx_.Process.Files, "L2.txt", l2));
    session_.ChangeCodeTable("L1.txt", committed_["PAT/L1.txt"]);
    earlier_ = session_.Held();
  }

  // The session holds the tables of the earlier run, and its commit gives
  // the folder that run alone would have left.
  void ExpectEarlierRunOnly(PatternSession& s) {
    EXPECT_TRUE(s.Held() == earlier_);
    EXPECT_TRUE(s.Changed());
    EXPECT_EQ(s.ChangedCodeTable("L13.txt"), nullptr);
    EXPECT_EQ(s.ChangedCodeTable("L2.txt"), nullptr);
    ASSERT_NE(s.ChangedCodeTable("L1.txt"), nullptr);
    EXPECT_EQ(*s.ChangedCodeTable("L1.txt"), committed_["PAT/L1.txt"]);
    EXPECT_EQ(Folder(), before_);
    Status st = Status::Ok();
    EXPECT_NO_THROW(st = s.Commit(ctx_.Process.Files));
    EXPECT_TRUE(st);
    EXPECT_EQ(Folder(), committed_);
    EXPECT_TRUE(LockIsFree());
  }

  PatternSession session_;
  Tree before_, committed_;
  PatternSession::Tables earlier_;
};

TEST_F(SessionTablesTest, RollbackPutsBackEveryPartAsAtTheCheckpoint) {
  for (const TableChangeCase& c : kTableChanges) {
    SCOPED_TRACE(c.what);
    SetUp();
    session_.Checkpoint();
    c.apply(session_, ctx_.Process.Files);
    EXPECT_FALSE(session_.Held() == earlier_);
    session_.Rollback();
    ExpectEarlierRunOnly(session_);
  }
}

TEST_F(SessionTablesTest, ACheckpointWithoutAChangeSavesNothingAndRollsBackNothing) {
  session_.Checkpoint();
  const CodeTableFile* l3 = nullptr;
  ASSERT_TRUE(session_.CodeTable(ctx_.Process.Files, "L3.txt", l3));  // a read is no change
  const PatternSession::Tables read = session_.Held();
  EXPECT_FALSE(session_.TakeCheckpoint());
  session_.Rollback();
  EXPECT_TRUE(session_.Held() == read);
  // A roll-back without a checkpoint, after a change, keeps the change.
  ChangeL13(session_, ctx_.Process.Files);
  const PatternSession::Tables changed = session_.Held();
  session_.Rollback();
  EXPECT_TRUE(session_.Held() == changed);
}

TEST_F(SessionTablesTest, TakeCheckpointHandsOverTheTablesAndRestorePutsBackEveryPart) {
  for (const TableChangeCase& c : kTableChanges) {
    SCOPED_TRACE(c.what);
    SetUp();
    session_.Checkpoint();
    c.apply(session_, ctx_.Process.Files);
    const PatternSession::Tables changed = session_.Held();
    std::optional<PatternSession::Tables> saved = session_.TakeCheckpoint();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(*saved == earlier_);
    EXPECT_TRUE(session_.Held() == changed);
    // The checkpoint has ended: the next run's change is not saved, and a
    // roll-back takes nothing back.
    session_.ChangeCodeTable("L14.txt", "L14 made by the next run\r\n");
    const PatternSession::Tables next = session_.Held();
    EXPECT_FALSE(session_.TakeCheckpoint());
    session_.Rollback();
    EXPECT_TRUE(session_.Held() == next);
    session_.Restore(std::move(*saved));
    ExpectEarlierRunOnly(session_);
  }
}

// Between two groups of a batch: the commit keeps every table as committed
// (nothing changed, no checkpoint) and lets the lock go; the resumed session
// keeps each table the disk still holds as it was, and a discard drops all.
TEST_F(SessionTablesTest, CommitAndKeepThenResumeKeepTheTablesTheDiskStillHolds) {
  ChangeKsRecords(session_, ctx_.Process.Files);
  ChangeKishitu(session_, ctx_.Process.Files);
  ChangeL13(session_, ctx_.Process.Files);
  PatternSession::Tables kept = session_.Held();
  kept.kishitu.changed = false;
  kept.ks_changed = false;
  for (auto& [key, table] : kept.code_tables) table.changed = false;
  kept.code_tables_changed.clear();
  session_.Checkpoint();

  ASSERT_TRUE(session_.CommitAndKeep(ctx_.Process.Files));
  EXPECT_TRUE(session_.Kept());
  EXPECT_FALSE(session_.Active());
  EXPECT_TRUE(LockIsFree());
  EXPECT_FALSE(session_.Changed());
  EXPECT_TRUE(session_.Held() == kept);
  EXPECT_EQ(Get("PAT/L13.txt"), "L13 made by the later run\r\n");

  // Another process changes L2.txt meanwhile.
  Put("PAT/L2.txt", "L2 changed by another process\r\n");
  ASSERT_TRUE(session_.Resume(ctx_.Process.Files, {}));
  EXPECT_TRUE(session_.Active());
  EXPECT_FALSE(LockIsFree());
  ASSERT_EQ(kept.code_tables.erase(FoldAsciiCase("L2.txt")), 1u);
  EXPECT_TRUE(session_.Held() == kept);
  // The checkpoint ended with the commit.
  ChangeL1Again(session_, ctx_.Process.Files);
  EXPECT_FALSE(session_.TakeCheckpoint());

  session_.Discard();
  EXPECT_FALSE(session_.Active());
  EXPECT_FALSE(session_.Kept());
  EXPECT_TRUE(session_.Held() == PatternSession::Tables{});
  EXPECT_TRUE(LockIsFree());
}

// Registrations made in place, one after the other in one session, give the
// bytes (and the rows) that rewriting the whole table for each gives: from
// tables that a registration first rewrites (bare line feeds, an end-of-file
// byte, blank lines at the end), with a code of 4000 or more reached, with a
// line below 4000 after the first of 4000 or more, and with a description that
// holds a line end.
TEST_F(PatternSessionTest, RegistrationsInPlaceGiveTheBytesOfWholeRewrites) {
  const std::vector<std::string> tables = {
      "",
      "1000,X,    ,    ,    ,1000\r\n4000,Y,    ,    ,    ,4001\r\n",
      "1000,X\n1001,Z\r\n\r\n4000,Y\n  \r\n\x1A",
      "3997,A\r\n4000,B\r\n",
      "1500,A\r\n4100,C\r\n1300,E\r\n",
      "1000,A\r\n4000,B",
  };
  const std::vector<std::string> descriptions = {"NEW1", "NEW2", "NEW\r\n3", "NEW4", "NEW5"};
  for (const std::string& xkishitu : tables) {
    SetUpFolder(false);
    Put("PAT/XKISHITU.TXT", xkishitu);
    PatternSession session;
    ASSERT_TRUE(session.Begin(ctx_.Process.Files, ctx_.Process.Patterns.PatternFolder, {}));
    const TextTable* table = nullptr;
    ASSERT_TRUE(session.SoilTable(ctx_.Process.Files, SoilTableId::kXKishitu, table));
    std::string expected = xkishitu;
    int16_t pattern = 1001;
    for (const std::string& description : descriptions) {
      const Registration reg = ComposeRegistration(expected, description, pattern);
      expected = reg.xkishitu;
      std::string code, record;
      session.RegisterInXKishitu(description, pattern++, code, record);
      EXPECT_EQ(code, reg.code) << xkishitu << " / " << description;
      EXPECT_EQ(record, reg.record) << xkishitu << " / " << description;
      ASSERT_EQ(table->bytes, expected) << xkishitu << " / " << description;
      TextTable fresh;
      fresh.Parse(table->path, true, expected);
      EXPECT_EQ(table->rows, fresh.rows) << xkishitu << " / " << description;
      EXPECT_EQ(table->first_row_of_name, fresh.first_row_of_name) << xkishitu;
    }
    // And the soil table appended to in place, as WithLineAppended gives it.
    const TextTable* soils = nullptr;
    ASSERT_TRUE(session.SoilTable(ctx_.Process.Files, SoilTableId::kKishitu, soils));
    std::string kishitu = soils->bytes;
    for (const char* line : {"0003,C,,,,3", "0004,D,,,,4"}) {
      session.AppendSoilLine(SoilTableId::kKishitu, line);
      kishitu = WithLineAppended(kishitu, line);
      EXPECT_EQ(soils->bytes, kishitu);
    }
    ASSERT_TRUE(session.Commit(ctx_.Process.Files));
    EXPECT_EQ(Get("PAT/XKISHITU.TXT"), expected);
    EXPECT_EQ(Get("PAT/KISHITU.TXT"), kishitu);
  }
}

}  // namespace
}  // namespace ver4
