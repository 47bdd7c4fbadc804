#pragma once
// The seal of the files a commit leaves for its recovery (the pattern-data
// folder's commit marker, a staging folder's mark and journal) as the program
// wrote it before their framing was written once: written here from that form
// alone, so that the tests can leave on disk what a killed run of that version
// left, and check that it is recovered.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ver4::testing {

// FNV-1a, 64 bits, as 16 lower-case hex digits.
inline std::string TodaysChecksum(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : bytes) {
    hash = (hash ^ c) * 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(hash >> shift) & 15];
  return text;
}

// heading, each field ended by a NUL, then seal_key, the checksum of every
// byte before it and a NUL.
inline std::string TodaysSealedFile(std::string_view heading,
                                    const std::vector<std::string>& fields,
                                    std::string_view seal_key) {
  std::string bytes(heading);
  for (const std::string& field : fields) bytes += field + '\0';
  bytes += std::string(seal_key) + TodaysChecksum(bytes) + '\0';
  return bytes;
}

// The fields of bytes after heading, each without its NUL (the seal among
// them, last).
inline std::vector<std::string> TodaysFields(std::string_view bytes, std::string_view heading) {
  std::vector<std::string> fields;
  if (!bytes.starts_with(heading)) return fields;
  bytes.remove_prefix(heading.size());
  for (std::size_t end; (end = bytes.find('\0')) != std::string_view::npos;) {
    fields.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  return fields;
}

}  // namespace ver4::testing
