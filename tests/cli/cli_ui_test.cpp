// The command line's side of the conversion: message boxes as lines, and the
// destination question answered by flag or asked on the terminal.

#include "cli/cli_ui.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/texts.h"
#include "support/test_text.h"

namespace ver4 {
namespace {

using testing::U;
// Runs CliUserInterface on string streams in place of a terminal and compares the error stream
// with the exact expected text. A box with an OK button becomes one line, with the title before
// the text when there is one. A yes/no box in asking mode writes a prompt and reads lines from the
// input until one is an answer. Path texts have to be set before the box is shown, because the
// title line is looked up against them.
TEST(CliUiTest, BoxesBecomeLinesWithTheirOwnTitleFirst) {
  std::ostringstream err;
  std::istringstream in;
  CliUserInterface ui("", "", QuestionMode::kAnswerNo, err, in, false);
  // In code page 932 the character 表 is the bytes 95 5C, and 5C alone is the backslash. The title
  // has to be converted by characters, or its second byte would pass for a path separator.
  ui.ShowMessageBox(Cp932Text(texts::kNoData), std::string("C:\\OLD\\\x95\x5C\\"), Buttons::kOk,
                    Icon::kExclamation);
  ui.ShowMessageBox(Cp932Text(texts::kPathInvalid), std::string(), Buttons::kOk,
                    Icon::kExclamation);
  ui.ShowMessageBox(Cp932Text(texts::kNoDozozi), std::nullopt, Buttons::kOk, Icon::kNone);
  // An empty title and an absent one give the same result: the text alone, without a leading ": ".
  EXPECT_EQ(err.str(), "C:\\OLD\\表\\: " + U(texts::kNoData) + "\n" + U(texts::kPathInvalid) +
                           "\n" + U(texts::kNoDozozi) + "\n");
}

// A box is one line: a control character in it, as a name may hold, is written
// out, in the text and in the title. Start-up's boxes keep their lines.
TEST(CliUiTest, ControlCharactersOfNamesAreShownEscaped) {
  std::ostringstream err;
  std::istringstream in;
  CliUserInterface ui("", "", QuestionMode::kAnswerNo, err, in, false);
  ui.ShowMessageBox(Cp932Text(texts::kCannotRead) + "C:\\a\nb\x1b[K", std::string("C:\\\x1b\\"),
                    Buttons::kOk, Icon::kExclamation);
  ui.SetBoxLineBreaksKept(true);
  ui.ShowMessageBox("one\ntwo\x1b", std::nullopt, Buttons::kOk, Icon::kNone);
  ui.SetBoxLineBreaksKept(false);
  ui.ShowMessageBox("one\ntwo", std::nullopt, Buttons::kOk, Icon::kNone);
  EXPECT_EQ(err.str(), "C:\\\\x1b\\: " + U(texts::kCannotRead) +
                           "C:\\a\\nb\\x1b[K\none\ntwo\\x1b\none\\ntwo\n");
  EXPECT_EQ(ForTerminal("\x95\x5C\x7f"), "表\\x7f");
  EXPECT_EQ(TerminalText("x\ry"), "x\\ry");
}

TEST(CliUiTest, QuestionAskedOnTheTerminalUntilTheAnswerIsYesOrNo) {
  struct Case {
    std::string typed;
    Answer answer;
    int asked;  // how many times the question was put
  };
  const Case cases[] = {
      {"y\n", Answer::kYes, 1},
      {" YES \n", Answer::kYes, 1},
      {"Yes\r\n", Answer::kYes, 1},
      {U(texts::kYes) + "\n", Answer::kYes, 1},
      {"n\n", Answer::kNo, 1},
      {"No\n", Answer::kNo, 1},
      {U(texts::kNo) + "\n", Answer::kNo, 1},
      {"\n", Answer::kNo, 1},  // Enter alone: the default the prompt shows
      {"", Answer::kNo, 1},    // no more input
      {"maybe\ny\n", Answer::kYes, 2},
      {"ok\nsure\nno\n", Answer::kNo, 3},
      {"yy\n", Answer::kNo, 2},  // asked again, then the input ends
  };
  const std::string prompt = U(texts::kCreateFolder) + U(texts::kYesNoPrompt);
  for (const Case& c : cases) {
    std::ostringstream err;
    std::istringstream in(c.typed);
    CliUserInterface ui("", "", QuestionMode::kAsk, err, in, false);
    EXPECT_EQ(ui.ShowMessageBox(Cp932Text(texts::kCreateFolder), std::nullopt, Buttons::kYesNo,
                                Icon::kQuestion),
              c.answer)
        << c.typed;
    // The prompt ends without a line break. For "ok\nsure\nno\n" the output is prompt, hint line,
    // prompt, hint line, prompt: the hint comes before a repeated question, not before the first.
    std::string expected;
    for (int i = 0; i < c.asked; ++i) {
      if (i > 0) expected += U(texts::kAnswerYesOrNo) + "\n";
      expected += prompt;
    }
    // When the input ends without an answer, the assumed No is written out and closes the prompt's
    // line. Enter alone also means No, but nothing is written for it.
    if (c.typed.empty() || c.typed == "yy\n") expected += U(texts::kNo) + "\n";
    EXPECT_EQ(err.str(), expected) << c.typed;
  }
}

// What each way of answering prints, quiet or not: quiet leaves out only an
// answer that the user gave by flag; No for want of a terminal and a dry run's
// Yes are why nothing was (or would be) done. Only a question put on the
// terminal waits for its answer.
TEST(CliUiTest, EachWayOfAnsweringWithAndWithoutQuiet) {
  const std::string question = U(texts::kCreateFolder);
  struct Case {
    QuestionMode mode;
    bool quiet;
    std::string typed;
    Answer answer;
    std::string err;
    std::vector<bool> awaited;
  };
  const std::string dry_yes =
      question + " " + U(texts::kDryRunYes) + "D:\\NEW" + U(texts::kDryRunYesEnd) + "\n";
  const Case cases[] = {
      {QuestionMode::kAnswerYes,
       false,
       "",
       Answer::kYes,
       question + " " + U(texts::kYes) + "\n",
       {}},
      {QuestionMode::kAnswerYes, true, "", Answer::kYes, "", {}},
      {QuestionMode::kAnswerNo, false, "", Answer::kNo, question + " " + U(texts::kNo) + "\n", {}},
      {QuestionMode::kAnswerNo, true, "", Answer::kNo, "", {}},
      {QuestionMode::kNoByDefault,
       true,
       "",
       Answer::kNo,
       question + " " + U(texts::kNoByDefault) + "\n",
       {}},
      {QuestionMode::kDryRunYes, false, "", Answer::kYes, dry_yes, {}},
      {QuestionMode::kDryRunYes, true, "", Answer::kYes, dry_yes, {}},
      {QuestionMode::kAsk,
       true,
       "y\n",
       Answer::kYes,
       question + U(texts::kYesNoPrompt),
       {true, false}},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    std::istringstream in(c.typed);
    CliUserInterface ui("", "", c.mode, err, in, false);
    ui.SetPathTexts("D:\\OLD", " D:\\NEW ");
    ui.SetQuiet(c.quiet);
    std::vector<bool> awaited;
    ui.SetAnswerAwaited([&](bool waiting) { awaited.push_back(waiting); });
    EXPECT_EQ(ui.ShowMessageBox(Cp932Text(texts::kCreateFolder), std::nullopt, Buttons::kYesNo,
                                Icon::kQuestion),
              c.answer)
        << c.err;
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(awaited, c.awaited) << c.err;
  }
}

TEST(CliUiTest, TitleNamesTheHostPathThatWasTyped) {
  struct Case {
    std::optional<std::string> title;
    std::string line;
  };
  const Case cases[] = {
      {std::string("D:\\OLD\\B-1\\"), "D:\\OLD\\B-1\\ （old/B-1）: text\n"},
      {std::string("D:\\OLD\\B-1"), "D:\\OLD\\B-1 （old/B-1）: text\n"},
      {std::string("Z:\\new*"), "Z:\\new* （/new*）: text\n"},
      {std::string("D:\\OLD\\"), "D:\\OLD\\: text\n"},  // another path: as it is
      {std::string(""), "text\n"},
      {std::nullopt, "text\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    std::istringstream in;
    CliUserInterface ui("", "", QuestionMode::kAnswerNo, err, in, false);
    // The title matches a typed folder with or without its closing backslash. "D:\\OLD\\" is only
    // the beginning of the source path, so it gets no host path.
    ui.SetPathTexts("D:\\OLD\\B-1", "Z:\\new*", "old/B-1", "/new*");
    ui.ShowMessageBox("text", c.title, Buttons::kOk, Icon::kExclamation);
    EXPECT_EQ(err.str(), c.line) << c.line;
  }
  // Typed in drive-letter form: the title alone.
  std::ostringstream err;
  std::istringstream in;
  CliUserInterface ui("", "", QuestionMode::kAnswerNo, err, in, false);
  ui.SetPathTexts("D:\\OLD\\B-1", "D:\\NEW");
  ui.ShowMessageBox("text", std::string("D:\\OLD\\B-1\\"), Buttons::kOk, Icon::kExclamation);
  EXPECT_EQ(err.str(), "D:\\OLD\\B-1\\: text\n");
}

TEST(CliUiTest, ProgressOnlyWhenWatchedAndNeverTheCompletion) {
  std::ostringstream err;
  std::istringstream in;
  CliUserInterface ui("C:\\A", "C:\\B", QuestionMode::kAnswerYes, err, in, true);
  ui.SetMessageLine(Cp932Text(texts::kConverting));
  ui.SetMessageLine(Cp932Text(texts::kCompleted));
  EXPECT_EQ(err.str(), U(texts::kConverting) + "\n");
  // The completion text is kept for MessageLine() even though it was not written.
  EXPECT_EQ(ui.MessageLine(), Cp932Text(texts::kCompleted));
  EXPECT_EQ(ui.SourceText(), "C:\\A");
  EXPECT_EQ(ui.DestinationText(), "C:\\B");
}

}  // namespace
}  // namespace ver4
