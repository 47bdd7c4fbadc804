// The folder listings of a run: while a RunListings lives, each folder is
// listed once and the file services keep that listing true; every answer is
// the one a fresh look at the disk gives.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "support/faulty_host_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsOp;
using testing::Workspace;

// Drive C: is a temporary folder holding
//   DATA/B-1/N1A.TXT, DATA/B-1/x1.TXT, DATA/B-2/N1A.TXT, CL/a.txt, CL/A.TXT, plain,
//   DATA/B-1/表.txt and DATA/柱状図/N1A.TXT (names in code page 932 bytes, as
//   unpacked from a Windows archive), SP/表.txt in UTF-8 and in code page 932
// with every call counted by a FaultyHostFs.
class ListingsTest : public ::testing::Test {
 protected:
  // Everything is put on the disk through root_, past the counting file system, and before any
  // listing can be made, so the counts start at zero and a listing never predates the fixture.
  void SetUp() override {
    root_.MakeFolder("DATA/B-1");
    root_.Put("DATA/B-1/N1A.TXT", "layer\r\n");
    root_.Put("DATA/B-1/x1.TXT", "old x1");
    root_.MakeFolder("DATA/B-2");
    root_.Put("DATA/B-2/N1A.TXT", "other\r\n");
    root_.MakeFolder("CL");
    root_.Put("CL/a.txt", "lower");
    // CL holds two names that differ only in letter case, so the host file system under the
    // temporary folder has to tell cases apart; otherwise this would overwrite a.txt and leave no
    // clash to test.
    root_.Put("CL/A.TXT", "upper");
    // A plain file at the drive root, so that paths such as C:\plain\x try to go through something
    // that is not a folder.
    root_.Put("plain", "x");
    // The second byte of this character is 0x5C, the same byte as a backslash. Code that split the
    // path byte by byte would cut the name in two here.
    root_.Put("DATA/B-1/\x95\x5C.txt", "hyo");
    root_.Put("DATA/\x92\x8C\x8F\xF3\x90\x7D/N1A.TXT", "log\r\n");
    // The two files in SP have the same name in two encodings, E8 A1 A8 and 95 5C, so one DOS path
    // meets two host names. The listings must settle that just as the disk does.
    root_.Put("SP/\xE8\xA1\xA8.txt", "utf-8");
    root_.Put("SP/\x95\x5C.txt", "cp932");
    ctx_.Process.Files.Drives.Set('C', root_.Root());
    ctx_.Process.Files.CurrentDrive = 'C';
    ctx_.Process.Files.Fs = &fs_;
  }

  // What a resolution without the run's listings says: the disk as it is
  // (looked at past the counting file system).
  ResolvedPath Fresh(const std::string& path) {
    // The listings pointer is set aside, not destroyed, and put back below, so the run goes on
    // with what it had. The real file system is swapped in as well: a fresh look through fs_ would
    // add to its kList count and spoil the numbers that ChangeTest compares.
    FolderListings* listings = ctx_.Process.Files.Listings;
    ctx_.Process.Files.Listings = nullptr;
    ctx_.Process.Files.Fs = &RealHostFs();
    ResolvedPath r = ResolvePath(ctx_.Process.Files, path);
    ctx_.Process.Files.Listings = listings;
    ctx_.Process.Files.Fs = &fs_;
    return r;
  }

  // Resolves path through the run's listings and checks that the answer is the
  // disk's, in every part.
  void ExpectTrue(const std::string& path, const std::string& where) {
    // The first call may fill or use the run's listings; the second can do neither, since Fresh
    // switches them off. Each part is checked with EXPECT, so one wrong answer shows all its
    // differing fields at once.
    const ResolvedPath cached = ResolvePath(ctx_.Process.Files, path);
    const ResolvedPath fresh = Fresh(path);
    EXPECT_EQ(cached.problem, fresh.problem) << where << ": " << path;
    EXPECT_EQ(cached.host, fresh.host) << where << ": " << path;
    EXPECT_EQ(cached.kind, fresh.kind) << where << ": " << path;
    EXPECT_EQ(cached.status.text, fresh.status.text) << where << ": " << path;
    EXPECT_EQ(cached.clash_a, fresh.clash_a) << where << ": " << path;
    EXPECT_EQ(cached.clash_b, fresh.clash_b) << where << ": " << path;
  }

  Workspace root_;
  // ctx_ holds a bare pointer to fs_, so fs_ must stay declared before ctx_: members are destroyed
  // in reverse order, and the context then goes first.
  FaultyHostFs fs_;
  Context ctx_;
};

// Every name that a case below touches, in several spellings.
const char* const kProbes[] = {
    "C:\\DATA\\B-1\\N1A.TXT",
    "c:\\data\\b-1\\n1a.txt",
    "C:\\DATA\\B-1\\X1.txt",
    "C:\\DATA\\B-1\\x1.TXT",
    "C:\\DATA\\B-1\\NEW.TXT",
    "C:\\DATA\\B-1\\new.txt",
    "C:\\DATA\\B-1\\K100.TXT",
    "C:\\DATA\\B-2\\N1A.TXT",
    "c:\\data\\b-2\\x1.txt",
    "C:\\DATA\\B-2\\K100.TXT",
    "C:\\DATA\\NEWF",
    "C:\\data\\newf\\F.TXT",
    "C:\\DATA\\NEWF\\f.txt",
    "C:\\CL\\a.TXT",
    "C:\\plain\\x",
    // Names in code page 932 (表, 柱状図, 資料).
    "C:\\DATA\\B-1\\\x95\x5C.txt",
    "c:\\data\\b-1\\\x95\x5C.TXT",
    "C:\\DATA\\B-2\\\x95\x5C.txt",
    "C:\\DATA\\B-1\\\x8E\x91\x97\xBF.txt",
    "C:\\DATA\\\x92\x8C\x8F\xF3\x90\x7D\\N1A.TXT",
    "C:\\SP\\\x95\x5C.txt",
};

// One change made through the file services, with its expected outcome. The change gets the faulty
// file system too, so that a case can arm a failure just before its own call.
struct ChangeCase {
  // Becomes part of the test's name, so it must be unique in the suite and made of letters and
  // digits only.
  const char* name;
  std::function<Status(FileServices&, FaultyHostFs&)> change;
  bool succeeds;
  uint64_t new_listings;  // listings made by the change and the probes after it
};

// ListingsTest is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ChangeTest : public ListingsTest, public ::testing::WithParamInterface<ChangeCase> {};

// Probes all names, makes the change, then probes them all again. The first round fills the
// listings, so the second shows whether the change was carried into them or left them stale.
TEST_P(ChangeTest, ListingStaysTrueAfterTheRunsOwnChange) {
  const ChangeCase& c = GetParam();
  RunListings listings(ctx_.Process.Files);
  // Every folder concerned is listed before the change.
  for (const char* probe : kProbes) ExpectTrue(probe, "before");
  // Taken after the first round of probes, so the difference below counts only listings made by
  // the change and by the second round. The fresh looks go to the real file system and are not in
  // it.
  const uint64_t lists_before = fs_.Count(FsOp::kList);

  const Status s = c.change(ctx_.Process.Files, fs_);
  // Status texts are in code page 932; they are turned into UTF-8 only to be readable in the test
  // output.
  EXPECT_EQ(static_cast<bool>(s), c.succeeds) << Cp932ToUtf8Lossy(s.text);
  for (const char* probe : kProbes) ExpectTrue(probe, "after");
  // Zero means the listing was updated in place. A change that threw the listing away would still
  // give true answers, but the probes would have to list the folder again and the count would show
  // it.
  EXPECT_EQ(fs_.Count(FsOp::kList) - lists_before, c.new_listings);
  // Guards the check above: if listings no longer passed through fs_, both counts would stay 0 and
  // every case expecting 0 would pass without proving anything.
  EXPECT_GT(lists_before, 0u);
}

// Only writes; the checking is done by the probes that ChangeTest runs afterwards. The bytes do
// not matter to them, since they compare names, kinds and problems and not contents.
Status WriteThenCheck(FileServices& ctx, const std::string& path) {
  return WriteWholeFile(ctx, path, "new bytes");
}

INSTANTIATE_TEST_SUITE_P(
    EveryChange, ChangeTest,
    ::testing::Values(
        ChangeCase{"WriteOfANewName",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // No spelling of this name exists yet. Afterwards the probes NEW.TXT and
                     // new.txt must both find the host name New.txt.
                     return WriteThenCheck(ctx, "C:\\DATA\\B-1\\New.txt");
                   },
                   true, 0},
        ChangeCase{"WriteOverAnotherLetterCase",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // The disk has x1.TXT, which differs from the name asked for only in letter
                     // case. A listing that took X1.txt for a second file would no longer agree
                     // with the disk.
                     return WriteThenCheck(ctx, "C:\\DATA\\B-1\\X1.txt");
                   },
                   true, 0},
        ChangeCase{"OutputFile",
                   [](FileServices& ctx, FaultyHostFs&) {
                     OutputFile out;
                     // A failed Create ends the case at once with its own status; otherwise the
                     // outcome is that of Close.
                     if (Status s = out.Create(ctx, "C:\\DATA\\B-1\\K100.TXT"); !s) return s;
                     out.Write("k");
                     return out.Close();
                   },
                   true, 0},
        ChangeCase{"SafeReplaceOfANewName",
                   [](FileServices& ctx, FaultyHostFs&) {
                     return ReplaceFileSafely(ctx, "C:\\DATA\\B-1\\NEW.TXT", "safe");
                   },
                   true, 0},
        ChangeCase{"CreateIfMissing",
                   [](FileServices& ctx, FaultyHostFs&) {
                     return CreateIfMissing(ctx, "C:\\DATA\\B-1\\new.txt");
                   },
                   true, 0},
        ChangeCase{"Delete",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // The drive, folders and file are all spelled otherwise than on the disk, yet
                     // the entry x1.TXT must leave the listing, so that both X1.txt and x1.TXT are
                     // then missing.
                     return DeleteFile(ctx, "c:\\data\\b-1\\X1.TXT");
                   },
                   true, 0},
        ChangeCase{"DeleteThenCreateTakesTheNameAsWritten",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // The write starts from a listing that the delete has already changed, so
                     // this tests two updates in a row, on the same name in two spellings.
                     if (Status s = DeleteFile(ctx, "C:\\DATA\\B-1\\x1.TXT"); !s) return s;
                     return WriteThenCheck(ctx, "C:\\DATA\\B-1\\X1.txt");
                   },
                   true, 0},
        ChangeCase{"RenameIntoAnotherFolder",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // One call changes two listings: the name must leave B-1 and appear in B-2 as
                     // X1.TXT. The probes look in both folders.
                     return RenameFile(ctx, "C:\\DATA\\B-1\\x1.txt", "C:\\DATA\\B-2\\X1.TXT");
                   },
                   true, 0},
        ChangeCase{"RenameToOtherLetterCase",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // Both names match the same entry when case is ignored. A listing that added
                     // the new name and then dropped the old one regardless of case would lose
                     // both.
                     return RenameFile(ctx, "C:\\DATA\\B-1\\x1.TXT", "C:\\DATA\\B-1\\X1.txt");
                   },
                   true, 0},
        ChangeCase{"RenameOverAFileOfOtherCase",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // The target is on the disk as x1.TXT. Afterwards N1A.TXT must be missing
                     // from B-1 and a single file must answer to every spelling of x1.txt.
                     return RenameFile(ctx, "C:\\DATA\\B-1\\N1A.TXT", "C:\\DATA\\B-1\\X1.txt");
                   },
                   true, 0},
        ChangeCase{"Copy",
                   [](FileServices& ctx, FaultyHostFs&) {
                     return CopyFile(ctx, "C:\\DATA\\B-1\\N1A.TXT", "C:\\DATA\\B-2\\K100.TXT");
                   },
                   true, 0},
        // Names in code page 932 bytes: replaced in their spelling, copied
        // under it, made anew in UTF-8.
        ChangeCase{"WriteOverACodePage932Name",
                   [](FileServices& ctx, FaultyHostFs&) {
                     return WriteThenCheck(ctx, "C:\\DATA\\B-1\\\x95\x5C.TXT");
                   },
                   true, 0},
        ChangeCase{"DeleteACodePage932NameThenCreateIt",
                   [](FileServices& ctx, FaultyHostFs&) {
                     // The host name changes its bytes here, from 95 5C to E8 A1 A8, while the DOS
                     // name stays the same. Comparing the host path in ExpectTrue catches a
                     // listing that kept the old bytes.
                     if (Status s = DeleteFile(ctx, "C:\\DATA\\B-1\\\x95\x5C.txt"); !s) return s;
                     return WriteThenCheck(ctx, "C:\\DATA\\B-1\\\x95\x5C.txt");
                   },
                   true, 0},
        ChangeCase{"CopyUnderACodePage932Name",
                   [](FileServices& ctx, FaultyHostFs&) {
                     return CopyFile(ctx, "C:\\DATA\\B-1\\\x95\x5C.txt",
                                     "C:\\DATA\\B-2\\\x95\x5C.txt");
                   },
                   true, 0},
        ChangeCase{"RenameACodePage932NameToOtherLetterCase",
                   [](FileServices& ctx, FaultyHostFs&) {
                     return RenameFile(ctx, "C:\\DATA\\B-1\\\x95\x5C.txt",
                                       "C:\\DATA\\B-1\\\x95\x5C.TXT");
                   },
                   true, 0},
        ChangeCase{"CopyByHostNameOfACodePage932Name",
                   [](FileServices& ctx, FaultyHostFs&) {
                     FolderEntry entry;
                     // Both fields get the raw code page 932 bytes, as the file is named on the
                     // disk.
                     entry.name = entry.host_name = "\x95\x5C.txt";
                     entry.kind = EntryKind::kFile;
                     return CopyHostFile(ctx, "C:\\DATA\\B-1\\", entry, "C:\\DATA\\B-2\\");
                   },
                   true, 0},
        ChangeCase{"CopyByHostName",
                   [](FileServices& ctx, FaultyHostFs&) {
                     FolderEntry entry;
                     entry.name = entry.host_name = "x1.TXT";
                     entry.kind = EntryKind::kFile;
                     return CopyHostFile(ctx, "C:\\DATA\\B-1\\", entry, "C:\\DATA\\B-2\\");
                   },
                   true, 0},
        // A folder is created after a fresh look at the one above it; the new
        // folder is listed once, at its first use.
        ChangeCase{"CreateFolderThenAFileInIt",
                   [](FileServices& ctx, FaultyHostFs&) {
                     if (Status s = CreateFolder(ctx, "C:\\DATA\\NEWF"); !s) return s;
                     return WriteThenCheck(ctx, "C:\\DATA\\NEWF\\F.TXT");
                   },
                   true, 2},
        // After a failure the folder is listed again: a write that fails part
        // way leaves its file behind.
        ChangeCase{"FailedWrite",
                   [](FileServices& ctx, FaultyHostFs& fs) {
                     // Armed inside the change, after the first probes. Only B-1 is in doubt
                     // afterwards, so it is listed once more and the many probes in it share that
                     // listing.
                     fs.FailNthWrite(1, -ENOSPC);
                     return WriteThenCheck(ctx, "C:\\DATA\\B-1\\NEW.TXT");
                   },
                   false, 1},
        ChangeCase{"FailedRename",
                   [](FileServices& ctx, FaultyHostFs& fs) {
                     // A rename touches the folder it takes from and the one it puts into, so a
                     // failure makes both B-1 and B-2 be listed again: two listings.
                     fs.FailRenames();
                     return RenameFile(ctx, "C:\\DATA\\B-1\\x1.TXT", "C:\\DATA\\B-2\\K100.TXT");
                   },
                   false, 2},
        ChangeCase{"FailedCopy",
                   [](FileServices& ctx, FaultyHostFs& fs) {
                     // The source is only read, so the listing of B-1 stays good and just B-2 is
                     // listed again.
                     fs.FailNthWrite(1, -EIO);
                     return CopyFile(ctx, "C:\\DATA\\B-1\\N1A.TXT", "C:\\DATA\\B-2\\K100.TXT");
                   },
                   false, 1}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(ListingsTest, ResolutionAndClashRefusalAreUnchanged) {
  // Sub and SUB make a clash between folders, in the middle of a path as well as at its end. They
  // must exist before the run's listings do, or the listing of the drive root could miss them.
  root_.MakeFolder("Sub");
  root_.MakeFolder("SUB");
  const std::string paths[] = {
      "C:\\DATA\\B-1\\N1A.TXT",
      "c:\\data\\b-1\\n1a.txt",
      "C:\\DATA\\B-1\\X1.txt",
      "C:\\data\\NOPE\\F.txt",
      "C:\\DATA\\\\B-1\\",
      "C:data",
      "\\DATA\\B-1",
      "C:\\CL\\a.txt",
      "C:\\CL\\A.TXT",
      "C:\\CL\\a.TXT",
      "C:\\cl\\Xa.txt",
      "C:\\sub\\x",
      "C:\\Sub",
      "C:\\plain\\x\\y",
      "C:\\DATA\\B-1\\N1A.TXT\\X",
      "Q:\\DATA",
      "C:\\\x85\x40",
      "DATA\\B-1",
      "C:\\",
      "C:\\DATA\\B-1\\\x95\x5C.txt",
      "C:\\DATA\\\x92\x8C\x8F\xF3\x90\x7D\\n1a.txt",
      "C:\\sp\\\x95\x5C.TXT",
      "C:\\SP\\\xFA\x5C",
  };
  RunListings listings(ctx_.Process.Files);
  // Refusals are repeated along with successes, so a clash or a bad path must be reported from a
  // listing with the same problem, text and clashing names as from the disk.
  for (int pass = 0; pass < 2; ++pass) {  // the first lists, the second answers from listings
    for (const std::string& path : paths) ExpectTrue(path, "pass " + std::to_string(pass));
  }

  // The copy by host name refuses a clash in the destination in the same words.
  root_.Put("DATA/B-1/A.txt", "a");
  FolderEntry entry;
  // A.txt is spelled like neither a.txt nor A.TXT in CL but matches both when case is ignored, so
  // no single file can be picked as the one to replace.
  entry.name = entry.host_name = "A.txt";
  entry.kind = EntryKind::kFile;
  const Status cached = CopyHostFile(ctx_.Process.Files, "C:\\DATA\\B-1\\", entry, "C:\\CL\\");
  // The same copy is tried again with the listings off, to get the wording of a fresh look; they
  // are switched on again before the run ends.
  FolderListings* on = ctx_.Process.Files.Listings;
  ctx_.Process.Files.Listings = nullptr;
  const Status fresh = CopyHostFile(ctx_.Process.Files, "C:\\DATA\\B-1\\", entry, "C:\\CL\\");
  ctx_.Process.Files.Listings = on;
  EXPECT_FALSE(cached);
  EXPECT_EQ(cached.text, fresh.text);
  // rfind with position 0 looks only at the start of the text, so this checks that the message
  // begins with the clash words.
  EXPECT_EQ(cached.text.rfind(Cp932Text(texts::kNameClash), 0), 0u) << cached.text;
  EXPECT_EQ(root_.Get("CL/a.txt"), "lower");
  EXPECT_EQ(root_.Get("CL/A.TXT"), "upper");
}

// Copies n files of C:\SRC into C:\DST file by file, and gives the number of
// folder listings it took.
uint64_t ListingsOfACopy(FileServices& ctx, FaultyHostFs& fs, const Workspace& root, int n) {
  std::filesystem::remove_all(root.Path("SRC"));
  std::filesystem::remove_all(root.Path("DST"));
  root.MakeFolder("SRC");
  root.MakeFolder("DST");
  for (int i = 0; i < n; ++i) root.Put("SRC/F" + std::to_string(i) + ".DAT", "x");
  // Drops the counts of earlier calls, so the number returned belongs to the copies alone.
  fs.Reset();
  for (int i = 0; i < n; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DAT";
    // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and this function has
    // to return one.
    EXPECT_TRUE(CopyFile(ctx, "C:\\SRC\\" + name, "C:\\DST\\" + name));
  }
  return fs.Count(FsOp::kList);
}

TEST_F(ListingsTest, ACopyListsEachFolderOnceHoweverManyFiles) {
  uint64_t small = 0, large = 0;
  {
    // Each size gets a run of its own, which ends before the folders are made anew. Equal counts
    // for 10 and 200 files show that the cost depends on the folders and not on the files.
    RunListings listings(ctx_.Process.Files);
    small = ListingsOfACopy(ctx_.Process.Files, fs_, root_, 10);
  }
  {
    RunListings listings(ctx_.Process.Files);
    large = ListingsOfACopy(ctx_.Process.Files, fs_, root_, 200);
  }
  EXPECT_EQ(small, large);
  EXPECT_LE(large, 3u);  // the drive root, SRC and DST
  // Outside a run every new name of the destination is looked for afresh.
  EXPECT_GE(ListingsOfACopy(ctx_.Process.Files, fs_, root_, 200), 200u);
}

TEST_F(ListingsTest, OnlyForTheSpanOfARun) {
  {
    RunListings listings(ctx_.Process.Files);
    // The pointer is kept to compare identity: the inner run must neither replace the listings
    // nor, when it ends, switch them off.
    FolderListings* outer = ctx_.Process.Files.Listings;
    ASSERT_NE(outer, nullptr);
    {
      RunListings inner(ctx_.Process.Files);  // a run inside a run keeps the outer listings
      EXPECT_EQ(ctx_.Process.Files.Listings, outer);
    }
    EXPECT_EQ(ctx_.Process.Files.Listings, outer);
    // Makes the run list B-1 while no NEW.TXT is there. If that answer outlived the run, the file
    // added below would not be found.
    EXPECT_EQ(ResolvePath(ctx_.Process.Files, "C:\\DATA\\B-1\\NEW.TXT").kind, EntryKind::kMissing);
  }
  EXPECT_EQ(ctx_.Process.Files.Listings, nullptr);
  // Another process adds a file: outside the run it is seen at once (the
  // window's folder lists between runs).
  root_.Put("DATA/B-1/new.txt", "theirs");
  const ResolvedPath r = ResolvePath(ctx_.Process.Files, "C:\\DATA\\B-1\\NEW.TXT");
  EXPECT_EQ(r.kind, EntryKind::kFile);
  // The host path carries the other process's spelling, new.txt, and not the one asked for.
  EXPECT_EQ(r.host, root_.Path("DATA/B-1/new.txt"));
}

TEST_F(ListingsTest, TakingAFoldersLockListsItAfresh) {
  RunListings listings(ctx_.Process.Files);
  // Makes the run list B-2 without the table, which sets up the stale answer that the lock has to
  // clear.
  EXPECT_EQ(ResolvePath(ctx_.Process.Files, "C:\\DATA\\B-2\\XKISHITU.TXT").kind,
            EntryKind::kMissing);
  // Another process, holding the lock, writes a table in its own letter case.
  root_.Put("DATA/B-2/xkishitu.txt", "theirs");
  // Still missing although the file is now on the disk: within a run, changes by other processes
  // are not noticed until something makes the folder be listed again.
  EXPECT_EQ(ResolvePath(ctx_.Process.Files, "C:\\DATA\\B-2\\XKISHITU.TXT").kind,
            EntryKind::kMissing);
  FolderLock lock;
  // From here on the old listing must not be used: what another process wrote before the lock was
  // won has to be seen by whoever now holds it.
  ASSERT_TRUE(lock.Acquire(ctx_.Process.Files, "C:\\DATA\\B-2\\", "LOCK"));
  const ResolvedPath r = ResolvePath(ctx_.Process.Files, "C:\\DATA\\B-2\\XKISHITU.TXT");
  EXPECT_EQ(r.kind, EntryKind::kFile);
  EXPECT_EQ(r.host, root_.Path("DATA/B-2/xkishitu.txt"));
  // Taking the lock may itself change the folder, so the listing must agree with the disk about
  // the lock file too.
  ExpectTrue("C:\\DATA\\B-2\\LOCK", "after the lock");
}

// Another process makes the entry between the resolution and the mkdir.
struct RaceCase {
  const char* name;
  bool run;             // inside a run
  bool theirs_is_file;  // they made a file of that name, not a folder
};

class RaceTest : public ListingsTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(RaceTest, AFolderMadeByAnotherProcessIsAFolder) {
  const RaceCase& c = GetParam();
  // The listings last as long as their object, so an optional lets one test body run with or
  // without them and keeps them to the end of the test.
  std::optional<RunListings> listings;
  if (c.run) listings.emplace(ctx_.Process.Files);
  // Inside a run this also records the drive root as having no NEW, an answer that the other
  // process makes untrue during CreateFolder.
  ASSERT_EQ(ResolvePath(ctx_.Process.Files, "C:\\NEW").kind, EntryKind::kMissing);
  // Puts the other entry in place just as the mkdir is asked for, after CreateFolder has had its
  // own look. It is made through root_, so the hook does not call itself; returning 0 lets the
  // mkdir go on and meet the existing entry.
  fs_.SetHook([&](const testing::FsCall& call) {
    if (call.op == FsOp::kMakeFolder && call.path == root_.Path("NEW")) {
      if (c.theirs_is_file) {
        root_.Put("NEW", "theirs");
      } else {
        root_.MakeFolder("NEW");
      }
    }
    return 0;
  });
  const Status s = CreateFolder(ctx_.Process.Files, "C:\\NEW");
  // The lambda refers to locals of this test while fs_ outlives them, so it is removed as soon as
  // the race is over.
  fs_.SetHook(nullptr);
  if (c.theirs_is_file) {
    EXPECT_FALSE(s);
    // A file in the way is no folder, so the call fails with the reason that the name exists, and
    // the other process's bytes must be left as they were.
    EXPECT_EQ(s.text,
              Cp932Text(texts::kCannotCreateFolder) + "C:\\NEW" + Cp932Text(texts::kReasonExists));
    EXPECT_EQ(root_.Get("NEW"), "theirs");
    return;
  }
  ASSERT_TRUE(s) << Cp932ToUtf8Lossy(s.text);
  // Inside a run this fails if the listing still says that NEW is missing; the write after it
  // shows that the folder can be used and not merely seen.
  EXPECT_EQ(ResolvePath(ctx_.Process.Files, "C:\\NEW").kind, EntryKind::kFolder);
  ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\NEW\\X1.txt", "x"));
  EXPECT_EQ(root_.Get("NEW/X1.txt"), "x");
}

INSTANTIATE_TEST_SUITE_P(BetweenTwoChecks, RaceTest,
                         ::testing::Values(RaceCase{"InARun", true, false},
                                           RaceCase{"OutsideARun", false, false},
                                           RaceCase{"AFileInARun", true, true},
                                           RaceCase{"AFileOutsideARun", false, true}),
                         [](const ::testing::TestParamInfo<RaceCase>& info) {
                           return info.param.name;
                         });

struct ReadableCase {
  const char* name;
  const char* folder;
  int list_error;             // what listing the folder gives (0: the disk's answer)
  std::u8string_view reason;  // empty: passes
};

class ReadableTest : public ListingsTest, public ::testing::WithParamInterface<ReadableCase> {};

TEST_P(ReadableTest, AFolderThatCannotBeListedIsUnreadableWithTheReason) {
  const ReadableCase& c = GetParam();
  fs_.SetHook([&](const testing::FsCall& call) {
    // Only the listing of B-1 itself fails. The drive root and DATA still list normally, so the
    // path resolves and the error comes from the folder being checked.
    return call.op == FsOp::kList && call.path == root_.Path("DATA/B-1") ? c.list_error : 0;
  });
  const Status s = CheckFolderReadable(ctx_.Process.Files, c.folder);
  // A missing folder, a plain file and an unknown drive pass as well: this check refuses only a
  // folder that is there but cannot be listed.
  if (c.reason.empty()) {
    EXPECT_TRUE(s) << Cp932ToUtf8Lossy(s.text);
    return;
  }
  EXPECT_EQ(s.text, Cp932Text(texts::kCannotReadFolder) + c.folder + Cp932Text(c.reason));
}

INSTANTIATE_TEST_SUITE_P(EveryFolder, ReadableTest,
                         ::testing::Values(ReadableCase{"Readable", "C:\\DATA\\B-1\\", 0, u8""},
                                           ReadableCase{"Missing", "C:\\DATA\\B-9\\", 0, u8""},
                                           ReadableCase{"AFile", "C:\\plain", 0, u8""},
                                           ReadableCase{"NoSuchDrive", "Q:\\DATA\\", 0, u8""},
                                           ReadableCase{"AccessDenied", "C:\\data\\b-1\\", -EACCES,
                                                        texts::kReasonAccessDenied},
                                           ReadableCase{"FailingMedium", "C:\\DATA\\B-1\\", -EIO,
                                                        texts::kReasonIoError}),
                         [](const ::testing::TestParamInfo<ReadableCase>& info) {
                           return info.param.name;
                         });

// EUCLEAN stands for errors without a reason text of their own. The message then has the general
// reason, the error number, a colon and the system's description.
TEST_F(ListingsTest, UnreadableForARarerReasonGivesTheSystemsWords) {
  fs_.SetHook([&](const testing::FsCall& call) {
    return call.op == FsOp::kList && call.path == root_.Path("DATA/B-1") ? -EUCLEAN : 0;
  });
  const Status s = CheckFolderReadable(ctx_.Process.Files, "C:\\DATA\\B-1\\");
  // Only the beginning is compared, up to the colon after the number, because the system's
  // description can differ between machines.
  EXPECT_EQ(s.text.rfind(Cp932Text(texts::kCannotReadFolder) + "C:\\DATA\\B-1\\" +
                             Cp932Text(texts::kReasonOther) + std::to_string(EUCLEAN) + ": ",
                         0),
            0u)
      << Cp932ToUtf8Lossy(s.text);
}

}  // namespace
}  // namespace ver4
