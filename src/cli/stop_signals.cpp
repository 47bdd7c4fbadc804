#include "cli/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

namespace ver4 {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

std::size_t SlotOf(int signal) {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    if (kStopSignals[i] == signal) return i;
  }
  return 0;
}

void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIG" + std::to_string(signal);
  }
}

struct StopSignals::State {
  std::mutex mutex;
  Mode mode = Mode::kNone;
  std::array<std::string, kStopSignals.size()> lines;
  std::function<void()> clean_up;
  std::function<std::string(std::string_view)> from_utf8;
  std::atomic<int> received{0};
  int wake[2] = {-1, -1};  // readable once a signal has come

  // The signals' thread: each signal in turn, until one ends the program.
  void Take() {
    const sigset_t set = StopSet();
    for (;;) {
      int signal = 0;
      if (::sigwait(&set, &signal) != 0) continue;
      const std::lock_guard<std::mutex> lock(mutex);
      int expected = 0;
      const bool first = received.compare_exchange_strong(expected, signal);
      if (first && wake[1] >= 0) (void)!::write(wake[1], "!", 1);
      if (mode == Mode::kNone) EndBy(signal);
      if (mode == Mode::kAsked && first) continue;
      // At once: the line, the clean-up, the end, with the lock held so that
      // nothing is armed or disarmed meanwhile.
      const std::string& line = lines[SlotOf(signal)];
      if (!line.empty()) WriteAll(STDERR_FILENO, line);
      if (clean_up) clean_up();
      ::_exit(128 + signal);
    }
  }

  // The end a program that handles no signal would have.
  [[noreturn]] static void EndBy(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }
};

StopSignals::StopSignals() : state_(std::make_shared<State>()) {
  ::signal(SIGPIPE, SIG_IGN);
  const sigset_t set = StopSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (::pipe(state_->wake) != 0) state_->wake[0] = state_->wake[1] = -1;
  // The thread holds the state: it may outlive this object while the
  // program ends. Without it (no thread can be made), the signals do what
  // they would do in a program that handles none.
  try {
    std::thread([state = state_] { state->Take(); }).detach();
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

StopSignals::~StopSignals() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->mode = Mode::kNone;
  state_->clean_up = nullptr;
  state_->from_utf8 = nullptr;
}

void StopSignals::SetTerminal(std::function<std::string(std::string_view)> from_utf8) {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->from_utf8 = std::move(from_utf8);
}

StopSignals::Armed StopSignals::Arm(Mode mode,
                                    const std::function<std::string(const std::string&)>& line,
                                    std::function<void()> clean_up) {
  std::array<std::string, kStopSignals.size()> lines;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    const std::string utf8 = line ? line(SignalName(kStopSignals[i])) + "\n" : "";
    lines[i] = state_->from_utf8 && !utf8.empty() ? state_->from_utf8(utf8) : utf8;
  }
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->mode = mode;
  state_->lines = std::move(lines);
  state_->clean_up = std::move(clean_up);
  return Armed(this);
}

StopSignals::Armed::~Armed() {
  if (signals_ == nullptr) return;
  State& state = *signals_->state_;
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.mode = Mode::kNone;
  state.clean_up = nullptr;
}

int StopSignals::Received() const {
  return state_->received.load();
}

bool StopSignals::WaitForInput(int input_fd) const {
  for (;;) {
    if (Received() != 0) return false;
    pollfd fds[2] = {{input_fd, POLLIN, 0}, {state_->wake[0], POLLIN, 0}};
    const int n = ::poll(fds, state_->wake[0] >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;  // the read says what is wrong
    if (Received() != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

}  // namespace ver4
