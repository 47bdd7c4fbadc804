// Start-up: the two settings files of the system directory and the order of
// the start.

#include "app/startup.h"

#include <gtest/gtest.h>

#include "context.h"
#include "platform/texts.h"
#include "support/recording_ui.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::RecordingUi;
using testing::Workspace;

// Each test writes settings files into a temporary sys folder, then calls either the two setting
// readers directly or RunStartUp, and checks the returned text, the context and the files left on
// disk. Dozozi32.ini names the pattern folder that start-up cannot do without, Dozozi.ini the old
// one, which may be empty. The tests share the workspace and context that SetUp prepares, and
// SystemDir must be set before either reader is called.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.MakeFolder("sys");
    ctx.SystemDir = ws.Path("sys");  // reached through Z: = /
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
  // Both files get the same content because the two readers must follow the same rule.
  for (const Case& c : cases) {
    ws.Put("sys/Dozozi32.ini", c.content);
    ws.Put("sys/Dozozi.ini", c.content);
    EXPECT_EQ(ReadPatternFolderSetting(ctx), c.setting) << c.content;
    EXPECT_EQ(ReadOldPatternFolderSetting(ctx), c.setting) << c.content;
  }
}

TEST_F(StartUpTest, MissingSettingsFileIsLeftBehindEmpty) {
  // Reading has a side effect: the missing file is created empty, but only the one that was asked
  // for.
  EXPECT_EQ(ReadOldPatternFolderSetting(ctx), "");
  EXPECT_TRUE(ws.Exists("sys/Dozozi.ini"));
  EXPECT_EQ(ws.Get("sys/Dozozi.ini"), "");
  EXPECT_FALSE(ws.Exists("sys/Dozozi32.ini"));
}

TEST_F(StartUpTest, WithoutPatternFolderTheProgramEnds) {
  ws.PutSetting("sys/Dozozi.ini", "C:\\OLDPAT\\");
  RecordingUi ui;
  // A start that succeeds resets this to 0, so a 1 that survives shows that the run stopped early.
  ctx.MessageShown = 1;
  EXPECT_FALSE(RunStartUp(ctx, ui));
  std::vector<testing::UiEvent> boxes = ui.Boxes();
  // Stops the test here when no box was shown, since boxes[0] is read below.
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
  EXPECT_EQ(ctx.MessageShown, 1);
  // Dozozi.ini holds a usable folder, so an empty value here shows that the old setting was not
  // taken over before the stop.
  EXPECT_EQ(ctx.OldPatternFolder, "");
}

TEST_F(StartUpTest, LoadsTheTablesOfBothFolders) {
  ws.MapDrive(ctx.Drives, 'P', "pat");
  // New folder: two inclusions; old folder: one base soil.
  ws.Put("pat/NEW/KISHITU.TXT", "0001,\x94\x53\x93\x79,,,0,0100\r\n");
  // LoadSoilTables reaches KONNYU.TXT only after every field of KISHITU.TXT has been read, so the
  // new folder needs both files.
  ws.Put("pat/NEW/KONNYU.TXT", "1,A,,,0,0\r\n2,B,,,0,0\r\n");
  ws.Put("pat/OLD/KISHITU.TXT", "3,\x8D\xBB,,,,7\r\n");
  ws.PutSetting("sys/Dozozi32.ini", "P:\\NEW\\");
  ws.PutSetting("sys/Dozozi.ini", "P:\\OLD\\");
  RecordingUi ui;
  ctx.MessageShown = 1;
  EXPECT_TRUE(RunStartUp(ctx, ui));
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(ctx.PatternFolder, "P:\\NEW\\");
  EXPECT_EQ(ctx.OldPatternFolder, "P:\\OLD\\");
  EXPECT_EQ(ctx.MessageShown, 0);
  ASSERT_EQ(ctx.KonnyuTable.size(), 2u);
  EXPECT_EQ(ctx.KonnyuTable[1].name, "B");
  ASSERT_EQ(ctx.OldKishituTable.size(), 1u);
  EXPECT_EQ(ctx.OldKishituTable[0].code, 3);
  EXPECT_EQ(ctx.OldKishituTable[0].pattern, 7);
}

TEST_F(StartUpTest, EmptyOldSettingLeavesOldTablesEmpty) {
  ws.MapDrive(ctx.Drives, 'P', "pat");
  // With no KISHITU.TXT beside it, this table is not loaded, yet start-up must still succeed.
  ws.Put("pat/NEW/KONNYU.TXT", "1,A,,,0,0\r\n");
  ws.PutSetting("sys/Dozozi32.ini", "P:\\NEW\\");
  RecordingUi ui;
  EXPECT_TRUE(RunStartUp(ctx, ui));
  EXPECT_EQ(ctx.OldPatternFolder, "");
  EXPECT_TRUE(ctx.OldKishituTable.empty());
  EXPECT_EQ(ws.Get("sys/Dozozi.ini"), "");  // left behind empty
}

}  // namespace
}  // namespace ver4
