// The ver4conv binary in a folder where something else holds the names of its
// staging folder: a journal planted by another user refuses the run (exit
// status 1, the entry named, nothing changed); a folder of the user's own at
// the name is left as it is, and the run says so in a warning.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/cli_runner.h"
#include "platform/texts.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::CliResult;
using testing::RunCli;
using testing::Tree;
using testing::U;
using testing::Workspace;

constexpr uid_t kOtherUser = 47112;  // another member of the team

// root/sys with D: the workspace root; root/pat, root/old/B-1; the destination
// root/new/B-1 exists.
class StagingCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.MakeFolder("home");
    ws.Put("sys/drives.ini", "D: = ..\n");
    ws.PutSetting("sys/Dozozi32.ini", "D:\\pat\\");
    ws.Put("pat/L1.txt", "1,A\r\n");
    ws.Put("pat/L2.txt", "1,B\r\n");
    ws.Put("pat/L3.txt", "1,C\r\n");
    // What start-up would make where missing.
    for (const char* made : {"sys/Dozozi.ini", "pat/KOPAT.DAT", "pat/KOPCNTL.DAT", "pat/KSPAT.DAT",
                             "pat/KSPCNTL.DAT"}) {
      ws.Put(made, "");
    }
    ws.Put("old/B-1/N1A.TXT", "1,1.50,0,0,0,0,0,0\r\n");
    ws.Put("old/B-1/X1.txt", "");
    ws.Put("new/B-1/memo.doc", "the destination's own");
    ws.Put("precious.txt", "the user's own");
  }

  CliResult Convert() {
    return RunCli(
        {"--system-dir", ws.Path("sys"), "convert", "--yes", "D:\\old\\B-1", "D:\\new\\B-1"},
        ws.Path("home"));
  }

  Workspace ws;
};

TEST_F(StagingCliTest, JournalPlantedByAnotherUserRefusesTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs the super-user to make";
  const std::string staging = "new/.B-1.ver4conv-staging";
  ws.Put(staging + "/.ver4conv-journal",
         std::string("ver4conv-journal 1\nR../../precious.txt") + '\0');
  ASSERT_EQ(::chown(ws.Path(staging).c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chown(ws.Path(staging + "/.ver4conv-journal").c_str(), kOtherUser, kOtherUser), 0);
  const Tree before = ws.Snapshot("");

  const CliResult r = Convert();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(
      r.err.find(U(texts::kLeftoverNotOurs) + "D:\\new\\.B-1.ver4conv-staging\\.ver4conv-journal"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(U(texts::kLeftoverOtherOwner)), std::string::npos) << r.err;
  Tree after = ws.Snapshot("");
  // The runner's files, and the pattern-data folder's lock file, which the
  // run takes before the lock of the destination's folder.
  for (const char* left :
       {"home/.cli-stdout", "home/.cli-stderr", "home/.cli-stdin", "pat/PATTERN.LCK"}) {
    after.erase(left);
  }
  EXPECT_EQ(after, before);
}

TEST_F(StagingCliTest, FolderOfTheUsersOwnAtTheNameIsLeftAndTold) {
  const std::string staging = "new/.B-1.ver4conv-staging";
  ws.Put(staging + "/X1.txt", "an earlier conversion");
  const CliResult r = Convert();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, U(texts::kWarning) + U(texts::kStagingNameTaken) +
                       "D:\\new\\.B-1.ver4conv-staging" + U(texts::kStagingNameUsed) +
                       "D:\\new\\.B-1.ver4conv-staging-2\n" + testing::UncodedLayerLine());
  EXPECT_EQ(ws.Snapshot(staging), (Tree{{"X1.txt", "an earlier conversion"}}));
  EXPECT_NE(ws.Get("new/B-1/X1.txt"), "");
  EXPECT_FALSE(ws.Exists(staging + "-2"));
  EXPECT_FALSE(ws.Exists(staging + "-2.mark"));
}

}  // namespace
}  // namespace ver4
