#pragma once
// INT, TERM and HUP for the command line. The three are blocked in every
// thread and taken by a thread of their own, so that no system call of a run is
// cut short and every change of the disk goes on to its end. What a signal does
// is what the command at work armed:
// - nothing armed: the program ends by the signal, as a program that handles
//   none would;
// - kAtOnce (convert): a line on standard error, the clean-up (a dry run's
//   temporary folder removed), and the program ends with 128 + the signal,
//   leaving the disk as a kill would leave it;
// - kAsked (batch): the first signal asks the command to stop (Received),
//   which it does at its next safe point; a second ends the program as kAtOnce.
// SIGPIPE is ignored as well: output that nobody reads any more (a closed
// pipe) is a failure of the write, as a full disk is, not the end of the run.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ver4 {

// "SIGINT", "SIGTERM" or "SIGHUP" (any other: "SIG" and its number).
std::string SignalName(int signal);

class StopSignals {
 public:
  enum class Mode { kNone, kAtOnce, kAsked };

  // Blocks the three signals in the calling thread, which must come before
  // every other thread of the program (each inherits the blocked signals), and
  // starts the thread that takes them. It stays until the program ends.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // How the lines are written: UTF-8 in, the terminal's character set out.
  void SetTerminal(std::function<std::string(std::string_view)> from_utf8);

  // Arms mode until the Armed object goes. line gives the UTF-8 line (without
  // its line end) for a signal's name; it is made at once for each of the
  // three, so that the signals' thread only writes bytes. clean_up runs on the
  // signals' thread before the program ends; it must be safe to run while
  // other threads work (the program ends right after it).
  class Armed {
   public:
    explicit Armed(StopSignals* signals) : signals_(signals) {}
    ~Armed();
    Armed(Armed&& other) noexcept : signals_(other.signals_) { other.signals_ = nullptr; }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    Armed& operator=(Armed&&) = delete;

   private:
    StopSignals* signals_;
  };
  [[nodiscard]] Armed Arm(Mode mode, const std::function<std::string(const std::string&)>& line,
                          std::function<void()> clean_up);

  // The first of the three signals received, 0 while none came.
  int Received() const;
  // Waits until input_fd can be read (true) or a signal has come (false).
  bool WaitForInput(int input_fd) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ver4
