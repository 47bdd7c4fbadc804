#include "platform/drive_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/texts.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

// getcwd gives null when it fails, also when the path with its closing null does not fit the 4096
// bytes; the result is then empty.
std::string WorkingDirectory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

TEST(DriveMap, ZIsTheHostRootUntilSetOtherwise) {
  DriveMap map;
  EXPECT_EQ(map.Root('Z'), "/");
  EXPECT_EQ(map.Root('z'), "/");
  EXPECT_EQ(map.Root('C'), std::nullopt);
  EXPECT_EQ(map.Root('1'), std::nullopt);
  map.Set('c', "/data/sub/");
  map.Set('1', "/nowhere");  // no such letter: ignored
  map.Set('Z', "/z");
  EXPECT_EQ(map.Root('C'), "/data/sub");
  EXPECT_EQ(map.Root('Z'), "/z");
  // Z was in the map before C was set, yet C comes first, so the list does not follow the order of
  // setting.
  const std::vector<std::pair<char, std::string>> expected = {{'C', "/data/sub"}, {'Z', "/z"}};
  EXPECT_EQ(map.Drives(), expected);
}

TEST(DriveMap, TakesFlagsOfTheFormLetterColonEqualsFolder) {
  struct Case {
    std::string flag;
    char letter;
    std::string root;
  };
  // Blanks around letter, colon, equals sign and folder are dropped while the one inside "/with
  // blank" stays, and a relative folder is joined to the working directory.
  const Case good[] = {
      {"C:=/data", 'C', "/data"},
      {"d:=/x/y/", 'D', "/x/y"},
      {"  e : =  /with blank/  ", 'E', "/with blank"},
      {"F:=rel/dir", 'F', WorkingDirectory() + "/rel/dir"},
      {"Z:=/", 'Z', "/"},
  };
  for (const auto& c : good) {
    DriveMap map;
    EXPECT_TRUE(map.SetFromFlag(c.flag)) << c.flag;
    EXPECT_EQ(map.Root(c.letter), c.root) << c.flag;
  }
  // The explicit length of 7 keeps the null byte inside the last string; without it the literal
  // would end at "C:=/a" and be a good flag.
  for (const std::string& bad :
       std::vector<std::string>{"", "C", "C:", "C:=", "C:=  ", "1:=/x", "CC:=/x", "C=/x", "C:/x",
                                ":=/x", std::string("C:=/a\0b", 7)}) {
    DriveMap map;
    const Status s = map.SetFromFlag(bad);
    EXPECT_FALSE(s) << bad;
    EXPECT_EQ(s.text.rfind(Cp932Text(texts::kBadDriveFlag), 0), 0u) << bad;
    EXPECT_EQ(map.Drives().size(), 1u) << bad;  // Z: alone, as before
  }
}

TEST(DriveMap, ReadsTheDriveMapFile) {
  testing::Workspace ws;
  // The byte order mark stands right before the first "#", so that line counts as a comment only
  // if the mark is skipped. The last line has no line end and must still be read.
  ws.Put("drives.ini",
         "\xEF\xBB\xBF# drives of this machine\r\n"
         "; C: is the data disk\n"
         "\n"
         "   \t\n"
         "C:=/data\r\n"
         " d : = rel/dir  \r\n"
         "  # indented comment\n"
         "z:=/z");
  DriveMap map;
  ASSERT_TRUE(map.LoadFile(ws.Path("drives.ini")));
  EXPECT_EQ(map.Root('C'), "/data");
  EXPECT_EQ(map.Root('D'), ws.Root() + "/rel/dir");  // from the folder of the file
  EXPECT_EQ(map.Root('Z'), "/z");
}

TEST(DriveMap, MissingFileIsNoFailure) {
  testing::Workspace ws;
  DriveMap map;
  EXPECT_TRUE(map.LoadFile(ws.Path("drives.ini")));
  EXPECT_EQ(map.Drives().size(), 1u);
}

TEST(DriveMap, MalformedLineNamesFileAndLineAndSetsNothing) {
  testing::Workspace ws;
  ws.Put("drives.ini", "# map\r\nC:=/data\r\n\r\nD=/oops\r\nE:=/e\r\n");
  DriveMap map;
  const Status s = map.LoadFile(ws.Path("drives.ini"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.text.rfind(Cp932Text(texts::kBadDriveMapLine), 0), 0u);
  EXPECT_NE(s.text.find("drives.ini"), std::string::npos);
  // The line, then the form it should have.
  EXPECT_NE(
      s.text.find(Cp932Text(texts::kLineNumberBefore) + "4" + Cp932Text(texts::kLineNumberAfter) +
                  ": D=/oops" + Cp932Text(texts::kDriveMapLineForm)),
      std::string::npos)
      << s.text;
  EXPECT_EQ(map.Root('C'), std::nullopt);
  EXPECT_EQ(map.Root('E'), std::nullopt);
}

TEST(DriveMap, FileThatIsAFolderCannotBeRead) {
  testing::Workspace ws;
  ws.MakeFolder("drives.ini");
  DriveMap map;
  EXPECT_FALSE(map.LoadFile(ws.Path("drives.ini")));
}

// A drive map is a few lines: one of megabytes, or a device or FIFO in its
// place, is refused by name, without reading it or waiting on it, and sets no
// letter.
TEST(DriveMap, FileThatCannotBeADriveMapIsRefusedUnread) {
  testing::Workspace ws;
  ws.MakeFolder("large");
  ws.Put("large/drives.ini", "C: = /srv\n");
  // Longer than the bound without a byte written: a hole after the line.
  std::filesystem::resize_file(ws.Path("large/drives.ini"), 5 * 1024 * 1024);
  ws.MakeFolder("fifo");
  ASSERT_EQ(::mkfifo(ws.Path("fifo/drives.ini").c_str(), 0644), 0);
  ws.MakeFolder("zero");
  std::filesystem::create_symlink("/dev/zero", ws.Path("zero/drives.ini"));
  struct Case {
    std::string folder;
    std::u8string_view text;
  };
  const Case cases[] = {
      {"large", texts::kFileTooLarge},
      {"fifo", texts::kNotRegularFile},
      {"zero", texts::kNotRegularFile},
  };
  for (const Case& c : cases) {
    DriveMap map;
    const std::string file = ws.Path(c.folder + "/drives.ini");
    const Status s = map.LoadFile(file);
    EXPECT_FALSE(s) << c.folder;
    EXPECT_EQ(s.text.rfind(Cp932Text(c.text), 0), 0u) << c.folder << ": " << s.text;
    EXPECT_TRUE(s.text.ends_with(file)) << s.text;
    EXPECT_EQ(map.Drives().size(), 1u) << c.folder;  // Z: alone
  }
}

// "/data/sub/f.txt" lies under all four roots, and D: wins with the longest one, "/data/sub".
TEST(DriveMap, HostPathsTakeTheLongestMappedPrefix) {
  DriveMap map;
  map.Set('C', "/data");
  map.Set('D', "/data/sub");
  map.Set('E', "/data");  // the same root as C: the first letter wins
  struct Case {
    std::string host;
    std::optional<std::string> drive;
  };
  const Case cases[] = {
      {"/data/OLD/B-1", "C:\\OLD\\B-1"},
      {"/data", "C:\\"},
      {"/data/", "C:\\"},
      {"/database/x", "Z:\\database\\x"},  // /data holds no /database
      {"/data/sub/f.txt", "D:\\f.txt"},
      {"/data/subway", "C:\\subway"},
      {"/", "Z:\\"},
      {"/data//x/./y/../z", "C:\\x\\z"},
      {"/data/表/ソ", "C:\\\x95\x5C\\\x83\x5C"},
      {"data/x", std::nullopt},  // not absolute
      {"", std::nullopt},
      {"/data/€", std::nullopt},             // no code page 932 form
      {"/data/a\\b", std::nullopt},          // would read as two names
      {"/data/¥", std::nullopt},             // would come back as "\"
      {"/data/\xE3\x80\x9C", std::nullopt},  // WAVE DASH: comes back as another character
      {"/data/\xFF", std::nullopt},          // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(map.ToDrivePath(c.host), c.drive) << c.host;

  // With Z: moved away from "/", no root covers "/other/x".
  DriveMap no_root;
  no_root.Set('Z', "/z");
  EXPECT_EQ(no_root.ToDrivePath("/other/x"), std::nullopt);
  EXPECT_EQ(no_root.ToDrivePath("/z/x"), "Z:\\x");
}

}  // namespace
}  // namespace ver4
