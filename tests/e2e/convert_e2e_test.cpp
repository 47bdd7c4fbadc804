// The ver4conv binary on temporary workspaces: exit status, what it prints, and
// the trees of the source and destination folders afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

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
using testing::UncodedLayerLine;
using testing::Workspace;

// The drive-letter form, through Z: = /, of a host path.
std::string ThroughZ(const std::string& host) {
  std::string out = "Z:";
  for (char c : host) out += c == '/' ? '\\' : c;
  return out;
}

// The folder that holds a folder of the workspace ("" for one at its top).
std::string HostParentOf(const std::string& below) {
  const std::size_t cut = below.rfind('/');
  return cut == std::string::npos ? "" : below.substr(0, cut);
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

  // Runs ver4conv in home, or in the folder cwd of the workspace ("" for its root).
  CliResult Cli(std::vector<std::string> args, bool with_system_dir = true,
                std::optional<std::string> cwd = std::nullopt) {
    if (with_system_dir) {
      args.insert(args.begin(), ws.Path("sys"));
      args.insert(args.begin(), "--system-dir");
    }
    return RunCli(args, ws.Path("home"), {}, "", cwd ? ws.Path(*cwd) : "");
  }

  Workspace ws;
};

TEST_F(CliTest, ConvertCompletes) {
  Tree before = ws.Snapshot("old");
  CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", ws.Path("new/B-1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");
  // A success, and the one value it could not write as the old file held it.
  EXPECT_EQ(r.err, U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n" + UncodedLayerLine());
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

// The converted folder keeps the permission bits of the source's files
// whatever the umask of whoever converts it: a file kept from the group stays
// so, one shared with it stays shared (a file carried over under a new name
// too).
TEST_F(CliTest, CopiesKeepTheModeOfTheSourceFilesWhateverTheUmask) {
  namespace fs = std::filesystem;
  ws.Put("old/B-1/X1.txt", "");
  ws.Put("old/B-1/shared.dat", "for the team");
  fs::permissions(ws.Path("old/B-1/memo.doc"), fs::perms(0600));
  fs::permissions(ws.Path("old/B-1/G100.TXT"), fs::perms(0640));
  fs::permissions(ws.Path("old/B-1/shared.dat"), fs::perms(0664));
  const mode_t umask_before = ::umask(022);
  for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
    ::umask(umask);
    const std::string dest = "new/B-" + std::to_string(umask);
    const CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", ws.Path(dest)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::status(ws.Path(dest + "/memo.doc")).permissions(), fs::perms(0600)) << umask;
    EXPECT_EQ(fs::status(ws.Path(dest + "/K100.TXT")).permissions(), fs::perms(0640)) << umask;
    EXPECT_EQ(fs::status(ws.Path(dest + "/shared.dat")).permissions(), fs::perms(0664)) << umask;
  }
  ::umask(umask_before);
}

// A symbolic link among the source's files is refused by name, before anything
// is read through it or written: the destination stays as it was (a missing
// one missing), and the file it points at is never copied.
TEST_F(CliTest, ALinkInTheSourceIsRefusedByName) {
  namespace fs = std::filesystem;
  ws.Put("secret/shadow", "root:secret");
  fs::permissions(ws.Path("secret/shadow"), fs::perms(0600));
  fs::create_symlink(ws.Path("secret/shadow"), ws.Path("old/B-1/shadow.txt"));
  ws.Put("existing/B-1/keep.txt", "the destination's own");
  for (const std::string dest : {"new/B-1", "existing/B-1"}) {
    const Tree before = ws.Snapshot(HostParentOf(dest));
    const CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", ws.Path(dest)});
    EXPECT_EQ(r.status, 1) << dest;
    EXPECT_NE(r.err.find(U(texts::kSourceLink) + "D:\\old\\B-1\\shadow.txt"), std::string::npos)
        << r.err;
    EXPECT_EQ(ws.Snapshot(HostParentOf(dest)), before) << dest;
  }
  EXPECT_FALSE(ws.Exists("new"));
  EXPECT_EQ(ws.Get("secret/shadow"), "root:secret");
}

// Settings that name the source or the destination (or a folder holding
// one) as the pattern-data folder: the run is refused before start-up creates
// the pattern files there, so neither folder gains a file.
TEST_F(CliTest, APatternFolderOfTheRunsFoldersIsRefusedBeforeStartUpWritesThere) {
  ws.Put("existing/B-1/keep.txt", "the destination's own");
  struct Case {
    std::string setting;      // PatternFolder
    std::string destination;  // typed
    std::string shown;        // the pattern-data folder's place in the message
    std::u8string_view role;  // of the folder it overlaps
    std::string overlapped;
  };
  const Case cases[] = {
      {"D:\\old\\B-1\\", "D:\\new\\B-1", "D:\\old\\B-1\\", texts::kSourceRole, "D:\\old\\B-1\\"},
      {"D:\\old\\", "D:\\new\\B-1", "D:\\old\\", texts::kSourceRole, "D:\\old\\B-1\\"},
      {"D:\\existing\\B-1\\", "D:\\existing\\B-1", "D:\\existing\\B-1\\", texts::kDestinationRole,
       "D:\\existing\\B-1\\"},
  };
  for (const Case& c : cases) {
    ws.PutSetting("sys/Dozozi32.ini", c.setting);
    const Tree old_before = ws.Snapshot("old");
    const Tree existing_before = ws.Snapshot("existing");
    const CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", c.destination});
    EXPECT_EQ(r.status, 1) << c.setting;
    EXPECT_EQ(r.err, "D:\\old\\B-1\\: " + U(texts::kFoldersOverlap) + U(c.role) + " " +
                         c.overlapped + U(texts::kNameClashAnd) + U(texts::kPatternFolderRole) +
                         " " + c.shown + "\n")
        << c.setting;
    EXPECT_EQ(ws.Snapshot("old"), old_before) << c.setting;
    EXPECT_EQ(ws.Snapshot("existing"), existing_before) << c.setting;
  }
  EXPECT_FALSE(ws.Exists("new"));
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

// Every way of naming the folders, right and wrong, with what the program
// prints and its exit status. Cases run in order on one workspace; those that
// complete write to folders of their own under new/.
TEST_F(CliTest, ArgumentsMessagesAndExitStatus) {
  ws.Put("old/B-2/N1A.TXT", "");
  ws.Put("old/B-3/N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n");
  ws.Put("old/B-3/X1.TXT", "  1,   1.00,0001,A\r\n");
  ws.Put("old/FILE", "a file, not a folder");
  ws.Put("badsys/drives.ini", "# the workspace\nD = ..\n");
  const std::string drives_ini = ws.Path("sys") + "/drives.ini";
  const std::string question = U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n";
  const std::string completed = U(texts::kCompleted) + "\n";
  const std::string altered = UncodedLayerLine();
  auto usage = [](const std::string& detail) {
    return "ver4conv: " + U(texts::kUsageError) + detail + "\n" + U(texts::kSeeHelp) + "\n";
  };
  auto unmapped = [&](const std::string& typed, const std::string& letter) {
    return typed + ": " + U(texts::kDriveUnmapped) + U(texts::kMapWithFlag) + letter +
           U(texts::kMapWithFlagOrFile) + drives_ini + U(texts::kMapWithFlagOrFileEnd) + "\n";
  };
  const std::string no_backslash_tail = U(texts::kQuoteThePath) + "\n";
  // The whole help is the overview of the commands; each command's has the rest.
  const std::string whole_help = U(texts::kCliHelp);
  const std::string drive_box = U(texts::kDriveName) + "\n";
  struct Case {
    std::vector<std::string> args;  // after --system-dir
    std::string cwd;                // folder of the workspace the program runs in ("": its root)
    int status;
    std::string err;
    std::string out;
  };
  const Case cases[] = {
      // The shell ate the backslashes of an unquoted path.
      {{"convert", "--yes", "D:oldB-1", "D:\\new\\A"},
       "",
       1,
       U(texts::kNoBackslash) + "D:oldB-1" + no_backslash_tail,
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", "D:newA"},
       "",
       1,
       U(texts::kNoBackslash) + "D:newA" + no_backslash_tail,
       ""},
      {{"setup", "--pattern-folder", "D:pat"},
       "",
       1,
       U(texts::kNoBackslash) + "D:pat" + no_backslash_tail,
       ""},
      // Host paths relative to the working folder, translated through the drive map.
      {{"convert", "--yes", "B-1", "../new/R1"}, "old", 0, question + altered, completed},
      {{"convert", "--yes", "./B-1/", "../new/R2"}, "old", 0, question + altered, completed},
      {{"convert", "--yes", "../old/B-1", "../new/R3"}, "home", 0, question + altered, completed},
      {{"convert", "--yes", "D:\\old\\B-1", "new/R4"}, "", 0, question + altered, completed},
      // Quiet: neither the answered question nor the line of success; No for
      // want of a terminal is still said, since nothing was done, and so are
      // the values altered.
      {{"convert", "-q", "--yes", "D:\\old\\B-1", "new/R5"}, "", 0, altered, ""},
      {{"convert", "--quiet", "--no", "D:\\old\\B-1", "new/R6"}, "", 1, "", ""},
      {{"convert", "-q", "D:\\old\\B-1", "new/R6"},
       "",
       1,
       U(texts::kCreateFolder) + " " + U(texts::kNoByDefault) + "\n",
       ""},
      // A text with a "\\" in it is in drive-letter form, whatever it begins
      // with: the box of the drive name, then that of the path, as in the window.
      {{"convert", "--yes", "D:\\old\\B-1", "NEW\\B-1"},
       "",
       1,
       drive_box + "NEW\\B-1: " + U(texts::kPathInvalid) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", ":\\NEW"},
       "",
       1,
       drive_box + ":\\NEW: " + U(texts::kPathInvalid) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", "CC:\\NEW"},
       "",
       1,
       drive_box + "CC:\\NEW: " + U(texts::kPathInvalid) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", "\xE8\xA1\xA8:\\NEW"},  // 表:\NEW
       "",
       1,
       drive_box + "\xE8\xA1\xA8:\\NEW: " + U(texts::kPathInvalid) + "\n",
       ""},
      // "1:" passes the test of the drive name and is no drive.
      {{"convert", "--yes", "D:\\old\\B-1", "1:\\NEW"},
       "",
       1,
       "1:\\NEW: " + U(texts::kPathInvalid) + "\n",
       ""},
      {{"convert", "--yes", "OLD\\B-1", "D:\\new\\A"},
       "",
       1,
       drive_box + "OLD\\B-1: " + U(texts::kPathInvalid) + "\n",
       ""},
      // Typed with "/": the hint shows the path with "\\", not the shell.
      {{"convert", "--yes", "D:/old/B-1", "D:\\new\\A"},
       "",
       1,
       U(texts::kNoBackslash) + "D:/old/B-1" + U(texts::kSlashInPath) + "D:\\old\\B-1" +
           U(texts::kSlashInPathEnd) + "\n",
       ""},
      // A destination that is a file, or below one, is refused before the run.
      {{"convert", "--yes", "D:\\old\\B-1", "old/FILE"},
       "",
       1,
       U(texts::kNotAFolder) + "old/FILE\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", "D:\\old\\FILE\\B-1"},
       "",
       1,
       U(texts::kCannotCreateFolder) + "D:\\old\\FILE\\B-1" + U(texts::kReasonNotAFolder) + "\n",
       ""},
      // A source folder that is not there, named as typed.
      {{"convert", "--yes", "D:\\old\\B-9", "D:\\new\\A"},
       "",
       1,
       U(texts::kSourceNotFound) + "D:\\old\\B-9\n",
       ""},
      {{"convert", "--yes", "old/B-9", "new/A"},
       "",
       1,
       U(texts::kSourceNotFound) + "old/B-9\n",
       ""},
      {{"convert", "--yes", "old/FILE", "new/A"}, "", 1, U(texts::kNotAFolder) + "old/FILE\n", ""},
      // Drives that the map lacks or whose folder is missing.
      {{"convert", "--yes", "Q:\\OLD", "D:\\new\\A"}, "", 1, unmapped("Q:\\OLD", "Q"), ""},
      {{"convert", "--yes", "D:\\old\\B-1", "q:\\new"}, "", 1, unmapped("q:\\new", "Q"), ""},
      {{"--drive", "R:=" + ws.Path("missing"), "convert", "--yes", "R:\\B-1", "D:\\new\\A"},
       "",
       1,
       "R:\\B-1: " + U(texts::kDriveFolderMissing) + "R: = " + ws.Path("missing") +
           U(texts::kCheckDriveMap) + drives_ini + U(texts::kCheckDriveMapEnd) + "\n",
       ""},
      {{"setup", "--pattern-folder", "Q:\\PAT"}, "", 1, unmapped("Q:\\PAT", "Q"), ""},
      // A malformed line of the drive map: the file, the line and the form.
      {{"--system-dir", ws.Path("badsys"), "convert", "--yes", "D:\\old\\B-1", "D:\\new\\A"},
       "",
       2,
       U(texts::kBadDriveMapLine) + ws.Path("badsys") + "/drives.ini" +
           U(texts::kLineNumberBefore) + "2" + U(texts::kLineNumberAfter) + ": D = .." +
           U(texts::kDriveMapLineForm) + "\n",
       ""},
      // The refusals of the run, titled with the drive-letter form, and the
      // host path beside it where the user typed one.
      {{"convert", "--yes", "", ""},
       "",
       1,
       U(texts::kDriveName) + "\n" + U(texts::kPathInvalid) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", ""},
       "",
       1,
       U(texts::kDriveName) + "\n" + U(texts::kPathInvalid) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", "D:\\new\\"},
       "",
       1,
       "D:\\old\\B-1\\: " + U(texts::kNoFinalYen) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-2", "D:\\new"},
       "",
       1,
       "D:\\old\\B-2\\: " + U(texts::kNoData) + "\n",
       ""},
      {{"convert", "--yes", "old/B-2", "D:\\new"},
       "",
       1,
       "D:\\old\\B-2\\ （old/B-2）: " + U(texts::kNoData) + "\n",
       ""},
      {{"convert", "--yes", ws.Path("old/B-3"), "D:\\new"},
       "",
       1,
       "D:\\old\\B-3\\ （" + ws.Path("old/B-3") + "）: " + U(texts::kAlreadyConverted) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", "new*"},
       "",
       1,
       "D:\\new* （new*）: " + U(texts::kPathInvalid) + "\n",
       ""},
      {{"convert", "--yes", "D:\\old\\B-1", "d:\\OLD\\b-1"},
       "",
       1,
       "D:\\old\\B-1\\: " + U(texts::kSameFolder) + "\n",
       ""},
      // The command line itself wrong.
      {{}, "", 64, usage(U(texts::kNoCommand)), ""},
      {{"convrt", "a", "b"}, "", 64, usage(U(texts::kUnknownCommand) + "convrt"), ""},
      {{"convert", "--yes", "--no", "D:\\old\\B-1", "D:\\new"},
       "",
       64,
       usage(U(texts::kYesAndNo)),
       ""},
      {{"convert", "D:\\old\\B-1"}, "", 64, usage(U(texts::kConvertArgs)), ""},
      {{"convert", "a", "b", "c"}, "", 64, usage(U(texts::kUnexpectedArgument) + "c"), ""},
      {{"convert", "--force", "a", "b"}, "", 64, usage(U(texts::kUnknownOption) + "--force"), ""},
      {{"setup"}, "", 64, usage(U(texts::kSetupArgs)), ""},
      {{"setup", "--pattern-folder"},
       "",
       64,
       usage(U(texts::kOptionNeedsValue) + "--pattern-folder"),
       ""},
      {{"--version"}, "", 0, "", std::string("ver4conv ") + VER4CONV_VERSION + "\n"},
      // Help: the whole, or that of one command.
      {{"--help"}, "", 0, "", whole_help},
      {{"help"}, "", 0, "", whole_help},
      {{"convert", "--help"}, "", 0, "", U(texts::kConvertHelp)},
      {{"--drive", "D:=/", "convert", "D:\\a", "-h"}, "", 0, "", U(texts::kConvertHelp)},
      {{"help", "convert"}, "", 0, "", U(texts::kConvertHelp)},
      {{"setup", "--help"}, "", 0, "", U(texts::kSetupHelp)},
      {{"patterns", "--help"}, "", 0, "", U(texts::kPatternsHelp)},
      {{"help", "log"}, "", 0, "", U(texts::kLogHelp)},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    CliResult r = Cli(c.args, true, c.cwd);
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
    EXPECT_EQ(r.err, c.err) << shown;
    EXPECT_EQ(r.out, c.out) << shown;
  }
  // What the completed runs made, and what the refused ones did not.
  for (const char* made : {"new/R1/K100.TXT", "new/R2/K100.TXT", "new/R3/K100.TXT",
                           "new/R4/K100.TXT", "new/R5/K100.TXT"}) {
    EXPECT_EQ(ws.Get(made), "G100 bytes\r\n") << made;
  }
  EXPECT_FALSE(ws.Exists("new/A"));
  EXPECT_FALSE(ws.Exists("new/R6"));
  EXPECT_FALSE(ws.Exists("NEW"));
  // Without a command, the message names every command.
  for (const char* command : {"convert", "batch", "setup", "patterns", "log"}) {
    EXPECT_NE(U(texts::kNoCommand).find(command), std::string::npos) << command;
  }
  EXPECT_FALSE(ws.Exists("old/B-2/N1A.TXT"));  // the empty N1A.txt is deleted
}

// Output that cannot be written, on standard output or standard error, makes
// the exit status 3 whatever the command did; a message says so where standard
// error still takes it.
TEST_F(CliTest, OutputThatCannotBeWrittenIsStatus3) {
  struct Case {
    std::vector<std::string> args;
    bool out_full, err_full;
    std::string err;
  };
  const std::string cannot = "ver4conv: " + U(texts::kCannotWriteOutput) + "\n";
  const Case cases[] = {
      {{"--version"}, true, false, cannot},
      {{"--help"}, true, false, cannot},
      {{"convert", "--yes", "D:\\old\\B-1", "D:\\new\\F1"},
       true,
       false,
       U(texts::kCreateFolder) + " " + U(texts::kYes) + "\n" + UncodedLayerLine() + cannot},
      {{"convert", "--yes", "D:\\old\\B-1", "D:\\new\\F2"}, false, true, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--system-dir", ws.Path("sys")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = RunCli(args, ws.Path("home"), {}, "", "", c.out_full ? "/dev/full" : "",
                         c.err_full ? "/dev/full" : "");
    EXPECT_EQ(r.status, c.out_full || c.err_full ? 3 : 0) << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
  }
  // A quiet run writes nothing on standard output: that cannot fail. (Its
  // standard error still counts the values it altered.)
  CliResult quiet = RunCli(
      {"--system-dir", ws.Path("sys"), "convert", "-q", "--yes", "D:\\old\\B-1", "D:\\new\\F3"},
      ws.Path("home"), {}, "", "", "/dev/full", "");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, UncodedLayerLine());
}

// A terminal whose locale names another character set gets the same texts in
// it. The two Japanese locales are made for the test from the system's locale
// sources; a machine without them skips the test.
TEST_F(CliTest, OutputInTheCharacterSetOfTheLocale) {
  const std::string locales = ws.Path("locales");
  ws.MakeFolder("locales");
  struct Case {
    const char* locale;
    const char* charmap;
    std::string completed;  // 変換が正常に終了しました。
    std::string not_found;  // 変換元のフォルダが見つかりません:
    std::string typed;      // a destination typed in the character set (D:\new\...)
    std::string made;       // the folder it names, below the workspace (UTF-8)
  };
  const Case cases[] = {
      {"ja_JP.eucJP", "EUC-JP",
       "\xCA\xD1\xB4\xB9\xA4\xAC\xC0\xB5\xBE\xEF\xA4\xCB\xBD\xAA\xCE\xBB\xA4\xB7\xA4\xDE\xA4\xB7"
       "\xA4\xBF\xA1\xA3",
       "\xCA\xD1\xB4\xB9\xB8\xB5\xA4\xCE\xA5\xD5\xA5\xA9\xA5\xEB\xA5\xC0\xA4\xAC\xB8\xAB\xA4\xC4"
       "\xA4\xAB\xA4\xEA\xA4\xDE\xA4\xBB\xA4\xF3\x3A\x20",
       "D:\\new\\\xC9\xBD\xB7\xD7\xBB\xBB\\\xA5\xBD\xA1\xBC\xA5\xB9",  // 表計算\ソース
       "new/\xE8\xA1\xA8\xE8\xA8\x88\xE7\xAE\x97/\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9"},
      {"ja_JP.SJIS", "SHIFT_JIS",
       "\x95\xCF\x8A\xB7\x82\xAA\x90\xB3\x8F\xED\x82\xC9\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB5"
       "\x82\xBD\x81\x42",
       "\x95\xCF\x8A\xB7\x8C\xB3\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F\x82\xAA\x8C\xA9\x82\xC2"
       "\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x3A\x20",
       "D:\\new\\\x95\x5C\x8C\x76\x8E\x5A\\\x83\x5C\x81\x5B\x83\x58",  // 表計算\ソース
       "new/\xE8\xA1\xA8\xE8\xA8\x88\xE7\xAE\x97/\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9"},
  };
  for (const Case& c : cases) {
    // -c: Shift_JIS is not ASCII-compatible at 0x5C and 0x7E, which localedef
    // only warns about.
    const std::string make = std::string("localedef -c -i ja_JP -f ") + c.charmap + " '" + locales +
                             "/" + c.locale + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0 && !ws.Exists(std::string("locales/") + c.locale)) {
      GTEST_SKIP() << "no locale sources for " << c.locale;
    }
    const std::map<std::string, std::string> env = {{"LOCPATH", locales}, {"LC_ALL", c.locale}};
    const std::string destination = std::string("D:\\new\\") + c.charmap;
    CliResult done =
        RunCli({"--system-dir", ws.Path("sys"), "convert", "--yes", "D:\\old\\B-1", destination},
               ws.Path("home"), env);
    EXPECT_EQ(done.status, 0) << c.locale;
    EXPECT_EQ(done.out, c.completed + "\n") << c.locale;
    CliResult refused =
        RunCli({"--system-dir", ws.Path("sys"), "convert", "D:\\old\\B-9", "D:\\new\\X"},
               ws.Path("home"), env);
    EXPECT_EQ(refused.status, 1) << c.locale;
    EXPECT_EQ(refused.err, c.not_found + "D:\\old\\B-9\n") << c.locale;
    // Arguments come in the same character set: the folder they name is made
    // (by its UTF-8 name), and the text is that of the folder typed.
    CliResult typed =
        RunCli({"--system-dir", ws.Path("sys"), "convert", "--yes", "D:\\old\\B-1", c.typed},
               ws.Path("home"), env);
    EXPECT_EQ(typed.status, 0) << c.locale << "\n" << typed.err;
    EXPECT_EQ(ws.Get(c.made + "/K100.TXT"), "G100 bytes\r\n") << c.locale;
    std::filesystem::remove_all(ws.Path(c.made));
  }
  EXPECT_EQ(ws.Get("new/EUC-JP/K100.TXT"), "G100 bytes\r\n");
}

// A folder unpacked from a Windows archive without a code page: its name and
// most of its files' names are code page 932 bytes. Named on the command line
// by its host path or in drive-letter form, it converts; every file is copied
// under the bytes of its name; the folders the run makes are named in UTF-8.
TEST_F(CliTest, FolderUnpackedFromAWindowsArchive) {
  const std::string log = "\x92\x8C\x8F\xF3\x90\x7D";                   // 柱状図, code page 932
  const std::string log_utf8 = "\xE6\x9F\xB1\xE7\x8A\xB6\xE5\x9B\xB3";  // 柱状図, UTF-8
  const std::string memo = "\x83\x81\x83\x82.txt";                      // メモ.txt
  const std::string hyo = "\x95\x5C.txt";                               // 表.txt
  const std::string neither = "a\x80\xFF.dat";
  const std::string geo_utf8 = "\xE5\x9C\xB0\xE8\xB3\xAA.txt";  // 地質.txt, UTF-8
  for (const std::string& folder : {"old/" + log, "old/" + log + "2"}) {
    ws.Put(folder + "/N1A.TXT", "1,1.50,0,0,0,0,0,0\r\n");
    ws.Put(folder + "/G100.TXT", "G100 bytes\r\n");
    ws.Put(folder + "/" + memo, "memo");
    ws.Put(folder + "/" + hyo, "hyo");
    ws.Put(folder + "/" + neither, "neither");
    ws.Put(folder + "/" + geo_utf8, "geo");
  }
  const std::vector<std::string> copied = {memo, hyo, neither, geo_utf8};
  struct Case {
    std::string source;       // as typed
    std::string destination;  // as typed
    std::string made;         // the destination folder the run makes, below the workspace
  };
  const Case cases[] = {
      {ws.Path("old/" + log), ws.Path("new/A"), "new/A"},
      {"D:\\old\\" + log + "2", "D:\\new\\" + log, "new/" + log_utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    CliResult r = Cli({"convert", "--yes", c.source, c.destination});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, U(texts::kCompleted) + "\n");
    for (const std::string& name : copied) {
      EXPECT_EQ(ws.Get(c.made + "/" + name), ws.Get("old/" + log + "/" + name)) << name;
    }
    EXPECT_EQ(ws.Get(c.made + "/K100.TXT"), "G100 bytes\r\n");
  }
  EXPECT_FALSE(ws.Exists("new/" + log));

  // A refusal names the host path as typed, in its characters.
  ws.Put("old/" + log + "/X1.txt", "  1,   1.00,0001,A\r\n");  // its run left it empty
  CliResult refused = Cli({"convert", "--yes", ws.Path("old/" + log), "D:\\new\\B"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "D:\\old\\" + log_utf8 + "\\ （" + ws.Path("old/") + log_utf8 +
                             "）: " + U(texts::kAlreadyConverted) + "\n");

  // Both spellings of one name in the source folder: refused, both named.
  ws.Put("old/BOTH/N1A.TXT", "1,1.50,0,0,0,0,0,0\r\n");
  ws.Put("old/BOTH/" + hyo, "cp932");
  ws.Put("old/BOTH/\xE8\xA1\xA8.txt", "utf-8");
  CliResult clash = Cli({"convert", "--yes", "D:\\old\\BOTH", "D:\\new\\BOTH"});
  EXPECT_EQ(clash.status, 1);
  const std::string utf8_name = U(u8"表.txt") + U(texts::kSpelledUtf8);
  const std::string cp932_name = U(u8"表.txt") + U(texts::kSpelledCp932);
  const std::string head = "D:\\old\\BOTH\\: " + U(texts::kCaseClash);
  const std::string and_ = U(texts::kNameClashAnd);
  EXPECT_TRUE(clash.err == head + utf8_name + and_ + cp932_name + "\n" ||
              clash.err == head + cp932_name + and_ + utf8_name + "\n")
      << clash.err;
  EXPECT_FALSE(ws.Exists("new/BOTH"));
}

// A destination below a plain file can never be made: a refusal before the
// run, which leaves the source as it was (not even the empty X1.txt of the
// run's checks) and the file too.
TEST_F(CliTest, ADestinationBelowAFileIsRefusedBeforeTheRun) {
  ws.Put("new", "a plain file where a folder should be");
  Tree before = ws.Snapshot("old");
  CliResult r = Cli({"convert", "--yes", ws.Path("old/B-1"), ws.Path("new/B-1")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, U(texts::kCannotCreateFolder) + ws.Path("new/B-1") +
                       U(texts::kReasonNotAFolder) + "\n");
  EXPECT_EQ(ws.Snapshot("old"), before);
  EXPECT_EQ(ws.Get("new"), "a plain file where a folder should be");
}

TEST_F(CliTest, StartUpWithoutPatternFolderEndsWithStatus2) {
  ws.Remove("sys/Dozozi32.ini");
  CliResult r = Cli({"convert", "--yes", "D:\\old\\B-1", "D:\\new"});
  EXPECT_EQ(r.status, 2);
  // The old text, then the settings file looked for and the setup command.
  EXPECT_EQ(r.err, U(texts::kNoDozozi) + "\n" + U(texts::kLookedForSettings) + ws.Path("sys") +
                       "/Dozozi32.ini" + U(texts::kWriteSettingsWith) + "\n");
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

TEST_F(CliTest, HelpExplainsTheCommandsAndTheDriveMap) {
  // An overview: every command, the common options, the drive map, and where
  // the rest is.
  CliResult r = Cli({"--help"}, false);
  EXPECT_EQ(r.status, 0);
  for (const char* word :
       {"convert", "batch", "setup", "patterns", "log", "--drive", "--system-dir", "drives.ini",
        "Dozozi32.ini", "Dozozi.ini", "VER4CONV_SYSTEM_DIR", "--version"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  EXPECT_NE(r.out.find("ver4conv " + U(u8"コマンド") + " --help"), std::string::npos);
  EXPECT_LT(std::count(r.out.begin(), r.out.end(), '\n'), 60) << r.out;
  for (const char* word : {"--yes", "--no", "--dry-run", "B-1", "../WORK/R"}) {
    EXPECT_NE(Cli({"convert", "--help"}, false).out.find(word), std::string::npos) << word;
  }
  for (const char* word : {"--pattern-folder", "--old-pattern-folder", "Dozozi32.ini"}) {
    EXPECT_NE(Cli({"setup", "--help"}, false).out.find(word), std::string::npos) << word;
  }
  for (const char* word : {"--yes", "--no", "--dry-run", "N1A.txt"}) {
    EXPECT_NE(Cli({"batch", "--help"}, false).out.find(word), std::string::npos) << word;
  }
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
  const CliResult setup =
      Cli({"--system-dir", sys, "setup", "--pattern-folder", ws.Path("pat")}, false);
  ASSERT_EQ(setup.status, 0);
  // Without Dozozi.ini the old folder is still unset, and setup says so.
  EXPECT_NE(setup.out.find(U(texts::kOldFolderStillUnset) + sys + "/Dozozi.ini\n"),
            std::string::npos)
      << setup.out;
  ws.MakeFolder("new");
  CliResult r = Cli({"--system-dir", sys, "convert", ws.Path("old/B-1"), ws.Path("new")}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, UncodedLayerLine());
  EXPECT_EQ(ws.Get("new/memo.doc"), "notes");
}

}  // namespace
}  // namespace ver4
