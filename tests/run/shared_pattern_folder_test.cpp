// A pattern-data folder that a team shares on a file server: two members with
// different umasks converting into it one after the other and at once, and
// what one member may plant there for the other (a commit marker, a lock file
// that is a link, a table linked to a colleague's file). The members are child
// processes of other users, so these tests need the super-user.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "context.h"
#include "platform/texts.h"
#include "run/registration_workspace.h"
#include "run/run_conversion.h"
#include "support/as_user.h"
#include "support/recording_ui.h"

namespace ver4 {
namespace {

using testing::kTeamGroup;
using testing::MemberA;
using testing::MemberB;
using testing::RecordingUi;
using testing::TeamMember;
using testing::Tree;
using testing::Workspace;

constexpr const char* kTables[] = {"KISHITU.TXT", "XKISHITU.TXT", "KSPCNTL.DAT", "KSPAT.DAT",
                                   "L1.txt",      "L2.txt",       "L3.txt"};

// Start-up and the conversion of C:\OLD\<name> into C:\NEW\<name>, in this
// process. 0 when it completed; else 1, with the text of its message boxes
// written to report (a pipe to the test).
int Convert(const Workspace& ws, const std::string& name, int report) {
  Context ctx;
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  RecordingUi ui("C:\\OLD\\" + name, "C:\\NEW\\" + name);
  ui.AnswerWith(Answer::kYes);
  const bool ok =
      RunStartUp(ctx, ui) && RunConversion(ctx.Process, ctx.Run, ui) == RunOutcome::kCompleted;
  std::string said;
  for (const testing::UiEvent& e : ui.Boxes()) said += e.text + "\n";
  if (report >= 0) (void)!::write(report, said.data(), said.size());
  return ok ? 0 : 1;
}

// A member's conversion started in a child process.
struct Started {
  pid_t pid = -1;
  int report = -1;  // the read end of the pipe of its messages
};

Started StartAs(const TeamMember& member, const Workspace& ws, const std::string& name) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(member.groups.size(), member.groups.data()) != 0 || ::setgid(member.gid) != 0 ||
        ::setuid(member.uid) != 0) {
      ::_exit(254);
    }
    ::umask(member.umask);
    ::alarm(60);  // a hang ends the child
    ::_exit(Convert(ws, name, pipe_fds[1]));
  }
  ::close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// What the child said, and whether it completed.
struct Finished {
  bool completed = false;
  std::string said;  // code page 932
};

Finished Wait(const Started& started) {
  Finished f;
  char buffer[4096];
  for (ssize_t n; (n = ::read(started.report, buffer, sizeof buffer)) > 0;)
    f.said.append(buffer, n);
  ::close(started.report);
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0) {
  }
  f.completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return f;
}

Finished ConvertAs(const TeamMember& member, const Workspace& ws, const std::string& name) {
  return Wait(StartAs(member, ws, name));
}

// The fields of a commit marker, each ended by a NUL.
std::string Fields(std::initializer_list<std::string_view> fields) {
  std::string bytes;
  for (std::string_view f : fields) {
    bytes += f;
    bytes += '\0';
  }
  return bytes;
}

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return st;
}

class SharedPatternFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanActAsOtherUsers()) {
      GTEST_SKIP() << "acting as two members of a team needs the super-user";
    }
  }

  // Two borehole folders readable by all; the pattern-data folder and the
  // destination root of the team (root:team, 2775 or 0775), the tables in it
  // root:team 0664; a home folder of member B with a file of hers.
  void LayOut(bool setgid) {
    testing::LayOutRegistrations(*ws_, 2);
    ws_->Put("c/HOME-B/notes.txt", "member B's own notes\r\n");
    ws_->MakeFolder("c/NEW");
    ASSERT_EQ(::chmod(ws_->Root().c_str(), 0755), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(ws_->Root())) {
      ASSERT_EQ(::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644), 0);
    }
    const mode_t shared = setgid ? 02775 : 0775;
    for (const char* folder : {"c/PAT", "c/NEW"}) Own(ws_->Path(folder), 0, kTeamGroup, shared);
    for (const auto& e : std::filesystem::directory_iterator(ws_->Path("c/PAT"))) {
      Own(e.path(), 0, kTeamGroup, 0664);
    }
    Own(ws_->Path("c/HOME-B"), MemberB().uid, kTeamGroup, 02775);
    Own(ws_->Path("c/HOME-B/notes.txt"), MemberB().uid, MemberB().gid, 0666);
  }

  // Every table and the lock file: the team's group, writable by the group.
  void ExpectUsableByBoth(const std::string& when) {
    for (const char* name : kTables) {
      const struct stat st = StatOf(ws_->Path(std::string("c/PAT/") + name));
      EXPECT_TRUE(S_ISREG(st.st_mode)) << when << ": " << name;
      EXPECT_EQ(st.st_gid, kTeamGroup) << when << ": " << name;
      EXPECT_EQ(st.st_mode & 07777, 0664u) << when << ": " << name;
    }
    const struct stat lock = StatOf(ws_->Path("c/PAT/PATTERN.LCK"));
    EXPECT_TRUE(S_ISREG(lock.st_mode)) << when;
    EXPECT_EQ(lock.st_gid, kTeamGroup) << when;
    EXPECT_EQ(lock.st_mode & 0660, 0660u) << when;
  }

  void TwoMembers(bool setgid);

  // Everything outside the pattern-data folder.
  Tree Outside() const {
    Tree tree = ws_->Snapshot("");
    std::erase_if(tree, [](const auto& e) { return e.first.starts_with("c/PAT/"); });
    return tree;
  }

  std::optional<Workspace> ws_;
};

// Two members with umasks 022 and 077, in a folder that gives new files its
// group (setgid) or not: both conversions complete, one after the other and at
// once, and each may convert again into what the other left.
void SharedPatternFolderTest::TwoMembers(bool setgid) {
  for (bool at_once : {false, true}) {
    SCOPED_TRACE(std::string(setgid ? "setgid folder" : "plain folder") +
                 (at_once ? ", at once" : ", one after the other"));
    ws_.emplace();
    LayOut(setgid);
    const Tree pattern_before = testing::PatternFolderOf(*ws_);
    Finished a, b;
    if (at_once) {
      const Started started_a = StartAs(MemberA(022), *ws_, "B-0");
      const Started started_b = StartAs(MemberB(077), *ws_, "B-1");
      a = Wait(started_a);
      b = Wait(started_b);
    } else {
      a = ConvertAs(MemberA(022), *ws_, "B-0");
      ExpectUsableByBoth("after member A");
      b = ConvertAs(MemberB(077), *ws_, "B-1");
    }
    EXPECT_TRUE(a.completed) << a.said;
    EXPECT_TRUE(b.completed) << b.said;
    EXPECT_TRUE(ws_->Exists("c/NEW/B-0/X1.txt") && ws_->Exists("c/NEW/B-1/X1.txt"));
    const Tree pattern_after = testing::PatternFolderOf(*ws_);
    EXPECT_NE(pattern_after.at("KSPCNTL.DAT"), pattern_before.at("KSPCNTL.DAT"));
    ExpectUsableByBoth("after both");
    // Each may convert again into what the other left.
    for (const char* name : {"B-0", "B-1"}) std::filesystem::remove_all(ws_->Path("c/NEW/") + name);
    const Finished again_a = ConvertAs(MemberA(077), *ws_, "B-1");
    EXPECT_TRUE(again_a.completed) << again_a.said;
    const Finished again_b = ConvertAs(MemberB(022), *ws_, "B-0");
    EXPECT_TRUE(again_b.completed) << again_b.said;
    ExpectUsableByBoth("after converting again");
  }
}

TEST_F(SharedPatternFolderTest, TwoMembersInASetGroupIdFolder) {
  TwoMembers(true);
}

TEST_F(SharedPatternFolderTest, TwoMembersInAPlainGroupFolder) {
  TwoMembers(false);
}

// What member B plants in the shared folder for member A's next run (and a
// table whose group A cannot give): the run refuses before anything is
// written, says what it found, and every file outside the pattern-data folder
// stays as it was (nothing is converted, B's files are not touched); what was
// planted stays for someone to look at.
TEST_F(SharedPatternFolderTest, WhatAnotherMemberPlantsIsNeverFollowedOrApplied) {
  const TeamMember b = MemberB();
  using Plant = std::function<void(const Workspace&)>;
  // A commit marker of the earlier form, pairs of table and temporary name.
  auto marker = [](const Workspace& ws, std::string pairs, uid_t uid) {
    ws.Put("c/PAT/PATTERN.CMT", pairs);
    Own(ws.Path("c/PAT/PATTERN.CMT"), uid, kTeamGroup, 0664);
  };
  struct Case {
    const char* what;
    Plant plant;
    std::u8string_view said;
    std::string named;  // the entry the refusal names
  };
  const Case cases[] = {
      {"a marker of another member naming B's file as a temporary table",
       [&](const Workspace& ws) {
         ws.Put("c/PAT/.KISHITU.TXT.4242.tmp", "B's bytes\r\n");
         Own(ws.Path("c/PAT/.KISHITU.TXT.4242.tmp"), b.uid, b.gid, 0644);
         marker(ws, Fields({"KISHITU.TXT", ".KISHITU.TXT.4242.tmp"}), b.uid);
       },
       texts::kForeignCommitEntry, "PATTERN.CMT"},
      {"a marker whose pair names a file outside the folder",
       [&](const Workspace& ws) {
         marker(ws, Fields({"../HOME-B/notes.txt", ".KISHITU.TXT.1.tmp"}), MemberA().uid);
       },
       texts::kMarkerNamesForeign, "notes.txt"},
      {"a marker whose temporary name leads outside the folder",
       [&](const Workspace& ws) {
         marker(ws, Fields({"KISHITU.TXT", "../HOME-B/notes.txt"}), MemberA().uid);
       },
       texts::kMarkerNamesForeign, "notes.txt"},
      {"a marker naming a file that is no table",
       [&](const Workspace& ws) {
         ws.Put("c/PAT/.Dozozi32.ini.7.tmp", "x");
         marker(ws, Fields({"Dozozi32.ini", ".Dozozi32.ini.7.tmp"}), MemberA().uid);
       },
       texts::kMarkerNamesForeign, "Dozozi32.ini"},
      {"the lock file a link to B's file",
       [&](const Workspace& ws) {
         std::filesystem::create_symlink(ws.Path("c/HOME-B/notes.txt"),
                                         ws.Path("c/PAT/PATTERN.LCK"));
         ASSERT_EQ(::lchown(ws.Path("c/PAT/PATTERN.LCK").c_str(), b.uid, b.gid), 0);
       },
       texts::kLockFileNotPlain, "PATTERN.LCK"},
      {"KISHITU.TXT a link to B's file",
       [&](const Workspace& ws) {
         ws.Put("c/HOME-B/notes.txt", ws.Get("c/PAT/KISHITU.TXT"));
         ws.Remove("c/PAT/KISHITU.TXT");
         std::filesystem::create_symlink(ws.Path("c/HOME-B/notes.txt"),
                                         ws.Path("c/PAT/KISHITU.TXT"));
         ASSERT_EQ(::lchown(ws.Path("c/PAT/KISHITU.TXT").c_str(), b.uid, b.gid), 0);
       },
       texts::kUntrustedLink, "KISHITU.TXT"},
      {"KISHITU.TXT of a group that member A is not in",
       [&](const Workspace& ws) { Own(ws.Path("c/PAT/KISHITU.TXT"), b.uid, 47199, 0666); },
       texts::kCannotKeepGroup, "KISHITU.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ws_.emplace();
    LayOut(true);
    c.plant(*ws_);
    const Tree outside = Outside();
    const Tree pattern = testing::PatternFolderOf(*ws_);
    const Finished a = ConvertAs(MemberA(), *ws_, "B-0");
    EXPECT_FALSE(a.completed);
    EXPECT_NE(a.said.find(Cp932Text(c.said)), std::string::npos) << a.said;
    EXPECT_NE(a.said.find(c.named), std::string::npos) << a.said;
    EXPECT_EQ(Outside(), outside);
    EXPECT_FALSE(ws_->Exists("c/NEW/B-0"));
    EXPECT_EQ(testing::PatternFolderOf(*ws_), pattern);
  }
}

}  // namespace
}  // namespace ver4
