#pragma once
// What the conversion command and start-up need of the user's side. The window,
// the command line and the tests each implement it. Every text crossing this
// boundary is code page 932; each implementation converts for display.

#include <optional>
#include <string>

namespace ver4 {

enum class Buttons { kOk, kYesNo };
enum class Icon { kNone, kInformation, kExclamation, kQuestion };
enum class Answer { kOk, kYes, kNo };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Shows a modal message box and returns the button pressed. title nullopt:
  // the box carries the application's title; otherwise title is the box's own
  // (possibly empty) title.
  virtual Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                                Buttons buttons, Icon icon) = 0;
  // The message line (Label3); the empty text clears it.
  virtual void SetMessageLine(const std::string& text) = 0;
  // Says that the run waits (for the lock of the pattern-data folder, which
  // another conversion holds); called again while the wait lasts. The window
  // shows it on the message line; the command line prints it once.
  virtual void ShowWaiting(const std::string& text) {
    SetMessageLine(text);
    ProcessPendingEvents();
  }
  // The hourglass cursor on or off.
  virtual void SetBusyCursor(bool busy) = 0;
  // Processes the pending events once, so that the message line is painted.
  virtual void ProcessPendingEvents() = 0;
  // Moves the input focus to the destination box and selects its whole text.
  virtual void FocusDestinationAndSelect() = 0;
  // The texts of the source box (Text2) and of the destination box (Text1).
  virtual std::string SourceText() = 0;
  virtual std::string DestinationText() = 0;
};

}  // namespace ver4
