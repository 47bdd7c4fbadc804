#pragma once
// The progress of a batch on a terminal: one line on standard error, redrawn
// in place as each folder starts and ends, with the folders done of the total,
// the folder at work, the time since the start and an estimate of the time
// left (from the working time per folder so far: the time spent waiting for
// an answer on the terminal is no working time).

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "run/run_observer.h"

namespace ver4 {

class ProgressLine : public RunObserver {
 public:
  using Clock = std::chrono::steady_clock;

  // columns: the width of the terminal, which the line never reaches (so that
  // it never wraps). now: the clock (tests give their own).
  ProgressLine(std::ostream& err, int columns, std::function<Clock::time_point()> now = Clock::now);

  void BatchStarted(std::size_t folders) override;
  void FolderStarted(std::size_t index, const BatchFolder& folder) override;
  void FolderEnded(std::size_t index, const FolderOutcome& outcome) override;

  // The batch waits for an answer on the terminal (true) or has it (false):
  // the time between counts for no folder in the estimate of the time left.
  void AnswerAwaited(bool waiting);

  // Erases the line, so that another line can be written where it stood; the
  // next folder draws it again.
  void Clear();

  // The text of the line (UTF-8), cut to fit within columns: the folder's
  // path loses its beginning first.
  static std::string Text(std::size_t done, std::size_t total, const std::string& folder_utf8,
                          std::chrono::seconds elapsed,
                          std::optional<std::chrono::seconds> remaining, int columns);

 private:
  void Draw();

  std::ostream& err_;
  int columns_;
  std::function<Clock::time_point()> now_;
  Clock::time_point start_{};
  Clock::duration waited_{};                        // for answers, since the start
  std::optional<Clock::time_point> waiting_since_;  // while an answer is awaited
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::string folder_;  // UTF-8
  bool shown_ = false;
};

// The width on a terminal of UTF-8 text: two columns for a wide character
// (CJK, full-width forms), one for any other.
int TerminalWidth(const std::string& utf8);

}  // namespace ver4
