#pragma once
// Where the next registration of a soil description goes in XKISHITU.TXT, kept
// by the pattern-folder session from one registration to the next so that a
// registration need not read the whole table again.

#include <cstddef>

namespace ver4 {

// Valid for the bytes of an XKISHITU.TXT whose every line ends in CR LF (as a
// registration writes the file): split is the offset of the first line coded
// 4000 or more (the end of the file when none), last the last code below 4000
// of a line that is not blank, in file order (0 when none), last_in_tail
// whether that line lies at or after split.
struct RegistrationPoint {
  std::size_t split = 0;
  double last = 0;
  bool last_in_tail = false;
  bool operator==(const RegistrationPoint&) const = default;
};

}  // namespace ver4
