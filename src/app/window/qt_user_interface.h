#pragma once
// The window's side of a run and of start-up: message boxes, the message line,
// the hourglass cursor, the path boxes. Texts arrive in code page 932 and are
// converted for display here.

#include <QMessageBox>
#include <functional>

#include "platform/file_services.h"
#include "run/user_interface.h"

namespace ver4 {

class Form1;

class QtUserInterface : public UserInterface {
 public:
  // Shows a built message box and returns the button pressed. The default runs
  // the box modally; a test puts its own in place to read the box and answer it.
  using MessageBoxHook = std::function<QMessageBox::StandardButton(QMessageBox& box)>;

  explicit QtUserInterface(Form1& form);
  // The boxes of another window of the program (the batch window), which has
  // no path boxes nor message line: those calls do nothing there.
  explicit QtUserInterface(QWidget& owner);
  ~QtUserInterface() override;

  void SetMessageBoxHook(MessageBoxHook hook);
  // The file services through which a refused path's way forward is found
  // (the drive map, the drive-map file): see ShowMessageBox.
  void SetFileServices(FileServices* files) { files_ = files; }

  // A box that refuses a path (「指定されたパスは正しくありません。」 over the
  // path) gets, under its text, the way forward the command line gives: a
  // drive the drive map lacks names --drive and the drive-map file.
  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override;
  // The same box over parent (a dialog of the window) instead of the window.
  Answer ShowMessageBoxOver(QWidget* parent, const std::string& text,
                            const std::optional<std::string>& title, Buttons buttons, Icon icon);
  // The box that tells of a completed run: text under the program's title
  // with the information icon and OK, its default and escape button, and
  // beside OK a button that offers the borehole log of the converted folder.
  // True when that button was pressed. details, when not empty, stand under
  // the text (the values the run altered).
  bool ShowCompletionBox(const std::string& text, const std::string& details = {});
  void SetMessageLine(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void ProcessPendingEvents() override;
  void FocusDestinationAndSelect() override;
  std::string SourceText() override;
  std::string DestinationText() override;

 private:
  // Gives box the text, title, icon and buttons that ShowMessageBox describes.
  void PrepareBox(QMessageBox& box, const std::string& text,
                  const std::optional<std::string>& title, Buttons buttons, Icon icon);
  // Shows the built box through the hook, with the normal cursor.
  QMessageBox::StandardButton RunPreparedBox(QMessageBox& box);

  QWidget& owner_;
  Form1* form_;  // null for another window than the main one
  FileServices* files_ = nullptr;
  MessageBoxHook hook_;
  bool busy_ = false;
};

}  // namespace ver4
