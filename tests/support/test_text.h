#pragma once
// Texts of tests: code page 932 bytes of UTF-8 written in a test, and the lines
// of a file that ends its lines with CR LF.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"

namespace ver4::testing {

// Code page 932 bytes of UTF-8 text; a text without that form fails the test.
inline std::string Sj(std::string_view utf8) {
  std::optional<std::string> bytes = Utf8ToCp932(utf8);
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or("");
}
inline std::string Sj(std::u8string_view utf8) {
  return Sj(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// The lines of bytes, each without its CR LF.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace ver4::testing
