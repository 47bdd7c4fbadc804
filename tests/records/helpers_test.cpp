#include "records/helpers.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context.h"
#include "platform/files.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

namespace fs = std::filesystem;

// 表 (95 5C) and ソ (83 5C): their second byte is a backslash.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

class HelpersTest : public ::testing::Test {
 protected:
  void SetUp() override { ws_.MapDrive(ctx_.Process.Files.Drives, 'C'); }
  testing::Workspace ws_;
  Context ctx_;
};

TEST_F(HelpersTest, SysDirIsTheSystemDirectoryInDriveForm) {
  ws_.MakeFolder("sys");
  ctx_.Process.Files.SystemDir = ws_.Path("sys");
  EXPECT_EQ(SysDir(ctx_.Process.Files), "C:\\sys");
  ctx_.Process.Files.SystemDir = ws_.Path("sys") + "/";
  EXPECT_EQ(SysDir(ctx_.Process.Files), "C:\\sys");
  // The root of a drive: "C:", so that "\Dozozi32.ini" can follow.
  ctx_.Process.Files.SystemDir = ws_.Root();
  EXPECT_EQ(SysDir(ctx_.Process.Files), "C:");
}

TEST_F(HelpersTest, SysDirKeepsANameEndingInTheSecondByteOfACharacter) {
  // 表 in UTF-8 on the host; its code page 932 form ends with 0x5C.
  ws_.MakeFolder("\xE8\xA1\xA8");
  ctx_.Process.Files.SystemDir = ws_.Path("\xE8\xA1\xA8");
  EXPECT_EQ(SysDir(ctx_.Process.Files), "C:\\" + kHyo);
}

TEST_F(HelpersTest, SysDirOutsideEveryDriveIsEmpty) {
  ctx_.Process.Files.Drives.Set('Z', ws_.Path("elsewhere"));
  ctx_.Process.Files.Drives.Set('C', ws_.Path("data"));
  ctx_.Process.Files.SystemDir = ws_.Path("sys");
  EXPECT_EQ(SysDir(ctx_.Process.Files), "");
  ctx_.Process.Files.SystemDir.clear();
  EXPECT_EQ(SysDir(ctx_.Process.Files), "");
}

TEST(QPRTrim, DropsTrailingBlanksOnly) {
  EXPECT_EQ(QPRTrim("C:\\WINDOWS   "), "C:\\WINDOWS");
  EXPECT_EQ(QPRTrim("  a b "), "  a b");
  EXPECT_EQ(QPRTrim(kHyo + "  "), kHyo);
  EXPECT_EQ(QPRTrim("a\t"), "a\t");
  EXPECT_EQ(QPRTrim("   "), "");
  EXPECT_EQ(QPRTrim(""), "");
}

TEST(InCount, WalksCharacters) {
  EXPECT_EQ(InCount("C:\\DATA\\B-1", "\\"), 2);
  // The 0x5C inside 表 and ソ is no backslash.
  EXPECT_EQ(InCount("C:\\" + kHyo + "\\" + kSo, "\\"), 2);
  EXPECT_EQ(InCount(kHyo + "a" + kHyo, kHyo), 2);
  EXPECT_EQ(InCount("abc", ""), 0);
  EXPECT_EQ(InCount("", "\\"), 0);
}

}  // namespace
}  // namespace ver4
