#pragma once
// What a run tells its front end besides its message boxes and its message
// line: the facts of a completed run that the user should know although it
// succeeded. The command line prints them; a front end that gives no observer
// shows none.

#include <string>

namespace ver4 {

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // One warning of a completed run, such as old files left unconverted: a line
  // of code page 932 text. Called before the completion message is shown.
  virtual void Warning(const std::string& text) = 0;
};

}  // namespace ver4
