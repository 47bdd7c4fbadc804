#pragma once
// The command line's side of the conversion: each message box becomes one line
// on standard error, the destination question is answered by --yes / --no or
// asked on the terminal (again until the answer is yes or no), and the message
// line is kept for the caller.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/user_interface.h"

namespace ver4 {

// Every text that the command line writes passes here on its way out: UTF-8
// text with each control character of the names it holds written out
// (EscapeControls: ESC as \x1b, a line feed as \n), so that no name can
// colour the terminal, move its cursor or forge a line of its own. The
// command line's own line ends and the progress line's redrawing are written
// after it.
std::string TerminalText(std::string_view utf8);
// UTF-8 of core text for the terminal (bytes without a form shown as U+FFFD),
// through TerminalText.
std::string ForTerminal(std::string_view cp932);

enum class QuestionMode {
  kAnswerYes,    // --yes
  kAnswerNo,     // --no
  kAsk,          // standard input is a terminal: the question is asked there
  kNoByDefault,  // neither flag and no terminal: the answer is No
  // A dry run with neither flag and no terminal: tried as with --yes (nothing
  // is created), and said so whatever -q says.
  kDryRunYes,
};

class CliUserInterface : public UserInterface {
 public:
  // source and destination are the texts of the two path boxes (code page 932).
  // err receives the message boxes, in receives the answer in kAsk mode.
  // show_progress: the message line is echoed to err while the run works.
  CliUserInterface(std::string source, std::string destination, QuestionMode mode,
                   std::ostream& err, std::istream& in, bool show_progress);

  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override;
  void SetMessageLine(const std::string& text) override;
  void ShowWaiting(const std::string& text) override;
  void SetBusyCursor(bool) override {}
  void ProcessPendingEvents() override {}
  void FocusDestinationAndSelect() override {}
  std::string SourceText() override { return source_; }
  std::string DestinationText() override { return destination_; }

  // The texts of the two path boxes, each with the host path that the user
  // typed for it (UTF-8; empty when it was typed in drive-letter form). A box
  // whose title is one of these paths names the host path beside it.
  void SetPathTexts(std::string source, std::string destination, std::string source_host = "",
                    std::string destination_host = "") {
    source_ = std::move(source);
    destination_ = std::move(destination);
    source_host_ = std::move(source_host);
    destination_host_ = std::move(destination_host);
  }
  // Quiet: a question answered without asking (--yes, --no, no terminal) is
  // not echoed.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // While set, the line breaks of a box's text are kept: start-up's boxes,
  // which have lines of their own and write the names in them escaped.
  // Otherwise a box is one line and a line break in it is a name's.
  void SetBoxLineBreaksKept(bool kept) { box_line_breaks_kept_ = kept; }
  // Runs before each line this writes (a progress line erases itself).
  void SetBeforeLine(std::function<void()> hook) { before_line_ = std::move(hook); }
  // Runs before an answer is read from the terminal while none is waiting in
  // the stream: true once it can be read, false when the question is to end
  // unanswered (a stop request), which answers No.
  void SetInputWait(std::function<bool()> wait) { input_wait_ = std::move(wait); }
  // Runs with true when a question waits for its answer on the terminal, and
  // with false once it has one (a progress line leaves that time out).
  void SetAnswerAwaited(std::function<void(bool)> hook) { answer_awaited_ = std::move(hook); }
  // The message line as the run left it (code page 932).
  const std::string& MessageLine() const { return message_line_; }
  // The texts of the message boxes shown with an OK button, in order (code
  // page 932), for the run report.
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  Answer Ask(const std::string& line);
  // The title of a box for the terminal (UTF-8).
  std::string TitleForTerminal(const std::string& title) const;

  std::string source_;
  std::string destination_;
  std::string source_host_;
  std::string destination_host_;
  QuestionMode mode_;
  std::ostream& err_;
  std::istream& in_;
  bool show_progress_;
  std::string message_line_;
  std::vector<std::string> messages_;
  std::function<void()> before_line_;
  std::function<bool()> input_wait_;
  std::function<void(bool)> answer_awaited_;
  bool quiet_ = false;
  bool box_line_breaks_kept_ = false;
  std::string waiting_shown_;  // the wait last told, so that it is told once
};

}  // namespace ver4
