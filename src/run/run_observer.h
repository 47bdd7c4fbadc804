#pragma once
// What a run tells its front end besides its message boxes and its message
// line: the facts of a completed run that the user should know although it
// succeeded, and, in a batch, the progress from folder to folder. The command
// line prints them, the report writer records them; a front end that gives no
// observer hears none. Every call has a default that ignores it.

#include <cstddef>
#include <string>

namespace ver4 {

struct BatchFolder;
struct FolderOutcome;

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // One warning of a completed run, such as old files left unconverted: a line
  // of code page 932 text. Called before the completion message is shown.
  virtual void Warning(const std::string& text) { (void)text; }

  // A batch: the number of folders it found, before the first is converted.
  virtual void BatchStarted(std::size_t folders) { (void)folders; }
  // Folder index (from 0, in the order found) is about to be converted.
  virtual void FolderStarted(std::size_t index, const BatchFolder& folder) {
    (void)index;
    (void)folder;
  }
  // What became of folder index; the facts of its run (Warning ...) came
  // before, between its FolderStarted and this.
  virtual void FolderEnded(std::size_t index, const FolderOutcome& outcome) {
    (void)index;
    (void)outcome;
  }
};

}  // namespace ver4
