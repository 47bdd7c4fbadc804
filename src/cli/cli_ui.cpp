#include "cli/cli_ui.h"

#include <istream>
#include <ostream>

#include "platform/cp932.h"
#include "platform/host_names.h"
#include "platform/texts.h"

namespace ver4 {

std::string TerminalText(std::string_view utf8) {
  return EscapeControls(utf8);
}

std::string ForTerminal(std::string_view cp932) {
  return TerminalText(Cp932ToUtf8Lossy(cp932));
}

CliUserInterface::CliUserInterface(std::string source, std::string destination, QuestionMode mode,
                                   std::ostream& err, std::istream& in, bool show_progress)
    : source_(std::move(source)),
      destination_(std::move(destination)),
      mode_(mode),
      err_(err),
      in_(in),
      show_progress_(show_progress) {}

Answer CliUserInterface::ShowMessageBox(const std::string& text,
                                        const std::optional<std::string>& title, Buttons buttons,
                                        Icon) {
  // A box with a title of its own (the path concerned) names it first.
  std::string line;
  if (title && !title->empty()) line = TitleForTerminal(*title) + ": ";
  if (box_line_breaks_kept_) {
    for (std::size_t at = 0;;) {
      const std::size_t end = text.find('\n', at);
      line += ForTerminal(std::string_view(text).substr(at, end - at));
      if (end == std::string::npos) break;
      line += '\n';
      at = end + 1;
    }
  } else {
    line += ForTerminal(text);
  }
  if (before_line_) before_line_();
  if (buttons == Buttons::kOk) {
    messages_.push_back(text);
    err_ << line << '\n' << std::flush;
    return Answer::kOk;
  }
  return Ask(line);
}

Answer CliUserInterface::Ask(const std::string& line) {
  // Quiet leaves out an answer that was given; No for want of a terminal, and
  // a dry run's Yes, are said all the same: they are why the run did not do,
  // or would not do, what it was asked.
  if (quiet_ && (mode_ == QuestionMode::kAnswerYes || mode_ == QuestionMode::kAnswerNo)) {
    return mode_ == QuestionMode::kAnswerYes ? Answer::kYes : Answer::kNo;
  }
  switch (mode_) {
    case QuestionMode::kAnswerYes:
      err_ << line << ' ' << Utf8Of(texts::kYes) << '\n' << std::flush;
      return Answer::kYes;
    case QuestionMode::kAnswerNo:
      err_ << line << ' ' << Utf8Of(texts::kNo) << '\n' << std::flush;
      return Answer::kNo;
    case QuestionMode::kNoByDefault:
      err_ << line << ' ' << Utf8Of(texts::kNoByDefault) << '\n' << std::flush;
      return Answer::kNo;
    case QuestionMode::kDryRunYes:
      err_ << line << ' ' << Utf8Of(texts::kDryRunYes) << ForTerminal(Trim(destination_))
           << Utf8Of(texts::kDryRunYesEnd) << '\n'
           << std::flush;
      return Answer::kYes;
    case QuestionMode::kAsk:
      break;
  }
  // Enter alone takes the default that the prompt shows (No); any other answer
  // that is neither yes nor no asks again.
  struct Awaited {
    const std::function<void(bool)>& hook;
    explicit Awaited(const std::function<void(bool)>& h) : hook(h) {
      if (hook) hook(true);
    }
    ~Awaited() {
      if (hook) hook(false);
    }
  } awaited(answer_awaited_);
  for (;;) {
    err_ << line << Utf8Of(texts::kYesNoPrompt) << std::flush;
    std::string reply;
    const bool waiting = in_.rdbuf() == nullptr || in_.rdbuf()->in_avail() <= 0;
    if ((waiting && input_wait_ && !input_wait_()) || !std::getline(in_, reply)) {
      err_ << Utf8Of(texts::kNo) << '\n' << std::flush;
      return Answer::kNo;
    }
    while (!reply.empty() && (reply.back() == ' ' || reply.back() == '\r')) reply.pop_back();
    while (!reply.empty() && reply.front() == ' ') reply.erase(0, 1);
    std::string folded = reply;
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (folded == "y" || folded == "yes" || reply == Utf8Of(texts::kYes)) return Answer::kYes;
    if (folded.empty() || folded == "n" || folded == "no" || reply == Utf8Of(texts::kNo)) {
      return Answer::kNo;
    }
    err_ << Utf8Of(texts::kAnswerYesOrNo) << '\n';
  }
}

std::string CliUserInterface::TitleForTerminal(const std::string& title) const {
  // The run titles a box with a path box text as its check left it: trimmed,
  // ending with "\".
  const std::string shown = ForTerminal(title);
  const std::string trimmed = Trim(title);
  for (const auto& [box, host] :
       {std::pair{&source_, &source_host_}, std::pair{&destination_, &destination_host_}}) {
    if (host->empty()) continue;
    const std::string box_text = Trim(*box);
    if (trimmed == box_text || trimmed == box_text + "\\") {
      return shown + Utf8Of(texts::kHostPathOpen) + TerminalText(HostPathToUtf8ForDisplay(*host)) +
             Utf8Of(texts::kHostPathClose);
    }
  }
  return shown;
}

void CliUserInterface::ShowWaiting(const std::string& text) {
  // Whether or not anyone watches: a run that seems to hang says why, once.
  if (text == waiting_shown_) return;
  waiting_shown_ = text;
  if (before_line_) before_line_();
  err_ << ForTerminal(text) << '\n' << std::flush;
}

void CliUserInterface::SetMessageLine(const std::string& text) {
  message_line_ = text;
  // The completion message goes to standard output from the caller; the others
  // (the run is working) are shown while it works when someone is watching.
  if (show_progress_ && !text.empty() && text != Cp932Text(texts::kCompleted)) {
    err_ << ForTerminal(text) << '\n' << std::flush;
  }
}

}  // namespace ver4
