// The file services over a folder unpacked from a Windows archive without a
// code page: host names whose bytes are code page 932, beside UTF-8 ones and
// names that are neither. Each is resolved, listed and copied as the code page
// 932 name it is; both spellings of one name in one folder are a clash.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

// Names written as bytes, so that the fixture owes nothing to the conversions
// under test. The same byte strings are both the host names of a folder
// unpacked from an archive and the code page 932 names in drive-letter paths.
const std::string kLog = "\x92\x8C\x8F\xF3\x90\x7D";                  // 柱状図 in code page 932
const std::string kLogUtf8 = "\xE6\x9F\xB1\xE7\x8A\xB6\xE5\x9B\xB3";  // 柱状図 in UTF-8
const std::string kHyo = "\x95\x5C";  // 表 (its second byte is "\")
const std::string kHyoUtf8 = "\xE8\xA1\xA8";
const std::string kMemo = "\x83\x81\x83\x82";  // メモ
const std::string kGeo = "\x92\x6E\x8E\xBF";   // 地質
const std::string kGeoUtf8 = "\xE5\x9C\xB0\xE8\xB3\xAA";
const std::string kDocs = "\x8E\x91\x97\xBF";  // 資料
const std::string kDocsUtf8 = "\xE8\xB3\x87\xE6\x96\x99";
const std::string kNecKou = "\xED\x40";        // 纊, NEC-selected row
const std::string kIbmKou = "\xFA\x5C";        // 纊, IBM extension
const std::string kNeither = "a\x80\xFF.dat";  // no character in either

std::string Utf8(const std::string& cp932) {
  return Cp932ToUtf8Lossy(cp932);
}

// Drive C: is a temporary folder holding
//   ARC/柱状図/N1A.TXT, ARC/柱状図/表.txt, ARC/メモ.txt, ARC/纊.txt (NEC form),
//   ARC/a\x80\xFF.dat    every name but one in code page 932 bytes,
//   ARC/地質.txt         in UTF-8,
//   BOTH/表.txt and BOTH/柱状図/ in both spellings.
class Cp932NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.Put("ARC/" + kLog + "/N1A.TXT", "layer\r\n");
    ws_.Put("ARC/" + kLog + "/" + kHyo + ".txt", "hyo");
    ws_.Put("ARC/" + kMemo + ".txt", "memo");
    ws_.Put("ARC/" + kNecKou + ".txt", "kou");
    ws_.Put("ARC/" + kNeither, "neither");
    ws_.Put("ARC/" + kGeoUtf8 + ".txt", "geo");
    ws_.Put("BOTH/" + kHyoUtf8 + ".txt", "utf-8");
    ws_.Put("BOTH/" + kHyo + ".txt", "cp932");
    ws_.MakeFolder("BOTH/" + kLogUtf8);
    ws_.MakeFolder("BOTH/" + kLog);
    ws_.MapDrive(ctx_.Process.Files.Drives, 'C');
    ctx_.Process.Files.CurrentDrive = 'C';
  }

  // Runs check(pass) twice outside a run and twice inside one (the first pass
  // there lists each folder, the second answers from the run's listings).
  // Passes 0 and 1 are outside, 2 and 3 inside; a check that writes writes
  // into folders of its pass, since nothing else changes a folder in a run.
  template <typename Check>
  void InAndOutOfARun(Check check) {
    for (int pass = 0; pass < 4; ++pass) {
      if (pass == 2) run_.emplace(ctx_.Process.Files);
      SCOPED_TRACE(pass < 2 ? "outside a run" : "in a run");
      check(std::to_string(pass));
    }
    run_.reset();
  }

  std::optional<RunListings> run_;

  Workspace ws_;
  Context ctx_;
};

TEST_F(Cp932NamesTest, ResolvesCodePage932HostNames) {
  struct Case {
    std::string path;
    std::string host;  // below the root
    EntryKind kind;
  };
  const Case cases[] = {
      {"C:\\ARC\\" + kLog, "/ARC/" + kLog, EntryKind::kFolder},
      {"C:\\ARC\\" + kLog + "\\N1A.TXT", "/ARC/" + kLog + "/N1A.TXT", EntryKind::kFile},
      {"c:\\arc\\" + kLog + "\\n1a.txt", "/ARC/" + kLog + "/N1A.TXT", EntryKind::kFile},
      // The 0x5C of 表 is no separator; letter case is folded as in any name.
      {"C:\\ARC\\" + kLog + "\\" + kHyo + ".TXT", "/ARC/" + kLog + "/" + kHyo + ".txt",
       EntryKind::kFile},
      {"C:\\ARC\\" + kMemo + ".txt", "/ARC/" + kMemo + ".txt", EntryKind::kFile},
      {"C:\\ARC\\" + kGeo + ".TXT", "/ARC/" + kGeoUtf8 + ".txt", EntryKind::kFile},
      // Either code page 932 form of 纊 finds the file: the one it is spelled
      // in exactly, the other as the same text.
      {"C:\\ARC\\" + kNecKou + ".txt", "/ARC/" + kNecKou + ".txt", EntryKind::kFile},
      {"C:\\ARC\\" + kIbmKou + ".txt", "/ARC/" + kNecKou + ".txt", EntryKind::kFile},
      // A name that matches nothing keeps the name as written, in UTF-8.
      {"C:\\ARC\\" + kDocs + ".txt", "/ARC/" + kDocsUtf8 + ".txt", EntryKind::kMissing},
      {"C:\\ARC\\" + kLog + "\\X1.txt", "/ARC/" + kLog + "/X1.txt", EntryKind::kMissing},
      {"C:\\ARC\\" + kDocs + "\\" + kHyo, "/ARC/" + kDocsUtf8 + "/" + kHyoUtf8,
       EntryKind::kMissing},
  };
  InAndOutOfARun([&](const std::string&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Utf8(c.path));
      const ResolvedPath r = ResolvePath(ctx_.Process.Files, c.path);
      ASSERT_EQ(r.problem, PathProblem::kNone) << Utf8(r.status.text);
      EXPECT_EQ(r.host, ws_.Root() + c.host);
      EXPECT_EQ(r.kind, c.kind);
    }
    std::string bytes;
    ASSERT_TRUE(
        ReadWholeFile(ctx_.Process.Files, "C:\\ARC\\" + kLog + "\\" + kHyo + ".txt", bytes));
    EXPECT_EQ(bytes, "hyo");
    EXPECT_TRUE(FolderExists(ctx_.Process.Files, "C:\\arc\\" + kLog + "\\"));
  });
}

TEST_F(Cp932NamesTest, HostPathsInCodePage932TranslateToDrivePaths) {
  DriveMap drives;
  drives.Set('C', ws_.Root());
  EXPECT_EQ(drives.ToDrivePath(ws_.Path("ARC/" + kLog + "/" + kHyo + ".txt")),
            "C:\\ARC\\" + kLog + "\\" + kHyo + ".txt");
  EXPECT_EQ(drives.ToDrivePath(ws_.Path("ARC/" + kGeoUtf8)), "C:\\ARC\\" + kGeo);
  EXPECT_EQ(drives.ToDrivePath(ws_.Path("ARC/" + kNeither)), std::nullopt);
  EXPECT_EQ(drives.ToDrivePath(ws_.Path("ARC/" + kHyo + "\\x")), std::nullopt);
}

TEST_F(Cp932NamesTest, ListsEveryNameAndNamesThoseItCan) {
  struct Listed {
    bool has_name;
    std::string name;
    EntryKind kind;
  };
  const std::map<std::string, Listed> expected = {
      {kLog, {true, kLog, EntryKind::kFolder}},
      {kMemo + ".txt", {true, kMemo + ".txt", EntryKind::kFile}},
      {kNecKou + ".txt", {true, kNecKou + ".txt", EntryKind::kFile}},
      {kGeoUtf8 + ".txt", {true, kGeo + ".txt", EntryKind::kFile}},
      // Shown with a mark for each byte that is no character; copied by its bytes.
      {kNeither, {false, "a??.dat", EntryKind::kFile}},
  };
  InAndOutOfARun([&](const std::string&) {
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(ctx_.Process.Files, "C:\\ARC\\", entries));
    ASSERT_EQ(entries.size(), expected.size());
    for (const FolderEntry& e : entries) {
      const auto it = expected.find(e.host_name);
      ASSERT_NE(it, expected.end()) << Utf8(e.host_name);
      EXPECT_EQ(e.has_name, it->second.has_name) << Utf8(e.host_name);
      EXPECT_EQ(e.name, it->second.name) << Utf8(e.host_name);
      EXPECT_EQ(e.kind, it->second.kind) << Utf8(e.host_name);
    }
    ASSERT_TRUE(ListSubFolders(ctx_.Process.Files, "C:\\ARC\\", entries));
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\ARC\\" + kLog + "\\", entries));
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"N1A.TXT", kHyo + ".txt"}));
  });
}

// The copy of a folder as the conversion makes it: each plain file by its code
// page 932 name where it has one, else by its host name. Every copy keeps the
// host bytes of its name and of its contents.
TEST_F(Cp932NamesTest, CopiesEachFileUnderTheBytesOfItsName) {
  InAndOutOfARun([&](const std::string& pass) {
    const std::string dst = "DST" + pass;
    ASSERT_TRUE(CreateFolder(ctx_.Process.Files, "C:\\" + dst));
    std::vector<FolderEntry> files;
    ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\ARC\\", files));
    for (const FolderEntry& file : files) {
      const std::string to = "C:\\" + dst + "\\";
      const Status copied =
          file.has_name ? CopyFile(ctx_.Process.Files, "C:\\ARC\\" + file.name, to + file.name)
                        : CopyHostFile(ctx_.Process.Files, "C:\\ARC\\", file, to);
      ASSERT_TRUE(copied) << Utf8(copied.text);
    }
    std::vector<std::string> names = ws_.Names("ARC");
    std::erase(names, kLog);
    EXPECT_EQ(ws_.Names(dst), names);
    for (const std::string& name : names) {
      EXPECT_EQ(ws_.Get(dst + "/" + name), ws_.Get("ARC/" + name)) << Utf8(name);
    }
  });
}

TEST_F(Cp932NamesTest, AnEntryOfEitherSpellingIsReplacedNotJoined) {
  ws_.Put("DST/" + kMemo + ".TXT", "old, in code page 932");
  ws_.Put("DST/" + kGeo + ".txt", "old, in code page 932");
  ws_.Put("DST/" + kHyoUtf8 + ".txt", "old, in UTF-8");
  ws_.Put("ARC/" + kHyo + ".txt", "new");
  InAndOutOfARun([&](const std::string&) {
    ASSERT_TRUE(
        CopyFile(ctx_.Process.Files, "C:\\ARC\\" + kMemo + ".txt", "C:\\DST\\" + kMemo + ".txt"));
    ASSERT_TRUE(
        CopyFile(ctx_.Process.Files, "C:\\ARC\\" + kGeo + ".txt", "C:\\DST\\" + kGeo + ".txt"));
    ASSERT_TRUE(
        CopyFile(ctx_.Process.Files, "C:\\ARC\\" + kHyo + ".txt", "C:\\DST\\" + kHyo + ".txt"));
    ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, "C:\\DST\\" + kMemo + ".txt", "written"));
    EXPECT_EQ(ws_.Names("DST"),
              (std::vector<std::string>{kMemo + ".TXT", kGeo + ".txt", kHyoUtf8 + ".txt"}));
    EXPECT_EQ(ws_.Get("DST/" + kMemo + ".TXT"), "written");
    EXPECT_EQ(ws_.Get("DST/" + kGeo + ".txt"), "geo");
    EXPECT_EQ(ws_.Get("DST/" + kHyoUtf8 + ".txt"), "new");
  });
}

// What the program makes under a name that matches nothing takes the name in
// UTF-8; a change of letter case alone keeps the spelling the name has.
TEST_F(Cp932NamesTest, WhatTheProgramCreatesIsNamedInUtf8) {
  InAndOutOfARun([&](const std::string& pass) {
    const std::string n = "NEW" + pass;
    const std::string at = "C:\\" + n + "\\";
    ASSERT_TRUE(CreateFolder(ctx_.Process.Files, "C:\\" + n));
    ASSERT_TRUE(CreateFolder(ctx_.Process.Files, at + kLog));
    ASSERT_TRUE(WriteWholeFile(ctx_.Process.Files, at + kLog + "\\" + kDocs + ".txt", "docs"));
    ASSERT_TRUE(CreateIfMissing(ctx_.Process.Files, at + kHyo + ".txt"));
    ASSERT_TRUE(ReplaceFileSafely(ctx_.Process.Files, at + kGeo + ".txt", "geo"));
    EXPECT_EQ(ws_.Names(n),
              (std::vector<std::string>{kGeoUtf8 + ".txt", kLogUtf8, kHyoUtf8 + ".txt"}));
    EXPECT_EQ(ws_.Names(n + "/" + kLogUtf8), std::vector<std::string>{kDocsUtf8 + ".txt"});
    // A copy under another name is a file the program makes.
    ASSERT_TRUE(CopyFile(ctx_.Process.Files, "C:\\ARC\\" + kMemo + ".txt", at + kDocs + ".txt"));
    EXPECT_EQ(ws_.Get(n + "/" + kDocsUtf8 + ".txt"), "memo");

    ASSERT_TRUE(CopyFile(ctx_.Process.Files, "C:\\ARC\\" + kMemo + ".txt", at + kMemo + ".txt"));
    EXPECT_EQ(ws_.Get(n + "/" + kMemo + ".txt"), "memo");  // a copy under its own name
    ASSERT_TRUE(RenameFile(ctx_.Process.Files, at + kMemo + ".txt", at + kMemo + ".TXT"));
    ASSERT_TRUE(RenameFile(ctx_.Process.Files, at + kGeo + ".txt", at + kGeo + ".TXT"));
    EXPECT_TRUE(ws_.Exists(n + "/" + kMemo + ".TXT"));
    EXPECT_TRUE(ws_.Exists(n + "/" + kGeoUtf8 + ".TXT"));
    EXPECT_FALSE(ws_.Exists(n + "/" + kMemo + ".txt"));
    EXPECT_FALSE(ws_.Exists(n + "/" + kGeoUtf8 + ".txt"));
  });
}

TEST_F(Cp932NamesTest, BothSpellingsOfOneNameAreAClash) {
  const std::string and_ = Cp932Text(texts::kNameClashAnd);
  ws_.Put("BOTH/" + kLog + "/N1A.TXT", "layer\r\n");
  ws_.Put("ARC/" + kHyo + ".txt", "new");
  const testing::Tree before = ws_.Snapshot("BOTH");
  // Both names of a clash, whatever the order of the listing, each marked with
  // its spelling.
  const auto marked_pair = [](const std::string& a, const std::string& b) {
    std::vector<std::string> pair = {a, b};
    std::sort(pair.begin(), pair.end());
    return pair;
  };
  const auto both_spellings = [&](const std::string& name) {
    return marked_pair(name + Cp932Text(texts::kSpelledUtf8),
                       name + Cp932Text(texts::kSpelledCp932));
  };
  struct Case {
    std::string path;
    std::string folder;  // the folder of the clash as the path writes it
    std::string name;
  };
  const Case cases[] = {
      {"C:\\BOTH\\" + kHyo + ".txt", "C:\\BOTH\\", kHyo + ".txt"},
      {"C:\\both\\" + kHyo + ".TXT", "C:\\both\\", kHyo + ".txt"},
      {"C:\\BOTH\\" + kLog + "\\N1A.TXT", "C:\\BOTH\\", kLog},
  };
  InAndOutOfARun([&](const std::string&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Utf8(c.path));
      const ResolvedPath r = ResolvePath(ctx_.Process.Files, c.path);
      ASSERT_EQ(r.problem, PathProblem::kCaseClash);
      EXPECT_EQ(marked_pair(r.clash_a, r.clash_b), both_spellings(c.name));
      EXPECT_EQ(r.status.text,
                Cp932Text(texts::kNameClash) + c.folder + r.clash_a + and_ + c.folder + r.clash_b);
    }
    std::string a, b;
    ASSERT_TRUE(FindCaseClash(ctx_.Process.Files, "C:\\BOTH\\", a, b));
    EXPECT_EQ(marked_pair(a, b), both_spellings(kHyo + ".txt"));
    EXPECT_FALSE(FindCaseClash(ctx_.Process.Files, "C:\\ARC\\", a, b));

    // Nothing is copied onto either.
    const Status copied =
        CopyFile(ctx_.Process.Files, "C:\\ARC\\" + kHyo + ".txt", "C:\\BOTH\\" + kHyo + ".txt");
    EXPECT_TRUE(copied.text.starts_with(Cp932Text(texts::kNameClash))) << Utf8(copied.text);
    std::vector<FolderEntry> files;
    ASSERT_TRUE(ListPlainFiles(ctx_.Process.Files, "C:\\ARC\\", files));
    const auto hyo = std::find_if(files.begin(), files.end(),
                                  [](const FolderEntry& e) { return e.name == kHyo + ".txt"; });
    ASSERT_NE(hyo, files.end());
    const Status by_host = CopyHostFile(ctx_.Process.Files, "C:\\ARC\\", *hyo, "C:\\BOTH\\");
    EXPECT_TRUE(by_host.text.starts_with(Cp932Text(texts::kNameClash))) << Utf8(by_host.text);
    EXPECT_EQ(ws_.Snapshot("BOTH"), before);
  });
  // Two names in code page 932 that differ in letter case alone carry no mark.
  ws_.Put("CASE/" + kHyo + ".txt", "1");
  ws_.Put("CASE/" + kHyo + ".TXT", "2");
  std::string a, b;
  ASSERT_TRUE(FindCaseClash(ctx_.Process.Files, "C:\\CASE\\", a, b));
  EXPECT_EQ(marked_pair(a, b), marked_pair(kHyo + ".TXT", kHyo + ".txt"));
}

}  // namespace
}  // namespace ver4
