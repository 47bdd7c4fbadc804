#pragma once
// The outcome of an operation that can fail.

#include <string>
#include <utility>

namespace ver4 {

// ok, or a failure whose text is the message for the user: code page 932 text,
// Japanese, naming the file or folder concerned. Errors are returned values,
// never exceptions. A Status that is dropped is a warning: a deliberate ignore
// says so with (void) and a word on why.
struct [[nodiscard]] Status {
  bool ok = true;
  std::string text;

  static Status Ok() { return {}; }
  static Status Fail(std::string message) { return {false, std::move(message)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace ver4
