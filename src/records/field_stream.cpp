#include "records/field_stream.h"

#include <cstring>

namespace ver4 {

namespace {

inline bool IsTailByte(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

}  // namespace

std::size_t FieldStream::DataEnd(std::string_view bytes) {
  std::size_t n = bytes.size();
  if (n > 0 && bytes[n - 1] == '\x1A') --n;
  while (n > 0 && IsTailByte(bytes[n - 1])) --n;
  return n;
}

void FieldStream::ConsumeTerminator() {
  if (pos_ >= data_end_) {
    // The value ran to the end of the data: the rest is no field.
    pos_ = bytes_.size();
    after_comma_ = false;
    return;
  }
  const char c = bytes_[pos_++];
  after_comma_ = c == ',';
  if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
}

bool FieldStream::Next(std::string& out) {
  const char* b = bytes_.data();
  const std::size_t end = data_end_;
  std::size_t p = pos_;
  if (p >= end) {
    if (!after_comma_) return false;
    // "a," at the end of the data: the comma ends a field and opens an empty one.
    out.clear();
    after_comma_ = false;
    pos_ = bytes_.size();
    return true;
  }
  // The byte before end is never a blank, so this stops before end.
  while (b[p] == ' ') ++p;

  if (b[p] == '"') {
    const std::size_t open = p + 1;
    const void* close = open < end ? std::memchr(b + open, '"', end - open) : nullptr;
    if (close == nullptr) {
      // A quote that is never closed runs to the end of the data.
      out.assign(b + open, end > open ? end - open : 0);
      pos_ = bytes_.size();
      after_comma_ = false;
      return true;
    }
    const std::size_t q = static_cast<const char*>(close) - b;
    out.assign(b + open, q - open);
    // What follows the closing quote, up to the comma or line end, is dropped.
    p = q + 1;
    while (p < end && b[p] != ',' && b[p] != '\r' && b[p] != '\n') ++p;
    pos_ = p;
    ConsumeTerminator();
    return true;
  }

  const std::size_t start = p;
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(b[p]);
    // Comma, CR and LF all lie at or below ','; most bytes are above it.
    if (c > ',' || (c != ',' && c != '\r' && c != '\n')) {
      ++p;
      continue;
    }
    break;
  }
  std::size_t stop = p;
  while (stop > start && b[stop - 1] == ' ') --stop;
  out.assign(b + start, stop - start);
  pos_ = p;
  ConsumeTerminator();
  return true;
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
