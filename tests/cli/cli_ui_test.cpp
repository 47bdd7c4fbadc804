// The command line's side of the conversion: message boxes as lines, and the
// destination question answered by flag or asked on the terminal.

#include "cli/cli_ui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/texts.h"
#include "support/test_text.h"

namespace ver4 {
namespace {

using testing::U;
TEST(CliUiTest, BoxesBecomeLinesWithTheirOwnTitleFirst) {
  std::ostringstream err;
  std::istringstream in;
  CliUserInterface ui("", "", QuestionMode::kAnswerNo, err, in, false);
  ui.ShowMessageBox(Cp932Text(texts::kNoData), std::string("C:\\OLD\\\x95\x5C\\"), Buttons::kOk,
                    Icon::kExclamation);
  ui.ShowMessageBox(Cp932Text(texts::kPathInvalid), std::string(), Buttons::kOk,
                    Icon::kExclamation);
  ui.ShowMessageBox(Cp932Text(texts::kNoDozozi), std::nullopt, Buttons::kOk, Icon::kNone);
  EXPECT_EQ(err.str(), "C:\\OLD\\表\\: " + U(texts::kNoData) + "\n" + U(texts::kPathInvalid) +
                           "\n" + U(texts::kNoDozozi) + "\n");
}

TEST(CliUiTest, QuestionAskedOnTheTerminal) {
  struct Case {
    std::string typed;
    Answer answer;
  };
  const Case cases[] = {
      {"y\n", Answer::kYes}, {" YES \n", Answer::kYes}, {U(texts::kYes) + "\n", Answer::kYes},
      {"n\n", Answer::kNo},  {"\n", Answer::kNo},       {"", Answer::kNo}};
  for (const Case& c : cases) {
    std::ostringstream err;
    std::istringstream in(c.typed);
    CliUserInterface ui("", "", QuestionMode::kAsk, err, in, false);
    EXPECT_EQ(ui.ShowMessageBox(Cp932Text(texts::kCreateFolder), std::nullopt, Buttons::kYesNo,
                                Icon::kQuestion),
              c.answer)
        << c.typed;
    EXPECT_EQ(err.str().substr(0, U(texts::kCreateFolder).size() + 7),
              U(texts::kCreateFolder) + U(texts::kYesNoPrompt));
  }
}

TEST(CliUiTest, ProgressOnlyWhenWatchedAndNeverTheCompletion) {
  std::ostringstream err;
  std::istringstream in;
  CliUserInterface ui("C:\\A", "C:\\B", QuestionMode::kAnswerYes, err, in, true);
  ui.SetMessageLine(Cp932Text(texts::kConverting));
  ui.SetMessageLine(Cp932Text(texts::kCompleted));
  EXPECT_EQ(err.str(), U(texts::kConverting) + "\n");
  EXPECT_EQ(ui.MessageLine(), Cp932Text(texts::kCompleted));
  EXPECT_EQ(ui.SourceText(), "C:\\A");
  EXPECT_EQ(ui.DestinationText(), "C:\\B");
}

}  // namespace
}  // namespace ver4
