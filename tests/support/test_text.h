#pragma once
// Texts of tests: code page 932 bytes of UTF-8 written in a test, record lines
// and files of lines ended with CR LF, and the lines of such a file.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"

namespace ver4::testing {

// The bytes of a UTF-8 literal, as the command line prints the texts.
inline std::string U(std::u8string_view utf8) {
  return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

// Code page 932 bytes of UTF-8 text; a text without that form fails the test.
inline std::string Sj(std::string_view utf8) {
  std::optional<std::string> bytes = Utf8ToCp932(utf8);
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or("");
}
inline std::string Sj(std::u8string_view utf8) {
  return Sj(U(utf8));
}

// Each line followed by CR LF.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Fields joined by ",".
inline std::string Joined(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  return out;
}

// One record line of count fields, CR LF at its end: the fields given by
// position (1-based) as they stand in the file (quotes included), the others empty.
inline std::string Record(int count, const std::map<int, std::string>& fields) {
  std::string line;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) line += ',';
    if (auto it = fields.find(i); it != fields.end()) line += it->second;
  }
  return line + "\r\n";
}

// The lines of bytes, each without its CR LF; a last line without one fails
// the test.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line has no CR LF: " << bytes.substr(start);
      end = bytes.size();
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace ver4::testing
