/*
 * Checks the drive-letter file layer by giving it Windows-style paths in code page 932 and then
 * looking at the host folder underneath. GoogleTest builds a new fixture for each test, so a test
 * starts from its own workspace, its own drive table and C: as the current drive. Calls take
 * ctx_.Process.Files, which carries the drives, the current drive and the Fs pointer. A test that
 * needs a disk failure points Fs at a FaultyHostFs, which passes calls on to the real disk except
 * where it is told to fail. Results are compared with the workspace's own view of names and bytes,
 * and failures by the code page 932 text in their Status.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/faulty_host_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

// The second byte of both characters is 0x5C, the same value as a backslash. Code that split a
// path byte by byte would cut these names in two.
const std::string kHyo = "\x95\x5C";  // 表
const std::string kSo = "\x83\x5C";   // ソ

// Searching backwards from position 0 can only match at position 0, which makes rfind a prefix
// test. The message is UTF-8 and the status text is code page 932, so the message is converted
// before the comparison.
bool StartsWith(const std::string& text, std::u8string_view message) {
  return text.rfind(Cp932Text(message), 0) == 0;
}

// Drive C: is a temporary folder holding
//   DATA/B-1/N1A.TXT, DATA/B-1/x1.TXT, 表/ソ.TXT, CL/a.txt, CL/A.TXT, Sub/, SUB/
// and drive D: a folder that does not exist.
class FilesTest : public ::testing::Test {
 protected:
  // The CL files and the Sub and SUB folders differ in letter case alone, so the host file system
  // under the workspace must be case-sensitive for these tests to mean anything.
  void SetUp() override {
    ws_.MakeFolder("DATA/B-1");
    ws_.Put("DATA/B-1/N1A.TXT", "layer\r\n");
    ws_.Put("DATA/B-1/x1.TXT", "old x1");
    ws_.MakeFolder("表");
    ws_.Put("表/ソ.TXT", "so");
    ws_.MakeFolder("CL");
    ws_.Put("CL/a.txt", "lower");
    ws_.Put("CL/A.TXT", "upper");
    ws_.MakeFolder("Sub");
    ws_.MakeFolder("SUB");
    ws_.MapDrive(ctx_.Process.Files.Drives, 'C');
    ctx_.Process.Files.Drives.Set('D', ws_.Path("absent"));
    ctx_.Process.Files.CurrentDrive = 'C';
  }

  // Members are destroyed in reverse order, so the context goes away before the workspace its
  // drives point into.
  Workspace ws_;
  Context ctx_;
};

// A path that leads nowhere is still a successful resolution: problem is kNone and kind is
// kMissing. Levels that exist take their spelling from the disk, and from the first missing level
// on the written spelling stays, so C:\data\NOPE\F.txt becomes /DATA/NOPE/F.txt.
TEST_F(FilesTest, ResolvesEachNameExactlyFirstThenWithoutLetterCase) {
  struct Case {
    std::string path;
    std::string host;  // below the root
    EntryKind kind;
  };
  const Case cases[] = {
      {"C:\\DATA\\B-1\\N1A.TXT", "/DATA/B-1/N1A.TXT", EntryKind::kFile},
      {"c:\\data\\b-1\\n1a.txt", "/DATA/B-1/N1A.TXT", EntryKind::kFile},
      {"C:\\DATA\\B-1\\X1.txt", "/DATA/B-1/x1.TXT", EntryKind::kFile},  // replaced, not joined
      {"C:\\DATA\\B-1\\New.Txt", "/DATA/B-1/New.Txt", EntryKind::kMissing},
      {"C:\\data\\NOPE\\F.txt", "/DATA/NOPE/F.txt", EntryKind::kMissing},
      {"C:\\DATA\\\\B-1\\", "/DATA/B-1", EntryKind::kFolder},
      {"C:data", "/DATA", EntryKind::kFolder},
      {"\\DATA\\B-1", "/DATA/B-1", EntryKind::kFolder},  // the current drive
      {"C:\\" + kHyo + "\\" + kSo + ".txt", "/表/ソ.TXT", EntryKind::kFile},
      {"C:\\CL\\a.txt", "/CL/a.txt", EntryKind::kFile},  // an exact match is no clash
      {"C:\\CL\\A.TXT", "/CL/A.TXT", EntryKind::kFile},
      {"C:\\DATA\\..\\..\\..\\x", "/x", EntryKind::kMissing},  // never above the root
      {"C:\\.\\DATA\\.", "/DATA", EntryKind::kFolder},
  };
  for (const auto& c : cases) {
    const ResolvedPath r = ResolvePath(ctx_.Process.Files, c.path);
    ASSERT_EQ(r.problem, PathProblem::kNone) << c.path << ": " << Cp932ToUtf8Lossy(r.status.text);
    EXPECT_EQ(r.host, ws_.Root() + c.host) << c.path;
    EXPECT_EQ(r.kind, c.kind) << c.path;
  }
  // A drive root has no component to match, so the result is the mapped folder itself with nothing
  // appended.
  const ResolvedPath root = ResolvePath(ctx_.Process.Files, "C:\\");
  EXPECT_EQ(root.host, ws_.Root());
  EXPECT_EQ(root.kind, EntryKind::kFolder);
}

// Listing a folder is the fallback for a name that fails the exact lookup. The counter tells the
// two routes apart, which the resolved path alone could not.
TEST_F(FilesTest, ListsAFolderOnlyWhenTheExactNameIsMissing) {
  testing::FaultyHostFs fs;
  ctx_.Process.Files.Fs = &fs;
  ASSERT_EQ(ResolvePath(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT").kind, EntryKind::kFile);
  EXPECT_EQ(fs.Count(testing::FsOp::kList), 0u);
  ASSERT_EQ(ResolvePath(ctx_.Process.Files, "C:\\data\\b-1\\n1a.txt").kind, EntryKind::kFile);
  // Here data, b-1 and n1a.txt each miss their exact name, so the root, DATA and B-1 are listed in
  // turn. The count runs on from the first lookup, which added nothing to it.
  EXPECT_EQ(fs.Count(testing::FsOp::kList), 3u);  // once per level
}

// Covers the paths that give a problem instead of a location. Each must set the matching problem
// code, a false status and a text that begins with the matching message.
TEST_F(FilesTest, ReportsWhatStopsAPath) {
  ws_.Put("plain", "x");
  ctx_.Process.Files.Drives.Set('E', ws_.Path("plain"));
  struct Case {
    std::string path;
    PathProblem problem;
    std::u8string_view message;
  };
  // A clash needs two things: no entry with the exact name, and several that match without letter
  // case. C:\CL\a.TXT fits neither a.txt nor A.TXT exactly, so it is ambiguous, while C:\CL\a.txt
  // in the earlier test is not. DATA\B-1 is malformed because it has neither a drive nor a leading
  // backslash. The path with a zero byte passes its length, 6, because a plain C string would end
  // at the zero and arrive as the valid path C:\a.
  const Case cases[] = {
      {"Q:\\DATA", PathProblem::kNoSuchDrive, texts::kNoSuchDrive},
      {"D:\\DATA", PathProblem::kNotReady, texts::kDriveNotReady},
      {"E:\\", PathProblem::kNotReady, texts::kDriveNotReady},  // the root is a plain file
      {"C:\\DATA\\B-1\\N1A.TXT\\X", PathProblem::kThroughFile, texts::kNotAFolder},
      {"C:\\plain\\x\\y", PathProblem::kThroughFile, texts::kNotAFolder},
      {"C:\\CL\\a.TXT", PathProblem::kCaseClash, texts::kNameClash},
      {"C:\\sub\\x", PathProblem::kCaseClash, texts::kNameClash},
      {"C:\\\x85\x40", PathProblem::kUnconvertible, texts::kPathInvalid},
      {"DATA\\B-1", PathProblem::kMalformed, texts::kPathInvalid},
      {"", PathProblem::kMalformed, texts::kPathInvalid},
      {"1:\\x", PathProblem::kMalformed, texts::kPathInvalid},
      {"C:\\a/../..", PathProblem::kMalformed, texts::kPathInvalid},
      {std::string("C:\\a\0b", 6), PathProblem::kMalformed, texts::kPathInvalid},
  };
  for (const auto& c : cases) {
    const ResolvedPath r = ResolvePath(ctx_.Process.Files, c.path);
    EXPECT_EQ(r.problem, c.problem) << c.path;
    EXPECT_FALSE(r.status) << c.path;
    EXPECT_TRUE(StartsWith(r.status.text, c.message)) << Cp932ToUtf8Lossy(r.status.text);
  }
}

// Both clashing names are reported, as fields and as full paths in the message, so that a user can
// see which two files to tell apart.
TEST_F(FilesTest, ClashNamesBothEntries) {
  const ResolvedPath r = ResolvePath(ctx_.Process.Files, "C:\\CL\\a.TXT");
  ASSERT_EQ(r.problem, PathProblem::kCaseClash);
  std::vector<std::string> names = {r.clash_a, r.clash_b};
  // The two names may come in either order, so they are sorted first. In byte order A.TXT comes
  // before a.txt.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "a.txt"}));
  EXPECT_NE(r.status.text.find("C:\\CL\\a.txt"), std::string::npos);
  EXPECT_NE(r.status.text.find("C:\\CL\\A.TXT"), std::string::npos);

  std::string a, b;
  // FindCaseClash takes a folder, itself found without regard to letter case, and looks for two
  // files inside it whose names differ only in case.
  ASSERT_TRUE(FindCaseClash(ctx_.Process.Files, "C:\\cl\\", a, b));
  names = {a, b};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "a.txt"}));
  EXPECT_FALSE(FindCaseClash(ctx_.Process.Files, "C:\\DATA\\B-1", a, b));
  EXPECT_FALSE(
      FindCaseClash(ctx_.Process.Files, "C:\\", a, b));  // Sub and SUB are folders, not files
}

// A lower-case letter is accepted and stored as upper case. SetUp itself sets only C: and D:, so
// the first check relies on a Z: drive that is already there.
TEST_F(FilesTest, MakesOnlyAReadyDriveCurrent) {
  EXPECT_TRUE(MakeDriveCurrent(ctx_.Process.Files, 'z'));
  EXPECT_EQ(ctx_.Process.Files.CurrentDrive, 'Z');
  Status s = MakeDriveCurrent(ctx_.Process.Files, 'Q');
  EXPECT_FALSE(s);
  EXPECT_EQ(s.text, Cp932Text(texts::kNoSuchDrive) + "Q:");
  s = MakeDriveCurrent(ctx_.Process.Files, 'D');
  EXPECT_FALSE(s);
  EXPECT_EQ(s.text, Cp932Text(texts::kDriveNotReady) + "D:");
  // The two refused drives must leave the current drive as it was, still Z from the first call.
  EXPECT_EQ(ctx_.Process.Files.CurrentDrive, 'Z');
  EXPECT_TRUE(MakeDriveCurrent(ctx_.Process.Files, 'c'));
  EXPECT_EQ(ctx_.Process.Files.CurrentDrive, 'C');
}

// The length is 7 for the five letters of layer plus CR and LF. An empty file gives 0, while a
// missing file, a folder, a path through a file and an unknown drive all give -1, so a caller must
// not treat 0 as failure.
TEST_F(FilesTest, LengthsAndExistence) {
  ws_.Put("DATA/E.TXT", "");
  EXPECT_EQ(FileLength(ctx_.Process.Files, "C:\\data\\b-1\\n1a.txt"), 7);
  EXPECT_EQ(FileLength(ctx_.Process.Files, "C:\\DATA\\e.txt"), 0);
  EXPECT_EQ(FileLength(ctx_.Process.Files, "C:\\DATA\\B-1\\none.txt"), -1);
  EXPECT_EQ(FileLength(ctx_.Process.Files, "C:\\DATA"), -1);
  EXPECT_EQ(FileLength(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT\\B.TXT"), -1);
  EXPECT_EQ(FileLength(ctx_.Process.Files, "Q:\\x"), -1);
  EXPECT_TRUE(FileExists(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.txt"));
  EXPECT_FALSE(FileExists(ctx_.Process.Files, "C:\\DATA\\B-1"));
  EXPECT_TRUE(FolderExists(ctx_.Process.Files, "C:\\data\\B-1\\"));
  EXPECT_FALSE(FolderExists(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT"));
  EXPECT_FALSE(FolderExists(ctx_.Process.Files, "D:\\"));
}

// X1.txt finds x1.TXT, so the bytes change and the name on disk stays. New.Txt finds nothing and
// is created as written.
TEST_F(FilesTest, WritesKeepTheWrittenNameOnlyWhenNothingMatches) {
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\DATA\\B-1\\X1.txt", "new x1"));
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\DATA\\B-1\\New.Txt", "n"));
  EXPECT_EQ(ws_.Names("DATA/B-1"), (std::vector<std::string>{"N1A.TXT", "New.Txt", "x1.TXT"}));
  EXPECT_EQ(ws_.Get("DATA/B-1/x1.TXT"), "new x1");

  // NEW.TXT now matches the New.Txt made above, so this step depends on the earlier write and must
  // add no second file.
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\DATA\\B-1\\NEW.TXT", "n+more"));
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\DATA\\B-1\\Fresh.txt", "f"));
  EXPECT_EQ(ws_.Get("DATA/B-1/New.Txt"), "n+more");
  EXPECT_EQ(ws_.Get("DATA/B-1/Fresh.txt"), "f");

  // Writing does not create missing folders. The text starts with the message and the path as the
  // caller wrote it, and a reason may follow.
  Status s = WriteWholeFile(ctx_.Process.Files, "C:\\NOPE\\F.txt", "x");
  EXPECT_FALSE(s);
  EXPECT_EQ(s.text.rfind(Cp932Text(texts::kCannotWrite) + "C:\\NOPE\\F.txt", 0), 0u);
  EXPECT_FALSE(WriteWholeFile(ctx_.Process.Files, "C:\\DATA", "x"));
  EXPECT_FALSE(ws_.Exists("NOPE"));
}

TEST_F(FilesTest, ReadsEveryByteBack) {
  // These are bytes that text handling tends to damage: a zero byte, CR LF, 0x1A (end of file in
  // DOS text mode) and bytes above 0x7F. The explicit length of 10 keeps the zero byte from ending
  // the string early.
  std::string bytes(
      "a\0b\r\n\x1A\x80\xFF"
      "\x95\x5C",
      10);
  bytes += std::string(200000, 'x');  // more than one read
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\bytes.bin", bytes));
  // The old content shows that a read replaces the string instead of appending to it. Further
  // down, the same value shows that a failed read empties it.
  std::string back = "stale";
  ASSERT_TRUE(ReadWholeFile(ctx_.Process.Files, "C:\\BYTES.BIN", back));
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(ws_.Get("bytes.bin"), bytes);

  back = "stale";
  EXPECT_FALSE(ReadWholeFile(ctx_.Process.Files, "C:\\none.bin", back));
  EXPECT_EQ(back, "");
  EXPECT_FALSE(ReadWholeFile(ctx_.Process.Files, "C:\\DATA", back));
}

// The file is on disk, so the path resolves, and only the open that follows fails. This stands for
// a file removed between those two steps, which must be reported and not taken for an empty file.
TEST_F(FilesTest, FileThatVanishesBeforeTheReadIsAFailure) {
  testing::FaultyHostFs fs;
  // A hook returns 0 to let a call go through, or a negative errno to make it fail with that
  // error.
  fs.SetHook(
      [](const testing::FsCall& call) { return call.op == testing::FsOp::kOpen ? -ENOENT : 0; });
  ctx_.Process.Files.Fs = &fs;
  std::string out = "stale";
  const Status s = ReadWholeFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", out);
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kCannotRead));
  EXPECT_EQ(out, "");
}

// A file whose name differs only in letter case counts as existing, so its bytes stay and no
// second file appears. A folder of that name is a failure, not a match.
TEST_F(FilesTest, CreateIfMissingLeavesAnExistingFileAlone) {
  ASSERT_TRUE(CreateIfMissing(ctx_.Process.Files, "C:\\DATA\\B-1\\n1a.txt"));
  EXPECT_EQ(ws_.Get("DATA/B-1/N1A.TXT"), "layer\r\n");
  ASSERT_TRUE(CreateIfMissing(ctx_.Process.Files, "C:\\DATA\\B-1\\X9.txt"));
  EXPECT_TRUE(ws_.Exists("DATA/B-1/X9.txt"));
  EXPECT_EQ(ws_.Get("DATA/B-1/X9.txt"), "");
  EXPECT_FALSE(CreateIfMissing(ctx_.Process.Files, "C:\\DATA"));
}

// Create checks the path but leaves the old bytes in place, and the text collects in memory until
// Close. Until then the old file can still be read whole.
TEST_F(FilesTest, OutputFileWritesAtClose) {
  OutputFile out;
  ASSERT_TRUE(out.Create(ctx_.Process.Files, "C:\\DATA\\B-1\\x1.txt"));
  out.Write("1");
  out.WriteLineEnd();
  out.Write("2,");
  EXPECT_EQ(ws_.Get("DATA/B-1/x1.TXT"), "old x1");  // nothing written yet
  ASSERT_TRUE(out.Close());
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(ws_.Get("DATA/B-1/x1.TXT"), "1\r\n2,");
  EXPECT_TRUE(out.Close());  // closing twice writes nothing more

  OutputFile bad;
  EXPECT_FALSE(bad.Create(ctx_.Process.Files, "Q:\\x.txt"));
  EXPECT_FALSE(bad.IsOpen());
  EXPECT_FALSE(bad.Create(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT\\x.txt"));
}

TEST_F(FilesTest, OutputFileReportsAFullDisk) {
  // Of the five bytes only three fit. Create still succeeds and the error first shows at Close, so
  // a caller that ignores the Status of Close loses it.
  testing::FaultyHostFs fs;
  fs.DiskFullAfter(3);
  ctx_.Process.Files.Fs = &fs;
  OutputFile out;
  ASSERT_TRUE(out.Create(ctx_.Process.Files, "C:\\full.txt"));
  out.Write("12345");
  const Status s = out.Close();
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kCannotWrite));
  EXPECT_NE(s.text.find(Cp932Text(texts::kDiskFull)), std::string::npos);
}

TEST_F(FilesTest, ListsPlainFilesAndFolders) {
  ws_.MakeFolder("L/dir");
  ws_.Put("L/file.txt", "f");
  ws_.Put("L/.hidden", "h");
  ws_.Put("L/€.txt", "euro");  // no code page 932 name
  std::filesystem::create_symlink("file.txt", ws_.Path("L/link.txt"));
  std::filesystem::create_symlink("dir", ws_.Path("L/linkdir"));
  std::filesystem::create_symlink("gone", ws_.Path("L/dangling"));

  // Sorted so that the checks do not depend on the order in which the entries are returned.
  auto names = [](const std::vector<FolderEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.host_name);
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(ctx_.Process.Files, "C:\\l\\", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{".hidden", "dangling", "dir", "file.txt",
                                                      "link.txt", "linkdir", "€.txt"}));
  // An entry that code page 932 cannot spell is still listed with its host_name. Its name may be
  // used only when has_name is true.
  for (const auto& e : entries) {
    EXPECT_EQ(e.has_name, e.host_name != "€.txt") << e.host_name;
    if (e.has_name) {
      EXPECT_EQ(e.name, e.host_name);
    }
  }
  ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\L", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"file.txt", "link.txt", "€.txt"}));
  ASSERT_TRUE(ListSubFolders(ctx_.Process.Files, "C:\\L", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"dir", "linkdir"}));

  // On the host this folder and its file have UTF-8 names, while the entry's name comes back in
  // code page 932.
  ASSERT_TRUE(ListFolder(ctx_.Process.Files, "C:\\" + kHyo, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, kSo + ".TXT");

  Status s = ListFolder(ctx_.Process.Files, "C:\\none", entries);
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kFolderMissing));
  s = ListPlainFiles(ctx_.Process.Files, "C:\\L\\file.txt", entries);
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kNotAFolder));
  // After the failures the list must hold nothing from the successful listing before them, so a
  // caller cannot work on stale entries.
  EXPECT_TRUE(entries.empty());
}

// The target C:\new\N1A.TXT resolves to NEW/n1a.txt, which keeps its spelling while its bytes are
// replaced. The old text is longer than the seven new bytes, so a copy that did not cut the file
// would show a tail.
TEST_F(FilesTest, CopiesBytesExactlyReplacingTheTarget) {
  ws_.MakeFolder("NEW");
  ws_.Put("NEW/n1a.txt", "a much longer old file that must not leave a tail");
  ASSERT_TRUE(CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\new\\N1A.TXT"));
  EXPECT_EQ(ws_.Names("NEW"), std::vector<std::string>{"n1a.txt"});
  EXPECT_EQ(ws_.Get("NEW/n1a.txt"), "layer\r\n");

  // Onto itself (other letter case): the bytes stay.
  ASSERT_TRUE(CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\DATA\\B-1\\n1a.txt"));
  EXPECT_EQ(ws_.Get("DATA/B-1/N1A.TXT"), "layer\r\n");

  // A missing source must not leave an empty target behind, and a missing target folder is not
  // created.
  Status s = CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\none", "C:\\NEW\\none");
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kCannotCopy));
  EXPECT_FALSE(ws_.Exists("NEW/none"));
  EXPECT_FALSE(CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\missing\\N1A.TXT"));
}

TEST_F(FilesTest, CopyOntoAFullDiskLeavesNoPartFile) {
  ws_.MakeFolder("NEW");
  testing::FaultyHostFs fs;
  // The source has seven bytes and only three fit, so the copy breaks off in the middle of the
  // data. The folder must then be empty again.
  fs.DiskFullAfter(3);
  ctx_.Process.Files.Fs = &fs;
  const Status s = CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\NEW\\N1A.TXT");
  EXPECT_FALSE(s);
  EXPECT_NE(s.text.find(Cp932Text(texts::kDiskFull)), std::string::npos);
  EXPECT_TRUE(ws_.Names("NEW").empty());
}

// A failed copy names the side that failed: the destination when it cannot be
// written (a read-only file there, a full disk), the source when it cannot be read.
TEST_F(FilesTest, CopyFailureNamesTheFileThatFailed) {
  ws_.MakeFolder("NEW");
  struct Case {
    const char* what;
    bool write_fails;
    int err;
  };
  for (const Case& c :
       {Case{"destination read-only", true, -EACCES}, Case{"destination full", true, -ENOSPC},
        Case{"source unreadable", false, -EIO}}) {
    SCOPED_TRACE(c.what);
    testing::FaultyHostFs fs;
    // A copy opens its source for reading and its target for writing, so testing O_WRONLY fails
    // the target's open alone. The other case lets both opens pass and fails the read.
    fs.SetHook([&](const testing::FsCall& call) {
      if (c.write_fails && call.op == testing::FsOp::kOpen && (call.flags & O_WRONLY)) return c.err;
      if (!c.write_fails && call.op == testing::FsOp::kRead) return c.err;
      return 0;
    });
    ctx_.Process.Files.Fs = &fs;
    // Both sides use the same file name, so the folder is what shows which file the message names.
    // The message must contain the failed side and must not mention the other.
    const std::string failed = c.write_fails ? "C:\\NEW\\" : "C:\\DATA\\B-1\\";
    const std::string other = c.write_fails ? "C:\\DATA\\B-1\\" : "C:\\NEW\\";
    Status s = CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\NEW\\N1A.TXT");
    EXPECT_FALSE(s);
    EXPECT_TRUE(StartsWith(s.text, texts::kCannotCopy));
    EXPECT_NE(s.text.find(failed + "N1A.TXT"), std::string::npos) << s.text;
    EXPECT_EQ(s.text.find(other), std::string::npos) << s.text;

    std::vector<FolderEntry> entries;
    // Listing still works under the hook, which touches only opens for writing and reads. The
    // first entry may be either file of the folder, so the check below takes the name from the
    // entry.
    ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\DATA\\B-1\\", entries));
    ASSERT_FALSE(entries.empty());
    s = CopyHostFile(ctx_.Process.Files, "C:\\DATA\\B-1\\", entries[0], "C:\\NEW\\");
    EXPECT_FALSE(s);
    EXPECT_NE(s.text.find(failed + entries[0].name), std::string::npos) << s.text;
    EXPECT_EQ(s.text.find(other), std::string::npos) << s.text;
    // The faulty file system ends with this pass of the loop, so the pointer must go back to the
    // real one before that.
    ctx_.Process.Files.Fs = &RealHostFs();
  }
}

// Writing a file anew where a link stands replaces the link: the file that
// the link shares keeps its bytes.
TEST_F(FilesTest, WritesAndCopiesReplaceLinksInsteadOfWritingThroughThem) {
  // Four names in NEW lead to the bytes of x1.TXT, two by hard link and two by symbolic link.
  // Cutting and rewriting a file in place would change x1.TXT through any of them, so its old
  // bytes at the end show that each link was replaced.
  ws_.MakeFolder("NEW");
  std::filesystem::create_hard_link(ws_.Path("DATA/B-1/x1.TXT"), ws_.Path("NEW/hard.txt"));
  std::filesystem::create_symlink("../DATA/B-1/x1.TXT", ws_.Path("NEW/soft.txt"));
  std::filesystem::create_hard_link(ws_.Path("DATA/B-1/x1.TXT"), ws_.Path("NEW/copy1.txt"));
  std::filesystem::create_symlink("../DATA/B-1/x1.TXT", ws_.Path("NEW/copy2.txt"));
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\NEW\\HARD.TXT", "new"));
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\NEW\\soft.txt", "new"));
  ASSERT_TRUE(CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\NEW\\copy1.txt"));
  ASSERT_TRUE(CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\NEW\\copy2.txt"));
  EXPECT_EQ(ws_.Get("DATA/B-1/x1.TXT"), "old x1");
  EXPECT_EQ(ws_.Get("NEW/hard.txt"), "new");
  EXPECT_EQ(ws_.Get("NEW/soft.txt"), "new");
  EXPECT_EQ(ws_.Get("NEW/copy1.txt"), "layer\r\n");
  EXPECT_EQ(ws_.Get("NEW/copy2.txt"), "layer\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(ws_.Path("NEW/soft.txt")));
  EXPECT_EQ(ws_.Names("NEW"),
            (std::vector<std::string>{"copy1.txt", "copy2.txt", "hard.txt", "soft.txt"}));
}

TEST_F(FilesTest, CopiesAFileByItsHostName) {
  ws_.MakeFolder("SRC");
  ws_.MakeFolder("DST");
  // This name has no code page 932 form, so no path string can reach the file. CopyHostFile can,
  // because it takes the listed entry and uses its host_name.
  ws_.Put("SRC/€.txt", "euro");
  ws_.Put("SRC/Plain.TXT", "plain");
  ws_.Put("DST/plain.txt", "old");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\SRC\\", entries));
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& e : entries)
    ASSERT_TRUE(CopyHostFile(ctx_.Process.Files, "C:\\SRC\\", e, "C:\\dst\\"));
  // Plain.TXT lands on the existing plain.txt, which keeps its spelling, so the folder holds two
  // files and not three.
  EXPECT_EQ(ws_.Names("DST"), (std::vector<std::string>{"plain.txt", "€.txt"}));
  EXPECT_EQ(ws_.Get("DST/€.txt"), "euro");
  EXPECT_EQ(ws_.Get("DST/plain.txt"), "plain");

  FolderEntry escape;
  escape.host_name = "../x";
  EXPECT_FALSE(CopyHostFile(ctx_.Process.Files, "C:\\SRC\\", escape, "C:\\DST\\"));
}

// A copy keeps the permission bits of its file whatever the umask: one kept
// from the group stays so, one shared with it stays shared. Never the set-id
// bits, never the owner (a copy belongs to whoever makes it).
TEST_F(FilesTest, CopiesKeepTheModeOfTheirFileWhateverTheUmask) {
  struct Case {
    mode_t umask;
    std::filesystem::perms mode, expected;
  };
  using P = std::filesystem::perms;
  // With umask 077 a newly created file gets at most 0600, so 0664 and 0755 are reached only if
  // the mode is set explicitly. 04755 becomes 0755 and 02770 becomes 0770, which drops the set-id
  // bits.
  const Case cases[] = {
      {022, P(0600), P(0600)},  {077, P(0600), P(0600)},  {077, P(0664), P(0664)},
      {022, P(0640), P(0640)},  {077, P(0755), P(0755)},  {022, P(0444), P(0444)},
      {022, P(04755), P(0755)}, {022, P(02770), P(0770)},
  };
  ws_.MakeFolder("SRC");
  ws_.MakeFolder("DST");
  // The umask belongs to the whole process, so it is saved here and put back after the loops for
  // the tests that follow.
  const mode_t umask_before = ::umask(022);
  for (const Case& c : cases) {
    ::umask(c.umask);
    for (const bool by_host_name : {false, true}) {
      for (const bool present : {false, true}) {
        const std::string name = "f.txt";
        // Both files are made anew for each combination, so no mode or bytes carry over from the
        // one before.
        std::filesystem::remove(ws_.Path("SRC/" + name));
        std::filesystem::remove(ws_.Path("DST/" + name));
        ws_.Put("SRC/" + name, "bytes");
        std::filesystem::permissions(ws_.Path("SRC/" + name), c.mode);
        // An existing target has a mode of its own, 0644 under umask 022 and 0600 under 077. The
        // copy must end with the source's mode, not with this one.
        if (present) ws_.Put("DST/" + name, "older bytes");  // 0666 less the umask
        Status copied;
        if (by_host_name) {
          std::vector<FolderEntry> entries;
          ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\SRC\\", entries));
          ASSERT_EQ(entries.size(), 1u);
          copied = CopyHostFile(ctx_.Process.Files, "C:\\SRC\\", entries[0], "C:\\DST\\");
        } else {
          copied = CopyFile(ctx_.Process.Files, "C:\\SRC\\f.txt", "C:\\DST\\f.txt");
        }
        const std::string what = "umask 0" + std::to_string(c.umask) + " mode " +
                                 std::to_string(static_cast<int>(c.mode)) +
                                 (by_host_name ? " by host name" : "") +
                                 (present ? " over a file" : "");
        ASSERT_TRUE(copied) << what << ": " << Cp932ToUtf8Lossy(copied.text);
        EXPECT_EQ(ws_.Get("DST/" + name), "bytes") << what;
        EXPECT_EQ(std::filesystem::status(ws_.Path("DST/" + name)).permissions(), c.expected)
            << what;
      }
    }
  }
  ::umask(umask_before);
}

// A symbolic link in place of a file is never read through: the copy fails,
// names the file, and leaves nothing at the target (an existing target stays).
TEST_F(FilesTest, CopiesNeverFollowALinkAtTheirFile) {
  ws_.Put("SECRET/shadow", "root:secret");
  std::filesystem::permissions(ws_.Path("SECRET/shadow"), std::filesystem::perms(0600));
  ws_.MakeFolder("SRC");
  // One link leads out of its folder by an absolute path and the other names a file beside it.
  // Both are refused as a source, so the rule does not depend on where a link points.
  std::filesystem::create_symlink(ws_.Path("SECRET/shadow"), ws_.Path("SRC/passwd"));
  std::filesystem::create_symlink("N1A.TXT", ws_.Path("DATA/B-1/SIBLING.TXT"));
  ws_.MakeFolder("DST");
  ws_.Put("DST/SIBLING.TXT", "kept");
  // Comparing the whole folder with this snapshot shows at once that no new file appeared and that
  // SIBLING.TXT kept its bytes.
  const testing::Tree before = ws_.Snapshot("DST");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\SRC\\", entries));
  ASSERT_EQ(entries.size(), 1u);  // still listed as a plain file
  Status by_host = CopyHostFile(ctx_.Process.Files, "C:\\SRC\\", entries[0], "C:\\DST\\");
  EXPECT_FALSE(by_host);
  EXPECT_TRUE(StartsWith(by_host.text, texts::kCannotCopy)) << Cp932ToUtf8Lossy(by_host.text);
  EXPECT_NE(by_host.text.find("C:\\SRC\\passwd"), std::string::npos);
  Status by_path = CopyFile(ctx_.Process.Files, "C:\\SRC\\passwd", "C:\\DST\\passwd");
  EXPECT_FALSE(by_path);
  EXPECT_NE(by_path.text.find("C:\\SRC\\passwd"), std::string::npos);
  Status sibling =
      CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\SIBLING.TXT", "C:\\DST\\SIBLING.TXT");
  EXPECT_FALSE(sibling);
  EXPECT_EQ(ws_.Snapshot("DST"), before);
  EXPECT_EQ(ws_.Get("SECRET/shadow"), "root:secret");
}

// The reason that follows a failure text is Japanese for the failures that real
// folders give (a read-only share, a folder in the way, a file in use).
TEST_F(FilesTest, FailureReasonsAreJapanese) {
  struct Case {
    int err;
    std::u8string_view reason;
  };
  for (const Case& c :
       {Case{-EACCES, texts::kReasonAccessDenied}, Case{-EPERM, texts::kReasonAccessDenied},
        Case{-EROFS, texts::kReasonReadOnly}, Case{-EIO, texts::kReasonIoError},
        Case{-EBUSY, texts::kReasonInUse}, Case{-ENOSPC, texts::kDiskFull}}) {
    SCOPED_TRACE(c.err);
    testing::FaultyHostFs fs;
    // Only the first remove fails, with the given error. The path resolves as usual, so the reason
    // in the text comes from the removal itself.
    fs.FailNth(testing::FsOp::kRemove, 1, c.err);
    ctx_.Process.Files.Fs = &fs;
    const Status s = DeleteFile(ctx_.Process.Files, "C:\\DATA\\B-1\\x1.TXT");
    ctx_.Process.Files.Fs = &RealHostFs();
    // The whole text is compared: message, path as written, then reason. EACCES and EPERM share
    // one reason.
    EXPECT_EQ(s.text,
              Cp932Text(texts::kCannotDelete) + "C:\\DATA\\B-1\\x1.TXT" + Cp932Text(c.reason));
  }
  // A folder where a file is expected, and a file that is not there.
  ws_.MakeFolder("NEW/K100.TXT");
  Status s = CopyFile(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\NEW\\K100.TXT");
  EXPECT_EQ(s.text, Cp932Text(texts::kCannotCopy) + "C:\\NEW\\K100.TXT" +
                        Cp932Text(texts::kReasonIsAFolder));
  s = DeleteFile(ctx_.Process.Files, "C:\\DATA\\B-1\\none.txt");
  EXPECT_EQ(s.text, Cp932Text(texts::kCannotDelete) + "C:\\DATA\\B-1\\none.txt" +
                        Cp932Text(texts::kReasonNotFound));
}

TEST_F(FilesTest, DeletesRenamesAndCreatesFolders) {
  ASSERT_TRUE(DeleteFile(ctx_.Process.Files, "C:\\data\\b-1\\X1.TXT"));
  EXPECT_FALSE(ws_.Exists("DATA/B-1/x1.TXT"));
  Status s = DeleteFile(ctx_.Process.Files, "C:\\DATA\\B-1\\x1.TXT");
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kCannotDelete));
  EXPECT_FALSE(DeleteFile(ctx_.Process.Files, "C:\\DATA"));

  ws_.Put("DATA/B-1/tmp.txt", "t");
  ws_.Put("DATA/B-1/k100.txt", "old");
  // TMP.TXT finds tmp.txt and K100.TXT finds the existing k100.txt. The target's bytes are
  // replaced and its spelling on disk stays.
  ASSERT_TRUE(RenameFile(ctx_.Process.Files, "C:\\DATA\\B-1\\TMP.TXT", "C:\\DATA\\B-1\\K100.TXT"));
  EXPECT_EQ(ws_.Names("DATA/B-1"), (std::vector<std::string>{"N1A.TXT", "k100.txt"}));
  EXPECT_EQ(ws_.Get("DATA/B-1/k100.txt"), "t");
  // A change of letter case alone takes the case as written.
  ASSERT_TRUE(RenameFile(ctx_.Process.Files, "C:\\DATA\\B-1\\k100.txt", "C:\\DATA\\B-1\\K100.TXT"));
  // Here source and target are the same entry, so keeping the target's spelling would make the
  // rename do nothing.
  EXPECT_EQ(ws_.Names("DATA/B-1"), (std::vector<std::string>{"K100.TXT", "N1A.TXT"}));
  EXPECT_FALSE(RenameFile(ctx_.Process.Files, "C:\\DATA\\B-1\\none", "C:\\DATA\\B-1\\x"));

  ASSERT_TRUE(CreateFolder(ctx_.Process.Files, "C:\\NEW"));
  // The parent is found without regard to letter case. An existing folder counts as success, but a
  // missing parent is not created and a file of that name is a failure.
  ASSERT_TRUE(CreateFolder(ctx_.Process.Files, "C:\\new\\B-2"));
  ASSERT_TRUE(CreateFolder(ctx_.Process.Files, "C:\\NEW\\B-2"));  // already there
  EXPECT_TRUE(ws_.Exists("NEW/B-2"));
  s = CreateFolder(ctx_.Process.Files, "C:\\X\\Y");
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kCannotCreateFolder));
  EXPECT_FALSE(CreateFolder(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT"));
}

// The folders themselves are compared, not their spellings, so a path through a link equals the
// direct one. Two identical paths are still not the same folder when nothing is there or when they
// lead to a file.
TEST_F(FilesTest, SameFolderThroughCaseAndLinks) {
  std::filesystem::create_directory_symlink("DATA", ws_.Path("link"));
  EXPECT_TRUE(SameFolder(ctx_.Process.Files, "C:\\DATA", "c:\\data\\"));
  EXPECT_TRUE(SameFolder(ctx_.Process.Files, "C:\\DATA\\B-1", "C:\\link\\B-1"));
  EXPECT_FALSE(SameFolder(ctx_.Process.Files, "C:\\DATA", "C:\\DATA\\B-1"));
  EXPECT_FALSE(SameFolder(ctx_.Process.Files, "C:\\none", "C:\\none"));
  EXPECT_FALSE(SameFolder(ctx_.Process.Files, "C:\\DATA\\B-1\\N1A.TXT", "C:\\DATA\\B-1\\N1A.TXT"));
}

TEST_F(FilesTest, FolderLockHoldsALockFile) {
  {
    FolderLock lock;
    ASSERT_TRUE(lock.Acquire(ctx_.Process.Files, "C:\\DATA\\", ".lock"));
    // A flock lock belongs to the open file, not to the process, so a second open here conflicts
    // as another program's would. LOCK_NB makes the attempt return at once instead of waiting on
    // the lock this test holds.
    const int fd = ::open(ws_.Path("DATA/.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(fd);
  }
  // The lock file stays on disk after the release, so it can be opened here without O_CREAT. Its
  // presence alone does not mean the folder is locked.
  const int fd = ::open(ws_.Path("DATA/.lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // released with the lock object
  ::close(fd);

  FolderLock none;
  const Status s = none.Acquire(ctx_.Process.Files, "C:\\none\\", ".lock");
  EXPECT_FALSE(s);
  EXPECT_TRUE(StartsWith(s.text, texts::kCannotLock));
}

}  // namespace
}  // namespace ver4
