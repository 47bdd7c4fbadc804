// Start-up: the two settings files of the system directory and the order of
// the start.

#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "context.h"
#include "platform/texts.h"
#include "settings/settings.h"
#include "support/recording_ui.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::RecordingUi;
using testing::Workspace;

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.MakeFolder("sys");
    ctx.Process.Files.SystemDir = ws.Path("sys");  // reached through Z: = /
  }
  Workspace ws;
  Context ctx;
};

TEST_F(StartUpTest, SettingIsTheFirstFieldOfLineTwo) {
  struct Case {
    std::string content;
    std::string setting;
  };
  const Case cases[] = {
      {"[DOZOZI]\r\n\"D:\\PAT\\\"\r\n", "D:\\PAT\\"},
      {"[DOZOZI]\r\n  C:\\P A T\\  , second\r\n", "C:\\P A T\\"},
      {"[DOZOZI]\r\n\" C:\\PAT\\ \"\r\n", "C:\\PAT\\"},
      {"heading\nC:\\PAT\\\nignored\n", "C:\\PAT\\"},
      {"\"a,b\",c\r\nC:\\PAT\\\r\n", "C:\\PAT\\"},  // line 1 is read whole, commas and all
      {"C:\\PAT\\\r\n", ""},                        // one line only: never used
      {"C:\\PAT\\", ""},
      {"[DOZOZI]\r\n   \r\n", ""},
      {"[DOZOZI]\r\n\r\nC:\\PAT\\\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    ws.Put("sys/Dozozi32.ini", c.content);
    ws.Put("sys/Dozozi.ini", c.content);
    EXPECT_EQ(ReadPatternFolderSetting(ctx.Process.Files), c.setting) << c.content;
    EXPECT_EQ(ReadOldPatternFolderSetting(ctx.Process.Files), c.setting) << c.content;
  }
}

TEST_F(StartUpTest, MissingSettingsFileIsLeftBehindEmpty) {
  EXPECT_EQ(ReadOldPatternFolderSetting(ctx.Process.Files), "");
  EXPECT_TRUE(ws.Exists("sys/Dozozi.ini"));
  EXPECT_EQ(ws.Get("sys/Dozozi.ini"), "");
  EXPECT_FALSE(ws.Exists("sys/Dozozi32.ini"));
}

TEST_F(StartUpTest, WithoutPatternFolderTheProgramEnds) {
  ws.PutSetting("sys/Dozozi.ini", "C:\\OLDPAT\\");
  RecordingUi ui;
  ctx.Run.MessageShown = 1;
  EXPECT_FALSE(RunStartUp(ctx, ui));
  std::vector<testing::UiEvent> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The old text, then a line naming the settings file looked for and the
  // command that writes it.
  EXPECT_EQ(boxes[0].text, Cp932Text(texts::kNoDozozi) + "\n" +
                               Cp932Text(texts::kLookedForSettings) + ws.Path("sys") +
                               "/Dozozi32.ini" + Cp932Text(texts::kWriteSettingsWith));
  EXPECT_NE(boxes[0].text.find("ver4conv setup --pattern-folder"), std::string::npos);
  EXPECT_EQ(boxes[0].title, std::nullopt);  // the application's title
  EXPECT_EQ(boxes[0].buttons, Buttons::kOk);
  EXPECT_EQ(boxes[0].icon, Icon::kNone);
  EXPECT_EQ(ws.Get("sys/Dozozi32.ini"), "");
  EXPECT_TRUE(ws.Exists("sys/Dozozi32.ini"));
  // Nothing else of start-up ran.
  EXPECT_EQ(ctx.Run.MessageShown, 1);
  EXPECT_EQ(ctx.Process.Patterns.OldPatternFolder, "");
}

TEST_F(StartUpTest, LoadsTheTablesOfBothFolders) {
  ws.MapDrive(ctx.Process.Files.Drives, 'P', "pat");
  // New folder: two inclusions; old folder: one base soil.
  ws.Put("pat/NEW/KISHITU.TXT", "0001,\x94\x53\x93\x79,,,0,0100\r\n");
  ws.Put("pat/NEW/KONNYU.TXT", "1,A,,,0,0\r\n2,B,,,0,0\r\n");
  ws.Put("pat/OLD/KISHITU.TXT", "3,\x8D\xBB,,,,7\r\n");
  ws.PutSetting("sys/Dozozi32.ini", "P:\\NEW\\");
  ws.PutSetting("sys/Dozozi.ini", "P:\\OLD\\");
  RecordingUi ui;
  ctx.Run.MessageShown = 1;
  EXPECT_TRUE(RunStartUp(ctx, ui));
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(ctx.Process.Patterns.PatternFolder, "P:\\NEW\\");
  EXPECT_EQ(ctx.Process.Patterns.OldPatternFolder, "P:\\OLD\\");
  EXPECT_EQ(ctx.Run.MessageShown, 0);
  ASSERT_EQ(ctx.Process.Patterns.KonnyuTable.size(), 2u);
  EXPECT_EQ(ctx.Process.Patterns.KonnyuTable[1].name, "B");
  ASSERT_EQ(ctx.Process.Patterns.OldKishituTable.size(), 1u);
  EXPECT_EQ(ctx.Process.Patterns.OldKishituTable[0].code, 3);
  EXPECT_EQ(ctx.Process.Patterns.OldKishituTable[0].pattern, 7);
}

TEST_F(StartUpTest, EmptyOldSettingLeavesOldTablesEmpty) {
  ws.MapDrive(ctx.Process.Files.Drives, 'P', "pat");
  ws.Put("pat/NEW/KONNYU.TXT", "1,A,,,0,0\r\n");
  ws.PutSetting("sys/Dozozi32.ini", "P:\\NEW\\");
  RecordingUi ui;
  EXPECT_TRUE(RunStartUp(ctx, ui));
  EXPECT_EQ(ctx.Process.Patterns.OldPatternFolder, "");
  EXPECT_TRUE(ctx.Process.Patterns.OldKishituTable.empty());
  EXPECT_EQ(ws.Get("sys/Dozozi.ini"), "");  // left behind empty
}

// A settings file is two lines: one of megabytes, a FIFO or a device in its
// place ends start-up with a box that names it, without reading it or
// waiting on it.
TEST_F(StartUpTest, SettingsFileThatCannotBeOneEndsStartUp) {
  ws.MapDrive(ctx.Process.Files.Drives, 'P', "pat");
  ws.MakeFolder("pat/NEW");
  // Each case in a system directory of its own, as drive-letter path.
  ws.MakeFolder("cases");
  const auto shown_sys = [&](const std::string& sys) {
    std::string shown;
    for (char c : "Z:" + ws.Path("cases/" + sys)) shown += c == '/' ? '\\' : c;
    return shown;
  };
  struct Case {
    std::string sys;
    const char* name;
    std::function<void(const std::string&, const char*)> make;
    std::string text;
  };
  const auto large = [this](const std::string& sys, const char* name) {
    // Longer than the bound without a byte written: a hole after the lines.
    std::filesystem::resize_file(ws.Path("cases/" + sys + "/" + name), 5 * 1024 * 1024);
  };
  const auto fifo = [this](const std::string& sys, const char* name) {
    ws.Remove("cases/" + sys + "/" + name);
    ASSERT_EQ(::mkfifo(ws.Path("cases/" + sys + "/" + name).c_str(), 0644), 0);
  };
  const Case cases[] = {
      {"1", "Dozozi32.ini", large,
       Cp932Text(texts::kFileTooLarge) + "4 MB" + Cp932Text(texts::kFileTooLargeEnd) +
           shown_sys("1") + "\\Dozozi32.ini"},
      {"2", "Dozozi.ini", fifo,
       Cp932Text(texts::kNotRegularFile) + shown_sys("2") + "\\Dozozi.ini"},
      {"3", "Dozozi.ini", large,
       Cp932Text(texts::kFileTooLarge) + "4 MB" + Cp932Text(texts::kFileTooLargeEnd) +
           shown_sys("3") + "\\Dozozi.ini"},
      {"4", "Dozozi32.ini", fifo,
       Cp932Text(texts::kNotRegularFile) + shown_sys("4") + "\\Dozozi32.ini"},
  };
  for (const Case& c : cases) {
    ws.MakeFolder("cases/" + c.sys);
    ws.PutSetting("cases/" + c.sys + "/Dozozi32.ini", "P:\\NEW\\");
    ws.PutSetting("cases/" + c.sys + "/Dozozi.ini", "P:\\NEW\\");
    c.make(c.sys, c.name);
    ctx.Process.Files.SystemDir = ws.Path("cases/" + c.sys);
    RecordingUi ui;
    EXPECT_FALSE(RunStartUp(ctx, ui)) << c.text;
    const std::vector<testing::UiEvent> boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.text);
    // Where start-up goes on, the setting read is none.
    EXPECT_EQ(ReadFolderSetting(ctx.Process.Files, std::string(c.name) == "Dozozi.ini"
                                                       ? SettingsFile::kOldPatternFolder
                                                       : SettingsFile::kPatternFolder),
              "");
  }
}

// The box without a pattern-data folder has two lines of its own; a control
// character of the settings file's path is written out, so that a front end
// that keeps the box's lines shows no line of the name's.
TEST_F(StartUpTest, TheSettingsFileOfTheBoxIsNamedWithItsControlCharactersEscaped) {
  ws.MakeFolder("sys\n\x1b[1m");
  ctx.Process.Files.SystemDir = ws.Path("sys\n\x1b[1m");
  RecordingUi ui;
  EXPECT_FALSE(RunStartUp(ctx, ui));
  const std::vector<testing::UiEvent> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Cp932Text(texts::kNoDozozi) + "\n" +
                               Cp932Text(texts::kLookedForSettings) + ws.Path("sys") +
                               "\\n\\x1b[1m/Dozozi32.ini" + Cp932Text(texts::kWriteSettingsWith));
}

}  // namespace
}  // namespace ver4
