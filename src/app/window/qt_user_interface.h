#pragma once
// The window's side of a run and of start-up: message boxes, the message line,
// the hourglass cursor, the path boxes. Texts arrive in code page 932 and are
// converted for display here.

#include <QMessageBox>
#include <functional>

#include "run/user_interface.h"

namespace ver4 {

class Form1;

class QtUserInterface : public UserInterface {
 public:
  // Shows a built message box and returns the button pressed. The default runs
  // the box modally; a test puts its own in place to read the box and answer it.
  using MessageBoxHook = std::function<QMessageBox::StandardButton(QMessageBox& box)>;

  explicit QtUserInterface(Form1& form);
  ~QtUserInterface() override;

  void SetMessageBoxHook(MessageBoxHook hook);

  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override;
  void SetMessageLine(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void ProcessPendingEvents() override;
  void FocusDestinationAndSelect() override;
  std::string SourceText() override;
  std::string DestinationText() override;

  bool Busy() const { return busy_; }

 private:
  Form1& form_;
  MessageBoxHook hook_;
  bool busy_ = false;
};

}  // namespace ver4
