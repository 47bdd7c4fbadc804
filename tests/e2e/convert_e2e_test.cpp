// The ver4conv binary on temporary workspaces: exit status, what it prints, and
// the trees of the source and destination folders afterwards.

#include <gtest/gtest.h>

#include <filesystem>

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

// The drive-letter form, through Z: = /, of a host path.
std::string ThroughZ(const std::string& host) {
  std::string out = "Z:";
  for (char c : host) out += c == '/' ? '\\' : c;
  return out;
}

// root/sys: the system directory, whose drive map makes D: the workspace root;
// root/pat: the pattern-data folder D:\pat\; root/old/B-1: an old-layout folder.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.MakeFolder("home");
    ws.Put("sys/drives.ini", "# the workspace\nD: = ..\n");
    ws.PutSetting("sys/Dozozi32.ini", "D:\\pat\\");
    ws.PutSetting("sys/Dozozi.ini", "D:\\oldpat\\");
    ws.Put("pat/L1.txt", "1,A\r\n");
    ws.Put("pat/L2.txt", "1,B\r\n");
    ws.Put("pat/L3.txt", "1,C\r\n");
    ws.MakeFolder("oldpat");
    ws.Put("old/B-1/N1A.TXT", "1,1.50,0,0,0,0,0,0\r\n");
    ws.Put("old/B-1/memo.doc", "notes");
    ws.Put("old/B-1/G100.TXT", "G100 bytes\r\n");
  }

  CliResult Cli(std::vector<std::string> args, bool with_system_dir = true) {
    if (with_system_dir) {
      args.insert(args.begin(), ws.Path("sys"));
      args.insert(args.begin(), "--system-dir");
    }
    return RunCli(args, ws.Path("home"));
  }

  Workspace ws;
};

TEST_F(CliTest, ConvertCompletes) {
  Tree before = ws.Snapshot("old");
  CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", ws.Path("new/B-1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");
  EXPECT_EQ(r.err, U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n");
  before["B-1/X1.txt"] = "";  // the one addition the test of X1.txt makes
  EXPECT_EQ(ws.Snapshot("old"), before);
  Tree dest = ws.Snapshot("new/B-1");
  EXPECT_EQ(dest["memo.doc"], "notes");
  EXPECT_EQ(dest["K100.TXT"], "G100 bytes\r\n");
  EXPECT_EQ(dest.count("G100.TXT"), 0u);
}

// A destination made as a hard-link copy of the source (cp -al), or holding
// links into it: every file the run writes there is a new file, so the
// source keeps its bytes.
TEST_F(CliTest, LinksInTheDestinationNeverWriteIntoTheSource) {
  ws.Put("old/B-1/X1.txt", "");
  namespace fs = std::filesystem;
  ws.MakeFolder("new/B-1");
  for (const char* name : {"N1A.TXT", "memo.doc", "G100.TXT", "X1.txt"}) {
    fs::create_hard_link(ws.Path(std::string("old/B-1/") + name),
                         ws.Path(std::string("new/B-1/") + name));
  }
  fs::create_symlink("../../old/B-1/memo.doc", ws.Path("new/B-1/K100.TXT"));
  fs::create_symlink("../../old/B-1/N1A.TXT", ws.Path("new/B-1/titl01.txt"));
  Tree before = ws.Snapshot("old");

  CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", "D:\\new\\B-1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ws.Snapshot("old"), before);
  EXPECT_EQ(ws.Get("new/B-1/K100.TXT"), "G100 bytes\r\n");
  EXPECT_FALSE(fs::is_symlink(ws.Path("new/B-1/K100.TXT")));
  EXPECT_NE(ws.Get("new/B-1/X1.txt"), "");
}

TEST_F(CliTest, QuestionAnswers) {
  struct Case {
    std::vector<std::string> flags;
    std::string line;
  };
  const Case cases[] = {
      {{"--no"}, U(texts::kCreateFolder) + " " + U(texts::kNo) + "\n"},
      {{}, U(texts::kCreateFolder) + " " + U(texts::kNoByDefault) + "\n"},  // no terminal
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.push_back(ws.Path("old/B-1"));
    args.push_back(ws.Path("new/B-1"));
    CliResult r = Cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line);
    EXPECT_FALSE(ws.Exists("new"));
  }
}

TEST_F(CliTest, RefusalsPrintTheirBoxes) {
  ws.Put("old/B-2/N1A.TXT", "");
  ws.Put("old/B-3/N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n");
  ws.Put("old/B-3/X1.TXT", "  1,   1.00,0001,A\r\n");
  struct Case {
    std::string source, destination, err;
  };
  const Case cases[] = {
      {"", "", U(texts::kDriveName) + "\n" + U(texts::kPathInvalid) + "\n"},
      {"D:\\old\\B-1", "", U(texts::kDriveName) + "\n" + U(texts::kPathInvalid) + "\n"},
      {"Q:\\OLD", "D:\\new", "Q:\\OLD: " + U(texts::kPathInvalid) + "\n"},
      {"D:\\old\\B-1", "D:\\new\\", "D:\\old\\B-1\\: " + U(texts::kNoFinalYen) + "\n"},
      {"D:\\old\\B-2", "D:\\new", "D:\\old\\B-2\\: " + U(texts::kNoData) + "\n"},
      {ws.Path("old/B-3"), "D:\\new", "D:\\old\\B-3\\: " + U(texts::kAlreadyConverted) + "\n"},
      {"D:\\old\\B-1", "d:\\OLD\\b-1", "D:\\old\\B-1\\: " + U(texts::kSameFolder) + "\n"},
  };
  for (const Case& c : cases) {
    CliResult r = Cli({"convert", "--yes", c.source, c.destination});
    EXPECT_EQ(r.status, 1) << c.source << " " << c.destination;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(ws.Exists("new"));
  EXPECT_FALSE(ws.Exists("old/B-2/N1A.TXT"));  // the empty N1A.txt is deleted
}

TEST_F(CliTest, FailureDuringTheRunEndsWithStatus3) {
  ws.Put("new", "a plain file where a folder should be");
  Tree before = ws.Snapshot("old");
  CliResult r = Cli({"convert", "--yes", ws.Path("old/B-1"), ws.Path("new/B-1")});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, U(texts::kNotAFolder) + "D:\\new\n");
  before["B-1/X1.txt"] = "";
  EXPECT_EQ(ws.Snapshot("old"), before);
  EXPECT_EQ(ws.Get("new"), "a plain file where a folder should be");
}

TEST_F(CliTest, StartUpWithoutPatternFolderEndsWithStatus2) {
  ws.Remove("sys/Dozozi32.ini");
  CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", "D:\\new"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), U(texts::kNoDozozi) + "\n");
  EXPECT_TRUE(ws.Exists("sys/Dozozi32.ini"));
  EXPECT_EQ(ws.Get("sys/Dozozi32.ini"), "");
  EXPECT_FALSE(ws.Exists("old/B-1/X1.txt"));
  EXPECT_FALSE(ws.Exists("new"));
}

TEST_F(CliTest, DriveMapProblems) {
  // A host path under no mapped drive is refused before the run.
  CliResult unmapped =
      Cli({"--drive", "Z:=" + ws.Path("home"), "convert", "--yes", "/usr/share/doc", "D:\\new"});
  EXPECT_EQ(unmapped.status, 1);
  EXPECT_NE(unmapped.err.find("/usr/share/doc"), std::string::npos);

  ws.Put("sys/drives.ini", "D: = ..\nD = nowhere\n");
  CliResult malformed = Cli({"convert", "--yes", "D:\\old\\B-1", "D:\\new"});
  EXPECT_EQ(malformed.status, 2);
  EXPECT_NE(malformed.err.find("drives.ini"), std::string::npos);
  EXPECT_NE(malformed.err.find("2"), std::string::npos);
  EXPECT_FALSE(ws.Exists("new"));
}

TEST_F(CliTest, CommandLineMistakesAreUsageErrors) {
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"convrt", "a", "b"},
      {"convert", "--yes", "--no", "D:\\old\\B-1", "D:\\new"},
      {"convert", "D:\\old\\B-1"},
      {"convert", "a", "b", "c"},
      {"convert", "--force", "a", "b"},
      {"setup"},
      {"setup", "--pattern-folder"},
  };
  for (const auto& args : mistakes) {
    CliResult r = Cli(args);
    EXPECT_EQ(r.status, 64) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find(U(texts::kSeeHelp)), std::string::npos);
  }
  EXPECT_FALSE(ws.Exists("new"));
}

TEST_F(CliTest, HelpExplainsTheCommandsAndTheDriveMap) {
  CliResult r = Cli({"--help"}, false);
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"convert", "setup", "--yes", "--no", "--drive", "--system-dir",
                           "drives.ini", "Dozozi32.ini", "Dozozi.ini", "VER4CONV_SYSTEM_DIR"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(Cli({"convert", "-h"}).out, r.out);
}

TEST_F(CliTest, SetupWritesBothSettingsFiles) {
  const std::string sys = ws.Path("newsys");  // does not exist yet
  CliResult r = Cli({"--system-dir", sys, "setup", "--pattern-folder", ws.Path("pat"),
                     "--old-pattern-folder", "../oldpat"},
                    false);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ws.Get("newsys/Dozozi32.ini"),
            "[Dozozi32]\r\n\"" + ThroughZ(ws.Path("pat")) + "\\\"\r\n");
  EXPECT_EQ(ws.Get("newsys/Dozozi.ini"),
            "[Dozozi]\r\n\"" + ThroughZ(ws.Path("oldpat")) + "\\\"\r\n");
  EXPECT_NE(r.out.find(sys + "/Dozozi32.ini"), std::string::npos);
  EXPECT_NE(r.out.find(ThroughZ(ws.Path("pat"))), std::string::npos);

  // Without --old-pattern-folder Dozozi.ini stays as it is.
  const std::string old_setting = ws.Get("newsys/Dozozi.ini");
  r = Cli(
      {"--system-dir", sys, "setup", "--pattern-folder", "D:\\pat", "--drive", "D:=" + ws.Root()},
      false);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ws.Get("newsys/Dozozi32.ini"), "[Dozozi32]\r\n\"D:\\pat\\\"\r\n");
  EXPECT_EQ(ws.Get("newsys/Dozozi.ini"), old_setting);

  // A folder that does not exist is refused and nothing is written.
  r = Cli({"--system-dir", sys, "setup", "--pattern-folder", ws.Path("nowhere")}, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(ws.Path("nowhere")), std::string::npos);
  EXPECT_EQ(ws.Get("newsys/Dozozi32.ini"), "[Dozozi32]\r\n\"D:\\pat\\\"\r\n");
}

TEST_F(CliTest, SetupThenConvert) {
  const std::string sys = ws.Path("fresh");
  ASSERT_EQ(Cli({"--system-dir", sys, "setup", "--pattern-folder", ws.Path("pat")}, false).status,
            0);
  ws.MakeFolder("new");
  CliResult r = Cli({"--system-dir", sys, "convert", ws.Path("old/B-1"), ws.Path("new")}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ws.Get("new/memo.doc"), "notes");
}

}  // namespace
}  // namespace ver4
