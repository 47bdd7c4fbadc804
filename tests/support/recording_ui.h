#pragma once
// A UserInterface for tests: it records everything the conversion command and
// start-up show, answers Yes/No questions from a script, and serves the two
// path texts it was given.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/texts.h"
#include "run/user_interface.h"

namespace ver4::testing {

struct UiEvent {
  enum Kind { kMessageBox, kMessageLine, kBusyCursor, kPendingEvents, kFocusDestination };
  Kind kind = kMessageBox;
  std::string text;                  // message box or message line (code page 932)
  std::optional<std::string> title;  // message box: nullopt = the application's title
  Buttons buttons = Buttons::kOk;
  Icon icon = Icon::kNone;
  bool busy = false;  // kBusyCursor
};

class RecordingUi : public UserInterface {
 public:
  RecordingUi() = default;
  RecordingUi(std::string source, std::string destination)
      : source_(std::move(source)), destination_(std::move(destination)) {}

  // Answers given to Yes/No boxes, in order; once used up, every answer is No.
  void AnswerWith(Answer answer) { answers_.push_back(answer); }
  void SetTexts(std::string source, std::string destination) {
    source_ = std::move(source);
    destination_ = std::move(destination);
  }

  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override {
    UiEvent e;
    e.kind = UiEvent::kMessageBox;
    e.text = text;
    e.title = title;
    e.buttons = buttons;
    e.icon = icon;
    events.push_back(e);
    if (buttons == Buttons::kOk) return Answer::kOk;
    if (answers_.empty()) return Answer::kNo;
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  void SetMessageLine(const std::string& text) override {
    UiEvent e;
    e.kind = UiEvent::kMessageLine;
    e.text = text;
    events.push_back(e);
    message_line = text;
  }
  void SetBusyCursor(bool busy_on) override {
    UiEvent e;
    e.kind = UiEvent::kBusyCursor;
    e.busy = busy_on;
    events.push_back(e);
    busy = busy_on;
  }
  void ProcessPendingEvents() override {
    UiEvent e;
    e.kind = UiEvent::kPendingEvents;
    events.push_back(e);
  }
  void FocusDestinationAndSelect() override {
    UiEvent e;
    e.kind = UiEvent::kFocusDestination;
    events.push_back(e);
  }
  std::string SourceText() override { return source_; }
  std::string DestinationText() override { return destination_; }

  // The message boxes shown, in order.
  std::vector<UiEvent> Boxes() const {
    std::vector<UiEvent> boxes;
    for (const UiEvent& e : events) {
      if (e.kind == UiEvent::kMessageBox) boxes.push_back(e);
    }
    return boxes;
  }
  bool Happened(UiEvent::Kind kind) const {
    for (const UiEvent& e : events) {
      if (e.kind == kind) return true;
    }
    return false;
  }

  std::vector<UiEvent> events;
  std::string message_line;  // as last set
  bool busy = false;         // as last set

 private:
  std::string source_;
  std::string destination_;
  std::deque<Answer> answers_;
};

}  // namespace ver4::testing
