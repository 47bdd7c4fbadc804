#pragma once
// Every Japanese text of the system, in one place (the list of texts.inc),
// written as UTF-8 and handed out as code page 932 bytes (converted once, on
// first use).

#include <string>
#include <string_view>

namespace ver4 {

// The code page 932 bytes of a text of texts.inc. Aborts the program when the
// text has no code page 932 form (a fault of the list, found by the test that
// renders every text of texts::kEveryText).
const std::string& Cp932Text(std::u8string_view utf8_literal);
// The UTF-8 bytes of a text of texts.inc, for the terminal.
inline std::string Utf8Of(std::u8string_view utf8_literal) {
  return std::string(reinterpret_cast<const char*>(utf8_literal.data()), utf8_literal.size());
}

namespace texts {

// Each text as a constant: texts::kAppTitle and so on.
#define VER4_TEXT(name, utf8) inline constexpr std::u8string_view name = utf8;
#include "platform/texts.inc"
#undef VER4_TEXT

// A text with the name it has in this namespace.
struct NamedText {
  std::string_view name;
  std::u8string_view utf8;
};

// Every text above, in the order of texts.inc.
inline constexpr NamedText kEveryText[] = {
#define VER4_TEXT(name, utf8) {#name, name},
#include "platform/texts.inc"
#undef VER4_TEXT
};

}  // namespace texts
}  // namespace ver4
