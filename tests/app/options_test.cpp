// The options both front ends share: global flags, the context they build, and
// the translation of host paths into the texts of the path boxes.

#include "app/options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "context.h"
#include "platform/texts.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

TEST(ExtractGlobalOptionsTest, TakesItsFlagsAnywhereBeforeDoubleDash) {
  std::vector<std::string> args = {"--drive", "C:=/a",         "convert", "--system-dir=/s",
                                   "--yes",   "--drive=D:=/b", "--",      "--drive"};
  GlobalOptions options;
  ASSERT_TRUE(ExtractGlobalOptions(args, options));
  EXPECT_EQ(options.system_dir, std::optional<std::string>("/s"));
  EXPECT_EQ(options.drives, (std::vector<std::string>{"C:=/a", "D:=/b"}));
  EXPECT_EQ(args, (std::vector<std::string>{"convert", "--yes", "--", "--drive"}));
}

TEST(ExtractGlobalOptionsTest, FlagWithoutValueFails) {
  for (std::vector<std::string> args : {std::vector<std::string>{"convert", "--drive"},
                                        std::vector<std::string>{"--system-dir="}}) {
    GlobalOptions options;
    EXPECT_FALSE(ExtractGlobalOptions(args, options)) << args.back();
  }
}

class BuildContextTest : public ::testing::Test {
 protected:
  Workspace ws;
};

TEST_F(BuildContextTest, DriveFlagsWinOverTheFile) {
  ws.MakeFolder("sys");
  ws.MakeFolder("data");
  ws.MakeFolder("other");
  ws.Put("sys/drives.ini", "# data\nC: = ../data\n; more\n\nD:=" + ws.Path("data") + "\n");
  GlobalOptions options;
  options.system_dir = ws.Path("sys");
  options.drives = {"d:=" + ws.Path("other")};
  Context ctx;
  ASSERT_TRUE(BuildContext(options, ctx.Process.Files));
  EXPECT_EQ(ctx.Process.Files.SystemDir, ws.Path("sys"));
  EXPECT_EQ(ctx.Process.Files.Drives.Root('C'), std::optional<std::string>(ws.Path("data")));
  EXPECT_EQ(ctx.Process.Files.Drives.Root('D'), std::optional<std::string>(ws.Path("other")));
  EXPECT_EQ(ctx.Process.Files.Drives.Root('Z'), std::optional<std::string>("/"));
}

TEST_F(BuildContextTest, MalformedFileOrFlagFails) {
  ws.Put("sys/drives.ini", "C: = /data\nthis is not a mapping\n");
  GlobalOptions options;
  options.system_dir = ws.Path("sys");
  Context ctx;
  Status file = BuildContext(options, ctx.Process.Files);
  EXPECT_FALSE(file);
  EXPECT_NE(file.text.find("drives.ini"), std::string::npos);
  EXPECT_NE(file.text.find("2"), std::string::npos);

  ws.Put("sys/drives.ini", "");
  options.drives = {"CC:=/x"};
  Context ctx2;
  EXPECT_FALSE(BuildContext(options, ctx2.Process.Files));
}

// The working folder of a test, put back at its end.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST_F(BuildContextTest, PathBoxTextTranslatesHostPaths) {
  Context ctx;
  ws.MapDrive(ctx.Process.Files.Drives, 'C', "data");
  ws.MakeFolder("data/OLD");
  const InFolder in_old(ws.Path("data/OLD"));
  auto through_z = [](std::string host) {
    for (char& ch : host) ch = ch == '/' ? '\\' : ch;
    return "Z:" + host;
  };
  struct Case {
    std::string argument;
    std::string box;
  };
  const Case cases[] = {
      {ws.Path("data") + "/OLD/B-1", "C:\\OLD\\B-1"},
      {ws.Path("data") + "/OLD/B-1/", "C:\\OLD\\B-1"},
      {ws.Path("data") + "/OLD/./x/../B-1", "C:\\OLD\\B-1"},
      {ws.Path("data"), "C:"},  // a drive root is typed as the drive alone
      {ws.Path("database") + "/X", through_z(ws.Path("database") + "/X")},
      // Relative host paths, from the working folder, like an absolute one.
      {"B-1", "C:\\OLD\\B-1"},
      {"./B-1", "C:\\OLD\\B-1"},
      {"../WORK/R", "C:\\WORK\\R"},
      {"..", "C:"},
      {"B-*", "C:\\OLD\\B-*"},  // the run refuses it in its own words
      // Drive-letter form as it is: a letter and ":", or "\".
      {"C:\\OLD\\B-1", "C:\\OLD\\B-1"},
      {"  C:\\OLD ", "  C:\\OLD "},
      {"C:", "C:"},
      {"c:  ", "c:  "},
      {"\\OLD\\B-1", "\\OLD\\B-1"},
      {"", ""},
      {"  ", "  "},
      {"D:\\\xE8\xA1\xA8", "D:\\\x95\x5C"},  // 表 in code page 932
      // Names whose bytes are code page 932 (a folder unpacked from a Windows
      // archive, typed by completion; text typed under a Shift JIS locale)
      // are those code page 932 names.
      {ws.Path("data") + "/OLD/\x92\x8C\x8F\xF3\x90\x7D", "C:\\OLD\\\x92\x8C\x8F\xF3\x90\x7D"},
      {"\x95\x5C/B-1", "C:\\OLD\\\x95\x5C\\B-1"},
      {"\x83\x5C/B-1", "C:\\OLD\\\x83\x5C\\B-1"},  // the 0x5C inside ソ is no "\"
      {"D:\\\x95\x5C", "D:\\\x95\x5C"},
      // A text with a "\" anywhere is in drive-letter form, whatever it begins
      // with: the run gives the box of the drive name, then that of the path.
      {"NEW\\B-1", "NEW\\B-1"},
      {":\\NEW", ":\\NEW"},
      {"CC:\\NEW", "CC:\\NEW"},
      {"1:\\NEW", "1:\\NEW"},
      {"\xE8\xA1\xA8:\\NEW", "\x95\x5C:\\NEW"},  // 表:\NEW
      {"a\\b", "a\\b"},
      {"\x95\x5C\\b", "\x95\x5C\\b"},  // 表\b in code page 932
      {ws.Path("data") + "/a\\b/B-1", ws.Path("data") + "/a\\b/B-1"},
  };
  for (const Case& c : cases) {
    std::string box;
    ASSERT_TRUE(PathBoxText(ctx.Process.Files, c.argument, box)) << c.argument;
    EXPECT_EQ(box, c.box) << c.argument;
  }
  struct Refused {
    std::string argument;
    std::u8string_view text;  // the failure text begins with it
  };
  const Refused refused[] = {
      // What the shell leaves of an unquoted C:\OLD\B-1.
      {"C:OLDB-1", texts::kNoBackslash},
      {" c:OLD ", texts::kNoBackslash},
      {"C:\\\xED\x95\x9C", texts::kNoCp932Form},  // Hangul: no code page 932 form
      // A host path under a mapped drive with a name that has no drive-letter
      // form says so, rather than that no drive holds it.
      {ws.Path("data") + "/\xED\x95\x9C/B-1", texts::kNoCp932Form},
      {"\x80\xFF", texts::kNoCp932Form},  // neither UTF-8 nor code page 932
      {"D:\\\x80\xFF", texts::kNoCp932Form},
  };
  for (const Refused& r : refused) {
    std::string box = "unchanged";
    Status st = PathBoxText(ctx.Process.Files, r.argument, box);
    EXPECT_FALSE(st) << r.argument;
    EXPECT_EQ(st.text.rfind(Cp932Text(r.text), 0), 0u) << r.argument;
    EXPECT_EQ(box, "unchanged");
  }
  std::string box;
  Status st = PathBoxText(ctx.Process.Files, "C:OLDB-1", box);
  EXPECT_EQ(st.text, Cp932Text(texts::kNoBackslash) + "C:OLDB-1" + Cp932Text(texts::kQuoteThePath));
  // Typed with "/", the path was never eaten by the shell: the hint shows it
  // with "\".
  st = PathBoxText(ctx.Process.Files, "D:/data/B-1", box);
  EXPECT_EQ(st.text, Cp932Text(texts::kNoBackslash) + "D:/data/B-1" +
                         Cp932Text(texts::kSlashInPath) + "D:\\data\\B-1" +
                         Cp932Text(texts::kSlashInPathEnd));
  // A name that is no text at all is shown with a mark for each byte.
  st = PathBoxText(ctx.Process.Files, "B-1/\x80\xFF", box);
  EXPECT_EQ(st.text, Cp932Text(texts::kNoCp932Form) + "B-1/??");
  ctx.Process.Files.Drives.Set('Z', ws.Path("data"));
  st = PathBoxText(ctx.Process.Files, "/usr/share", box);  // under no mapped drive
  EXPECT_FALSE(st);
  EXPECT_EQ(st.text, Cp932Text(texts::kNoDriveForPath) + "/usr/share");
}

TEST_F(BuildContextTest, CheckFolderArgumentSaysWhatIsMissing) {
  Context ctx;
  ctx.Process.Files.SystemDir = ws.Path("sys");
  ctx.Process.Files.Drives.Set('C', ws.Path("data"));
  ctx.Process.Files.Drives.Set('R', ws.Path("gone"));
  ws.MakeFolder("data/OLD/B-1");
  ws.Put("data/OLD/FILE", "x");
  const std::string drives_ini = ws.Path("sys") + "/drives.ini";
  const std::string unmapped =
      "Q:\\X: " + Cp932Text(texts::kDriveUnmapped) + Cp932Text(texts::kMapWithFlag) + "Q" +
      Cp932Text(texts::kMapWithFlagOrFile) + drives_ini + Cp932Text(texts::kMapWithFlagOrFileEnd);
  const std::string not_ready = "typed: " + Cp932Text(texts::kDriveFolderMissing) +
                                "R: = " + ws.Path("gone") + Cp932Text(texts::kCheckDriveMap) +
                                drives_ini + Cp932Text(texts::kCheckDriveMapEnd);
  struct Case {
    std::string box;
    std::string typed;
    bool must_exist;
    std::string failure;  // empty: passes
  };
  const Case cases[] = {
      {"C:\\OLD\\B-1", "typed", true, ""},
      {"  c:\\old\\b-1\\ ", "typed", true, ""},  // any letter case, blanks, final "\"
      {"C:", "typed", true, ""},
      {"C:\\OLD\\B-9", "old/B-9", true, Cp932Text(texts::kSourceNotFound) + "old/B-9"},
      {"C:\\OLD\\B-9", "old/B-9", false, ""},  // a destination may be missing
      {"C:\\OLD\\FILE", "FILE", true, Cp932Text(texts::kNotAFolder) + "FILE"},
      {"C:\\OLD\\FILE\\B-1", "x", true, Cp932Text(texts::kSourceNotFound) + "x"},
      // A destination that is a file, or below one, can never be made.
      {"C:\\OLD\\FILE", "FILE", false, Cp932Text(texts::kNotAFolder) + "FILE"},
      {"C:\\OLD\\FILE\\B-1", "x", false,
       Cp932Text(texts::kCannotCreateFolder) + "x" + Cp932Text(texts::kReasonNotAFolder)},
      {"Q:\\X", "Q:\\X", false, unmapped},
      {"q:\\X", "Q:\\X", true, unmapped},
      {"R:\\B-1", "typed", false, not_ready},
      // A host path typed in code page 932 is named in it.
      {"C:\\OLD\\\x95\x5C", "\x95\x5C", true, Cp932Text(texts::kSourceNotFound) + "\x95\x5C"},
      // Texts that the run refuses in its own words pass unexamined.
      {"", "", true, ""},
      {"\\OLD", "\\OLD", true, ""},
      {"Q:\\*", "Q:\\*", true, ""},
      {"C:\\OLD\\B-?", "x", true, ""},
  };
  for (const Case& c : cases) {
    Status st = CheckFolderArgument(ctx.Process.Files, c.box, c.typed, c.must_exist);
    EXPECT_EQ(st.ok, c.failure.empty()) << c.box;
    EXPECT_EQ(st.text, c.failure) << c.box;
  }
}

}  // namespace
}  // namespace ver4
