// The options both front ends share: global flags, the context they build, and
// the translation of host paths into the texts of the path boxes.

#include "app/options.h"

#include <gtest/gtest.h>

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
  ASSERT_TRUE(BuildContext(options, ctx));
  EXPECT_EQ(ctx.SystemDir, ws.Path("sys"));
  EXPECT_EQ(ctx.Drives.Root('C'), std::optional<std::string>(ws.Path("data")));
  EXPECT_EQ(ctx.Drives.Root('D'), std::optional<std::string>(ws.Path("other")));
  EXPECT_EQ(ctx.Drives.Root('Z'), std::optional<std::string>("/"));
}

TEST_F(BuildContextTest, MalformedFileOrFlagFails) {
  ws.Put("sys/drives.ini", "C: = /data\nthis is not a mapping\n");
  GlobalOptions options;
  options.system_dir = ws.Path("sys");
  Context ctx;
  Status file = BuildContext(options, ctx);
  EXPECT_FALSE(file);
  EXPECT_NE(file.text.find("drives.ini"), std::string::npos);
  EXPECT_NE(file.text.find("2"), std::string::npos);

  ws.Put("sys/drives.ini", "");
  options.drives = {"CC:=/x"};
  Context ctx2;
  EXPECT_FALSE(BuildContext(options, ctx2));
}

TEST_F(BuildContextTest, PathBoxTextTranslatesHostPaths) {
  Context ctx;
  ws.MapDrive(ctx.Drives, 'C', "data");
  struct Case {
    std::string argument;
    std::string box;
  };
  const Case cases[] = {
      {ws.Path("data") + "/OLD/B-1", "C:\\OLD\\B-1"},
      {ws.Path("data") + "/OLD/B-1/", "C:\\OLD\\B-1"},
      {ws.Path("data") + "/OLD/./x/../B-1", "C:\\OLD\\B-1"},
      {ws.Path("data"), "C:"},  // a drive root is typed as the drive alone
      {ws.Path("database") + "/X", "Z:" +
                                       [&] {
                                         std::string p = ws.Path("database") + "/X";
                                         for (char& ch : p) ch = ch == '/' ? '\\' : ch;
                                         return p;
                                       }()},
      {"C:\\OLD\\B-1", "C:\\OLD\\B-1"},  // drive-letter form as it is
      {"  C:OLD ", "  C:OLD "},
      {"", ""},
      {"D:\\\xE8\xA1\xA8", "D:\\\x95\x5C"},  // 表 in code page 932
  };
  for (const Case& c : cases) {
    std::string box;
    ASSERT_TRUE(PathBoxText(ctx, c.argument, box)) << c.argument;
    EXPECT_EQ(box, c.box) << c.argument;
  }
  std::string box;
  Status st = PathBoxText(ctx, "C:\\\xED\x95\x9C", box);  // Hangul: no code page 932 form
  EXPECT_FALSE(st);
  EXPECT_EQ(st.text.rfind(Cp932Text(texts::kNoCp932Form), 0), 0u) << st.text;
  // A host path under a mapped drive with a name that has no drive-letter form
  // says so, rather than that no drive holds it.
  for (const std::string name : {"\xED\x95\x9C", "a\\b"}) {
    st = PathBoxText(ctx, ws.Path("data") + "/" + name + "/B-1", box);
    EXPECT_FALSE(st) << name;
    EXPECT_EQ(st.text.rfind(Cp932Text(texts::kNoCp932Form), 0), 0u) << st.text;
  }
  ctx.Drives.Set('Z', ws.Path("data"));
  st = PathBoxText(ctx, "/usr/share", box);  // under no mapped drive
  EXPECT_FALSE(st);
  EXPECT_EQ(st.text.rfind(Cp932Text(texts::kNoDriveForPath), 0), 0u) << st.text;
}

}  // namespace
}  // namespace ver4
