// The pattern-data folder shared by a team: recovery applies only a commit
// marker whose form proves it this program's own, removes only temporary
// files of the user or the folder's owner; the lock file is never followed
// through a link, is created usable by the folder's group, is locked read-only
// where it cannot be written, and is seen by other programs' POSIX locks; a
// rewritten table keeps its mode, group and owner. The cases that need files
// of other users run as the super-user and are skipped otherwise.
#include "tables/pattern_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>

#include "platform/texts.h"
#include "support/as_user.h"
#include "support/borehole_fixture.h"
#include "support/faulty_host_fs.h"
#include "support/todays_seal.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsCall;
using testing::FsOp;
using testing::kTeamGroup;
using testing::Outsider;
using testing::Tree;

constexpr const char* kKishitu = "0001,A,,,,0012\r\n";
constexpr const char* kXKishitu = "1000,X,    ,    ,    ,1000\r\n";

// The fields of a commit marker of the earlier form, each ended by a NUL.
std::string Fields(std::initializer_list<std::string_view> fields) {
  std::string bytes;
  for (std::string_view f : fields) {
    bytes += f;
    bytes += '\0';
  }
  return bytes;
}

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return st;
}

class PatternFolderTest : public testing::BoreholeFixture {
 public:  // the cases below plant through it
  void SetUp() override {
    if (!testing::CanActAsOtherUsers()) {
      GTEST_SKIP() << "files of other users and members of a team need the super-user";
    }
    Put("PAT/KISHITU.TXT", kKishitu);
    Put("PAT/XKISHITU.TXT", kXKishitu);
    Put("ELSEWHERE/precious.txt", "an outsider's file\r\n");
    ChownTo("ELSEWHERE/precious.txt", Outsider().uid);
  }

  void ChownTo(std::string_view rel, uid_t uid, gid_t gid = 0) const {
    ASSERT_EQ(::lchown(Path(rel).c_str(), uid, gid), 0) << rel;
  }

  // A commit of both tables stopped after the first rename (the second table's
  // rename failing, and failing again when tried once more: its temporary
  // file left beside it, the marker in place): its host path of the
  // temporary file left.
  std::string CommitStoppedHalfWay() {
    FaultyHostFs fs;
    fs.SetHook(
        [](const FsCall& call) { return call.op == FsOp::kRename && call.index >= 3 ? -EIO : 0; });
    Context run;
    PointAt(run);
    run.Process.Files.Fs = &fs;
    EXPECT_FALSE(
        CommitPatternFiles(run.Process.Files, "C:\\PAT\\",
                           {{"KISHITU.TXT", "0001,NEW,,,,0012\r\n"}, {"XKISHITU.TXT", "1,N\r\n"}}));
    EXPECT_TRUE(Exists("PAT/PATTERN.CMT"));
    for (const std::string& name : Names("PAT")) {
      if (name.starts_with(".XKISHITU.TXT.")) return name;
    }
    ADD_FAILURE() << "no temporary file left";
    return {};
  }

  Status Recover() {
    Context next;
    PointAt(next);
    return RecoverPatternFolder(next.Process.Files, "C:\\PAT\\");
  }
};

// Markers and temporary files that recovery cannot prove its own: neither the
// check nor the recovery applies or removes anything, anywhere, and both say
// which entry and what is wrong with it.
TEST_F(PatternFolderTest, MarkersNotProvenOursAreNeitherAppliedNorRemoved) {
  struct Case {
    const char* what;
    std::function<void(PatternFolderTest&)> plant;
    std::u8string_view why;
    std::string named;
  };
  auto old_form = [](PatternFolderTest& t, const std::string& pairs) {
    t.Put("PAT/PATTERN.CMT", pairs);
  };
  const Case cases[] = {
      {"the marker a link to a marker elsewhere",
       [&](PatternFolderTest& t) {
         t.Put("PAT/.KISHITU.TXT.5.tmp", "new\r\n");
         t.Put("ELSEWHERE/PATTERN.CMT", Fields({"KISHITU.TXT", ".KISHITU.TXT.5.tmp"}));
         std::filesystem::create_symlink(t.Path("ELSEWHERE/PATTERN.CMT"),
                                         t.Path("PAT/PATTERN.CMT"));
       },
       texts::kNotAPlainFile, "PATTERN.CMT"},
      {"the marker of an outsider",
       [&](PatternFolderTest& t) {
         t.Put("PAT/.KISHITU.TXT.5.tmp", "new\r\n");
         old_form(t, Fields({"KISHITU.TXT", ".KISHITU.TXT.5.tmp"}));
         t.ChownTo("PAT/PATTERN.CMT", Outsider().uid);
       },
       texts::kNotOwnedByUser, "PATTERN.CMT"},
      {"a temporary file of an outsider",
       [&](PatternFolderTest& t) {
         t.Put("PAT/.KISHITU.TXT.5.tmp", "new\r\n");
         t.ChownTo("PAT/.KISHITU.TXT.5.tmp", Outsider().uid);
         old_form(t, Fields({"KISHITU.TXT", ".KISHITU.TXT.5.tmp"}));
       },
       texts::kNotOwnedByUser, ".KISHITU.TXT.5.tmp"},
      {"a temporary file that is a link to a file elsewhere",
       [&](PatternFolderTest& t) {
         std::filesystem::create_symlink(t.Path("ELSEWHERE/precious.txt"),
                                         t.Path("PAT/.KISHITU.TXT.5.tmp"));
         old_form(t, Fields({"KISHITU.TXT", ".KISHITU.TXT.5.tmp"}));
       },
       texts::kNotAPlainFile, ".KISHITU.TXT.5.tmp"},
      {"a table named twice",
       [&](PatternFolderTest& t) {
         t.Put("PAT/.KISHITU.TXT.5.tmp", "new\r\n");
         old_form(
             t, Fields({"KISHITU.TXT", ".KISHITU.TXT.5.tmp", "kishitu.txt", ".KISHITU.TXT.5.tmp"}));
       },
       texts::kMarkerNamesForeign, "kishitu.txt"},
      {"temporary files of two processes",
       [&](PatternFolderTest& t) {
         t.Put("PAT/.KISHITU.TXT.5.tmp", "new\r\n");
         t.Put("PAT/.XKISHITU.TXT.6.tmp", "new\r\n");
         old_form(t, Fields({"KISHITU.TXT", ".KISHITU.TXT.5.tmp", "XKISHITU.TXT",
                             ".XKISHITU.TXT.6.tmp"}));
       },
       texts::kMarkerNamesForeign, ".XKISHITU.TXT.6.tmp"},
      {"the temporary file of another table",
       [&](PatternFolderTest& t) {
         t.Put("PAT/.XKISHITU.TXT.5.tmp", "new\r\n");
         old_form(t, Fields({"KISHITU.TXT", ".XKISHITU.TXT.5.tmp"}));
       },
       texts::kMarkerNamesForeign, ".XKISHITU.TXT.5.tmp"},
      {"an odd number of names",
       [&](PatternFolderTest& t) { old_form(t, Fields({"KISHITU.TXT"})); }, texts::kMarkerMalformed,
       "PATTERN.CMT"},
      {"the current form with its checksum wrong",
       [&](PatternFolderTest& t) {
         t.CommitStoppedHalfWay();
         std::string marker = t.Get("PAT/PATTERN.CMT");
         marker[marker.size() - 2] = marker[marker.size() - 2] == '0' ? '1' : '0';
         t.Put("PAT/PATTERN.CMT", marker);
       },
       texts::kMarkerMalformed, "PATTERN.CMT"},
      {"the current form with a temporary file not as marked",
       [&](PatternFolderTest& t) {
         const std::string temp = "PAT/" + t.CommitStoppedHalfWay();
         std::string bytes = t.Get(temp);
         bytes[0] = '2';
         t.Put(temp, bytes);
       },
       texts::kTempNotAsMarked, ".XKISHITU.TXT."},
      {"the commit of the KS files of an outsider",
       [&](PatternFolderTest& t) {
         t.Put("PAT/KSPCNTL.NEW", "x");
         t.Put("PAT/KSPAT.CMT", "");
         t.ChownTo("PAT/KSPAT.CMT", Outsider().uid);
       },
       texts::kNotOwnedByUser, "KSPAT.CMT"},
      {"a marked table linked to an outsider's file",
       [&](PatternFolderTest& t) {
         t.Remove("PAT/KISHITU.TXT");
         std::filesystem::create_symlink(t.Path("ELSEWHERE/precious.txt"),
                                         t.Path("PAT/KISHITU.TXT"));
         t.Put("ELSEWHERE/.precious.txt.5.tmp", "new\r\n");
         old_form(t, Fields({"KISHITU.TXT", ".precious.txt.5.tmp"}));
       },
       texts::kUntrustedLink, "precious.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path("PAT"));
    std::filesystem::remove_all(Path("ELSEWHERE"));
    SetUp();
    c.plant(*this);
    const Tree before = Snapshot("");
    Context check;
    PointAt(check);
    const Status checked = CheckPatternFolderRecovery(check.Process.Files, "C:\\PAT\\");
    const Status recovered = Recover();
    for (const Status* st : {&checked, &recovered}) {
      EXPECT_FALSE(*st);
      EXPECT_NE(st->text.find(Cp932Text(c.why)), std::string::npos) << st->text;
      EXPECT_NE(st->text.find(c.named), std::string::npos) << st->text;
    }
    EXPECT_EQ(Snapshot(""), before);
  }
}

// What this program wrote is completed: a marker of the earlier form whose
// names and owners pass, and one of the current form left half-way.
TEST_F(PatternFolderTest, MarkersOfOurOwnAreCompleted) {
  Put("PAT/.KISHITU.TXT.5.tmp", "earlier form\r\n");
  Put("PAT/PATTERN.CMT", Fields({"KISHITU.TXT", ".KISHITU.TXT.5.tmp"}));
  ASSERT_TRUE(CheckPatternFolderRecovery(ctx_.Process.Files, "C:\\PAT\\"));
  ASSERT_TRUE(Recover());
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "earlier form\r\n");
  EXPECT_EQ(Names("PAT"), (std::vector<std::string>{"KISHITU.TXT", "XKISHITU.TXT"}));

  CommitStoppedHalfWay();
  ASSERT_TRUE(CheckPatternFolderRecovery(ctx_.Process.Files, "C:\\PAT\\"));
  ASSERT_TRUE(Recover());
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), "0001,NEW,,,,0012\r\n");
  EXPECT_EQ(Get("PAT/XKISHITU.TXT"), "1,N\r\n");
  EXPECT_EQ(Names("PAT"), (std::vector<std::string>{"KISHITU.TXT", "XKISHITU.TXT"}));
}

// A marker of the current form as this version and the one before it write
// it (written here from that form, not by the program): a commit killed
// half-way by either is completed, and the marker the program writes is that
// form to the byte.
TEST_F(PatternFolderTest, AMarkerOfTheCurrentFormIsCompleted) {
  const std::string heading("VER4CONV PATTERN COMMIT\0", 24);
  const std::string kishitu = "0001,TODAY,,,,0012\r\n", xkishitu = "1,T\r\n";
  Put("PAT/.XKISHITU.TXT.5.tmp", xkishitu);
  Put("PAT/PATTERN.CMT",
      testing::TodaysSealedFile(
          heading,
          {"2", "5", "2", "KISHITU.TXT", ".KISHITU.TXT.5.tmp", std::to_string(kishitu.size()),
           testing::TodaysChecksum(kishitu), "XKISHITU.TXT", ".XKISHITU.TXT.5.tmp",
           std::to_string(xkishitu.size()), testing::TodaysChecksum(xkishitu)},
          ""));
  Put("PAT/KISHITU.TXT", kishitu);  // renamed into place before the kill
  ASSERT_TRUE(CheckPatternFolderRecovery(ctx_.Process.Files, "C:\\PAT\\"));
  ASSERT_TRUE(Recover());
  EXPECT_EQ(Get("PAT/KISHITU.TXT"), kishitu);
  EXPECT_EQ(Get("PAT/XKISHITU.TXT"), xkishitu);
  EXPECT_EQ(Names("PAT"), (std::vector<std::string>{"KISHITU.TXT", "XKISHITU.TXT"}));

  CommitStoppedHalfWay();
  const std::string written = Get("PAT/PATTERN.CMT");
  std::vector<std::string> fields = testing::TodaysFields(written, heading);
  ASSERT_GE(fields.size(), 4u);
  fields.pop_back();  // the seal, made again below
  EXPECT_EQ(fields[0], "2");
  EXPECT_EQ(fields[2], "2");
  EXPECT_EQ(written, testing::TodaysSealedFile(heading, fields, ""));
}

// Temporary files left by a killed commit: the user's are removed, another
// user's and links stay (and what a link points at is not touched).
TEST_F(PatternFolderTest, OnlyOurTemporaryFilesAreRemoved) {
  Put("PAT/.KISHITU.TXT.11.tmp", "ours");
  Put("PAT/.XKISHITU.TXT.12.tmp", "an outsider's");
  ChownTo("PAT/.XKISHITU.TXT.12.tmp", Outsider().uid);
  std::filesystem::create_symlink(Path("ELSEWHERE/precious.txt"), Path("PAT/.L1.txt.13.tmp"));
  const Tree elsewhere = Snapshot("ELSEWHERE");
  ASSERT_TRUE(Recover());
  EXPECT_EQ(Names("PAT"), (std::vector<std::string>{".L1.txt.13.tmp", ".XKISHITU.TXT.12.tmp",
                                                    "KISHITU.TXT", "XKISHITU.TXT"}));
  EXPECT_EQ(Snapshot("ELSEWHERE"), elsewhere);
}

// A table that is a link: followed where the link and its file belong to the
// user (or the folder's owner), refused, naming it, where either does not.
TEST_F(PatternFolderTest, ATableLinkedToAnotherUsersFileIsNotRewritten) {
  for (bool outsiders : {false, true}) {
    SCOPED_TRACE(outsiders ? "an outsider's file" : "a file of the user");
    Put("ELSEWHERE/soils.txt", kKishitu);
    if (outsiders) ChownTo("ELSEWHERE/soils.txt", Outsider().uid);
    Remove("PAT/KISHITU.TXT");
    std::filesystem::create_symlink(Path("ELSEWHERE/soils.txt"), Path("PAT/KISHITU.TXT"));
    const Status st =
        CommitPatternFiles(ctx_.Process.Files, "C:\\PAT\\", {{"KISHITU.TXT", "0001,NEW\r\n"}});
    EXPECT_EQ(st.ok, !outsiders) << st.text;
    EXPECT_EQ(Get("ELSEWHERE/soils.txt"), outsiders ? kKishitu : "0001,NEW\r\n");
    if (outsiders) {
      EXPECT_NE(st.text.find(Cp932Text(texts::kUntrustedLink) + "C:\\PAT\\KISHITU.TXT"),
                std::string::npos)
          << st.text;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Path("PAT/KISHITU.TXT")));
    EXPECT_EQ(Names("ELSEWHERE"), (std::vector<std::string>{"precious.txt", "soils.txt"}));
    EXPECT_FALSE(Exists("PAT/PATTERN.CMT"));
  }
}

// A rewritten table keeps its owner, group and mode (as the super-user, who
// may give them all).
TEST_F(PatternFolderTest, ARewrittenTableKeepsOwnerGroupAndMode) {
  ChownTo("PAT/KISHITU.TXT", testing::MemberA().uid, kTeamGroup);
  ASSERT_EQ(::chmod(Path("PAT/KISHITU.TXT").c_str(), 0640), 0);
  ASSERT_TRUE(
      CommitPatternFiles(ctx_.Process.Files, "C:\\PAT\\", {{"KISHITU.TXT", "0001,NEW\r\n"}}));
  const struct stat st = StatOf(Path("PAT/KISHITU.TXT"));
  EXPECT_EQ(st.st_uid, testing::MemberA().uid);
  EXPECT_EQ(st.st_gid, kTeamGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A member whose group the table is not of: the commit stops before any table
// is replaced, naming the table, with nothing left beside it.
TEST_F(PatternFolderTest, ATableWhoseGroupCannotBeKeptStopsTheCommit) {
  ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
  ChownTo("PAT", 0, kTeamGroup);
  ASSERT_EQ(::chmod(Path("PAT").c_str(), 0777), 0);
  for (const char* table : {"PAT/KISHITU.TXT", "PAT/XKISHITU.TXT"}) {
    ChownTo(table, 0, table[4] == 'K' ? kTeamGroup : 47199);
    ASSERT_EQ(::chmod(Path(table).c_str(), 0666), 0);
  }
  const Tree before = Snapshot("PAT");
  const int got = testing::RunAs(testing::MemberA(), [&] {
    Context member;
    PointAt(member);
    const Status st =
        CommitPatternFiles(member.Process.Files, "C:\\PAT\\",
                           {{"KISHITU.TXT", "0001,NEW\r\n"}, {"XKISHITU.TXT", "1,N\r\n"}});
    if (st) return 1;
    return st.text.find(Cp932Text(texts::kCannotKeepGroup) + "C:\\PAT\\XKISHITU.TXT") == 0 ? 0 : 2;
  });
  EXPECT_EQ(got, 0);
  EXPECT_EQ(Snapshot("PAT"), before);
}

// The lock file: never written or locked through a link; created with the
// folder's group and its permissions for group and others whatever the umask;
// locked read-only (its process id not written) where it cannot be written.
TEST_F(PatternFolderTest, TheLockFileOfASharedFolder) {
  ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
  std::filesystem::create_symlink(Path("ELSEWHERE/precious.txt"), Path("PAT/PATTERN.LCK"));
  const Tree elsewhere = Snapshot("ELSEWHERE");
  {
    FolderLock lock;
    const Status st = lock.Acquire(ctx_.Process.Files, "C:\\PAT\\", kLockFileName);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.text, Cp932Text(texts::kLockFileNotPlain) + "C:\\PAT\\PATTERN.LCK");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(Path("PAT/PATTERN.LCK")));
  // A second name of that file (a hard link) the same.
  Remove("PAT/PATTERN.LCK");
  std::filesystem::create_hard_link(Path("ELSEWHERE/precious.txt"), Path("PAT/PATTERN.LCK"));
  {
    FolderLock lock;
    EXPECT_FALSE(lock.Acquire(ctx_.Process.Files, "C:\\PAT\\", kLockFileName));
  }
  EXPECT_EQ(Snapshot("ELSEWHERE"), elsewhere);

  for (mode_t folder_mode : {02775, 0775, 0770}) {
    SCOPED_TRACE(folder_mode);
    Remove("PAT/PATTERN.LCK");
    ChownTo("PAT", 0, kTeamGroup);
    ASSERT_EQ(::chmod(Path("PAT").c_str(), folder_mode), 0);
    const int got = testing::RunAs(testing::MemberB(077), [&] {
      Context member;
      PointAt(member);
      FolderLock lock;
      return lock.Acquire(member.Process.Files, "C:\\PAT\\", kLockFileName) ? 0 : 1;
    });
    EXPECT_EQ(got, 0);
    const struct stat st = StatOf(Path("PAT/PATTERN.LCK"));
    EXPECT_EQ(st.st_gid, kTeamGroup);
    EXPECT_EQ(st.st_mode & 07777, 0600u | (folder_mode & 066));
  }

  // B's lock file, which A may read but not write.
  ASSERT_EQ(::chmod(Path("PAT/PATTERN.LCK").c_str(), 0644), 0);
  const std::string held = Get("PAT/PATTERN.LCK");
  const int got = testing::RunAs(testing::MemberA(), [&] {
    Context member;
    PointAt(member);
    FolderLock lock;
    return lock.Acquire(member.Process.Files, "C:\\PAT\\", kLockFileName) ? 0 : 1;
  });
  EXPECT_EQ(got, 0);
  EXPECT_EQ(Get("PAT/PATTERN.LCK"), held);
}

// A POSIX (fcntl) lock of another program on the lock file keeps this
// system's lock waiting, and this system's lock keeps theirs out.
TEST_F(PatternFolderTest, TheLockIsSeenByOtherProgramsPosixLocks) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  Put("PAT/PATTERN.LCK", "");
  const std::string lock_path = Path("PAT/PATTERN.LCK");
  const pid_t other = ::fork();
  if (other == 0) {
    // Another program: a POSIX write lock, held until told.
    const int fd = ::open(lock_path.c_str(), O_RDWR);
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    const int locked = ::fcntl(fd, F_SETLK, &range);
    char c = locked == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  HostFs& fs = RealHostFs();
  const int fd = fs.Open(lock_path, O_RDWR, 0);
  EXPECT_EQ(fs.TryLock(fd), -EWOULDBLOCK);
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(other, &status, 0);
  EXPECT_EQ(fs.TryLock(fd), 0);
  EXPECT_EQ(fs.Close(fd), 0);

  // Held by this system now: the other program's lock is refused.
  FolderLock lock;
  ASSERT_TRUE(lock.Acquire(ctx_.Process.Files, "C:\\PAT\\", kLockFileName));
  const pid_t probe = ::fork();
  if (probe == 0) {
    const int probe_fd = ::open(lock_path.c_str(), O_RDWR);
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ::_exit(::fcntl(probe_fd, F_SETLK, &range) != 0 && (errno == EAGAIN || errno == EACCES) ? 0
                                                                                            : 1);
  }
  ASSERT_EQ(::waitpid(probe, &status, 0), probe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int p : {ready[0], ready[1], done[0], done[1]}) ::close(p);
}

}  // namespace
}  // namespace ver4
