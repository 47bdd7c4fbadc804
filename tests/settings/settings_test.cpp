// The settings files of the system directory, read and written.

#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/workspace.h"

namespace ver4 {
namespace {

// Round-trips the folder settings through real files in a temporary workspace, and pins what
// reading yields for absent, short or padded content. SetUp maps drive C: to the workspace root
// and puts the system directory below it, so the settings files have a path on a mapped drive and
// the tests can inspect them as sys/....
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.MakeFolder("sys");
    files_.Drives.Set('C', ws_.Root());
    files_.SystemDir = ws_.Path("sys");
  }
  testing::Workspace ws_;
  FileServices files_;
};

TEST_F(SettingsTest, WrittenFoldersReadBackFromTheirOwnFiles) {
  // Both writes come before either read, so two settings sharing one file would show up as a wrong
  // folder.
  ASSERT_TRUE(WriteFolderSetting(files_, SettingsFile::kPatternFolder, "C:\\PAT\\NEW\\"));
  ASSERT_TRUE(WriteFolderSetting(files_, SettingsFile::kOldPatternFolder, "C:\\PAT\\OLD\\"));
  EXPECT_EQ(ws_.Get("sys/Dozozi32.ini"), "[Dozozi32]\r\n\"C:\\PAT\\NEW\\\"\r\n");
  EXPECT_EQ(ws_.Get("sys/Dozozi.ini"), "[Dozozi]\r\n\"C:\\PAT\\OLD\\\"\r\n");
  EXPECT_EQ(ReadPatternFolderSetting(files_), "C:\\PAT\\NEW\\");
  EXPECT_EQ(ReadOldPatternFolderSetting(files_), "C:\\PAT\\OLD\\");
}

TEST_F(SettingsTest, WhatTheReadingTakesAndLeaves) {
  struct Case {
    const char* bytes;  // nullptr: no file
    const char* folder;
  };
  const Case cases[] = {
      {nullptr, ""},                                   // missing: left behind empty
      {"", ""},                                        // empty
      {"[Dozozi32]\r\n", ""},                          // no second line
      {"[X]\r\n  C:\\PAT\\ , more\r\n", "C:\\PAT\\"},  // first field, blanks dropped
      {"[X]\r\n\" C:\\Q\\ \"\r\n", "C:\\Q\\"},         // blanks dropped inside quotes too
  };
  for (const Case& c : cases) {
    // The read in the previous pass leaves a file behind, so it is removed first; otherwise a null
    // case could see old bytes.
    ws_.Remove("sys/Dozozi32.ini");
    if (c.bytes != nullptr) ws_.Put("sys/Dozozi32.ini", c.bytes);
    EXPECT_EQ(ReadPatternFolderSetting(files_), c.folder) << (c.bytes ? c.bytes : "(none)");
    EXPECT_TRUE(ws_.Exists("sys/Dozozi32.ini"));
  }
}

TEST_F(SettingsTest, ASystemDirectoryOutsideEveryDriveIsAFailure) {
  // A local FileServices is needed, since the fixture's C: covers the workspace root. Here Z:
  // starts at sys, one level below SystemDir, so no drive path reaches it.
  FileServices files;
  files.Drives.Set('Z', ws_.Path("sys"));
  files.SystemDir = ws_.Root();  // above the only drive
  // The failed read gives the same empty string as a missing file.
  EXPECT_EQ(ReadPatternFolderSetting(files), "");
  EXPECT_FALSE(WriteFolderSetting(files, SettingsFile::kPatternFolder, "C:\\PAT\\"));
  EXPECT_FALSE(ws_.Exists("Dozozi32.ini"));
}

}  // namespace
}  // namespace ver4
