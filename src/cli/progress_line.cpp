/*
 * Keeps one terminal line up to date while a batch runs: the observer calls update the counts and
 * the folder, then Draw reads the clock, estimates the time left and writes what Text composes.
 * BatchStarted must come first, since it sets the start time and total that later draws use.
 * AnswerAwaited collects waiting time, which the estimate leaves out but the elapsed time shown
 * keeps. Widths are counted in terminal columns, not bytes.
 */
#include "cli/progress_line.h"

#include <ostream>

#include "cli/cli_ui.h"
#include "platform/texts.h"
#include "run/batch.h"

namespace ver4 {

namespace {

// The code point that begins at s[i], and the length of its UTF-8 form.
char32_t CodePointAt(const std::string& s, std::size_t i, std::size_t& length) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text counts as one byte, so the loop below stays within
  // s.
  if (i + length > s.size()) length = 1;
  // The mask keeps the payload bits of the lead byte: E3 81 82 gives 3, then 0xC1, then 0x3042.
  char32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  return cp;
}

bool IsWide(char32_t cp) {
  if (cp >= 0xFF61 && cp <= 0xFF9F) return false;  // half-width katakana
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// The end of text that drops its first characters until it fits in width,
// led by "…".
std::string TailWithin(const std::string& text, int width) {
  if (TerminalWidth(text) <= width) return text;
  if (width < 2) return "";
  std::size_t i = 0;
  int left = TerminalWidth(text);
  // One column is kept for the "…": "abcdef" in 4 columns loses a, b and c and becomes "…def".
  while (i < text.size() && left > width - 1) {
    std::size_t length = 0;
    const char32_t cp = CodePointAt(text, i, length);
    left -= IsWide(cp) ? 2 : 1;
    i += length;
  }
  return "…" + text.substr(i);
}

std::string Duration(std::chrono::seconds d) {
  const long long s = d.count() < 0 ? 0 : d.count();
  // 3725 s gives 1:02:05, and 65 s gives 1:05.
  const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
  std::string out;
  auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (h > 0)
    out = std::to_string(h) + ":" + two(m);
  else
    out = std::to_string(m);
  return out + ":" + two(sec);
}

}  // namespace

int TerminalWidth(const std::string& utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 0;
    width += IsWide(CodePointAt(utf8, i, length)) ? 2 : 1;
    i += length;
  }
  return width;
}

ProgressLine::ProgressLine(std::ostream& err, int columns, std::function<Clock::time_point()> now)
    : err_(err), columns_(columns), now_(std::move(now)) {}

std::string ProgressLine::Text(std::size_t done, std::size_t total, const std::string& folder_utf8,
                               std::chrono::seconds elapsed,
                               std::optional<std::chrono::seconds> remaining, int columns) {
  const std::string head = Utf8Of(texts::kBatchProgressFolders) + std::to_string(done) + "/" +
                           std::to_string(total) + "  ";
  std::string tail = Utf8Of(texts::kBatchProgressElapsed) + Duration(elapsed);
  if (remaining) tail += Utf8Of(texts::kBatchProgressRemaining) + Duration(*remaining);
  // One column stays free: a line that fills the terminal would wrap.
  const int room = columns - 1 - TerminalWidth(head) - TerminalWidth(tail);
  // On a narrow terminal room can be negative; TailWithin then gives an empty path.
  return head + TailWithin(folder_utf8, room) + tail;
}

void ProgressLine::BatchStarted(std::size_t folders) {
  total_ = folders;
  done_ = 0;
  start_ = now_();
  waited_ = {};
  waiting_since_.reset();
}

void ProgressLine::FolderStarted(std::size_t, const BatchFolder& folder) {
  folder_ = ForTerminal(folder.source);
  Draw();
}

void ProgressLine::FolderEnded(std::size_t, const FolderOutcome&) {
  ++done_;
  Draw();
}

void ProgressLine::AnswerAwaited(bool waiting) {
  if (waiting) {
    // A repeated true keeps the first moment, so the wait is measured from its beginning.
    if (!waiting_since_) waiting_since_ = now_();
  } else if (waiting_since_) {
    waited_ += now_() - *waiting_since_;
    waiting_since_.reset();
  }
}

void ProgressLine::Draw() {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  const Clock::time_point now = now_();
  const auto elapsed = now - start_;
  auto working = elapsed - waited_;
  // A wait still open is not yet in waited_.
  if (waiting_since_) working -= now - *waiting_since_;
  std::optional<seconds> remaining;
  // No rate exists before the first folder ends, and done_ is the divisor. With 2 of 5 folders
  // done after 60 s, 10 s of it waiting, 50 / 2 * 3 gives 75 s left.
  if (done_ > 0) {
    remaining = duration_cast<seconds>(working / done_ * (total_ - done_));
  }
  // Erasing the row first leaves no remains of a longer line.
  err_ << "\r\x1b[K"
       << Text(done_, total_, folder_, duration_cast<seconds>(elapsed), remaining, columns_)
       << std::flush;
  shown_ = true;
}

void ProgressLine::Clear() {
  // With no line drawn, erasing could wipe other text on the cursor's row.
  if (!shown_) return;
  err_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace ver4
