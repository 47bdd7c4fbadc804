#include "records/field_stream.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ver4 {

namespace {

inline bool IsTailByte(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}
inline bool IsStop(char c) {
  return c == ',' || c == '\r' || c == '\n';
}

// Eight bytes at a time: the high bit of each byte of the result that is zero
// in v. Only a zero byte starts a borrow, so the lowest bit set marks the first
// zero byte exactly.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
inline uint64_t ZeroBytes(uint64_t v) {
  return (v - kOnes) & ~v & kHighBits;
}

// Offset of the first comma, CR or LF in [p, end), or end.
inline std::size_t FindStop(const char* b, std::size_t p, std::size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    while (p + 8 <= end) {
      uint64_t w;
      std::memcpy(&w, b + p, 8);
      const uint64_t stops = ZeroBytes(w ^ (kOnes * ',')) | ZeroBytes(w ^ (kOnes * '\r')) |
                             ZeroBytes(w ^ (kOnes * '\n'));
      if (stops != 0) return p + (std::countr_zero(stops) >> 3);
      p += 8;
    }
  }
  while (p < end && !IsStop(b[p])) ++p;
  return p;
}

}  // namespace

std::size_t FieldStream::DataEnd(std::string_view bytes) {
  std::size_t n = bytes.size();
  if (n > 0 && bytes[n - 1] == '\x1A') --n;
  while (n > 0 && IsTailByte(bytes[n - 1])) --n;
  return n;
}

int FieldStream::NextFields(std::string* out, int count) {
  // The state is kept in locals while the fields are read, and stored at the end.
  const char* b = bytes_.data();
  const std::size_t size = bytes_.size();
  const std::size_t end = data_end_;
  std::size_t p = pos_;
  bool after_comma = after_comma_;
  int read = 0;
  for (; read < count; ++read) {
    if (p >= end) {
      if (!after_comma) break;
      // "a," at the end of the data: the comma ends a field and opens an empty one.
      out[read].clear();
      after_comma = false;
      p = size;
      continue;
    }
    // The byte before end is never a blank, so this stops before end.
    while (b[p] == ' ') ++p;

    std::size_t value = p;
    std::size_t value_end;
    if (b[p] == '"') {
      value = p + 1;
      const void* close = value < end ? std::memchr(b + value, '"', end - value) : nullptr;
      if (close == nullptr) {
        // A quote that is never closed runs to the end of the data.
        value_end = end > value ? end : value;
        p = end;
      } else {
        value_end = static_cast<const char*>(close) - b;
        // What follows the closing quote, up to the comma or line end, is dropped.
        p = FindStop(b, value_end + 1, end);
      }
    } else {
      p = FindStop(b, p, end);
      value_end = p;
      while (value_end > value && b[value_end - 1] == ' ') --value_end;
    }
    out[read].clear();
    out[read].append(b + value, value_end - value);

    // The comma or line end that ends the field goes with it.
    if (p >= end) {
      // The value ran to the end of the data: the rest is no field.
      p = size;
      after_comma = false;
    } else {
      const char c = b[p++];
      after_comma = c == ',';
      if (c == '\r' && p < size && b[p] == '\n') ++p;
    }
  }
  pos_ = p;
  after_comma_ = after_comma;
  return read;
}

bool FieldStream::Next(std::string& out) {
  return NextFields(&out, 1) == 1;
}

bool FieldStream::NextLine(std::string& out) {
  if (pos_ >= data_end_) return false;
  const char* b = bytes_.data();
  const std::size_t size = bytes_.size();
  std::size_t p = pos_;
  while (p < size && b[p] != '\r' && b[p] != '\n') ++p;
  std::size_t stop = p;
  if (p == size && data_end_ < size && b[size - 1] == '\x1A') --stop;
  out.assign(b + pos_, stop - pos_);
  after_comma_ = false;
  if (p < size) {
    ++p;
    if (b[p - 1] == '\r' && p < size && b[p] == '\n') ++p;
  }
  pos_ = p;
  return true;
}

}  // namespace ver4
