/*
 * Reads a byte view by fields or by whole lines from one shared position. Field reads pass the
 * position and comma flag to the scanner in a cursor and store both back, so the next call resumes
 * there.
 */
#include "records/field_stream.h"

#include "records/field_scan.h"

namespace ver4 {

std::size_t FieldStream::DataEnd(std::string_view bytes) {
  return scan::DataEnd(bytes.data(), bytes.size());
}

int FieldStream::NextFields(std::string* out, int count) {
  scan::Cursor cursor{pos_, after_comma_};
  bool more = false;
  scan::BlockFinder finder(bytes_.data(), data_end_);
  const int read =
      scan::Fields<true>(bytes_.data(), data_end_, bytes_.size(), finder, cursor, out, count, more);
  pos_ = cursor.p;
  after_comma_ = cursor.after_comma;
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
  // Only a line that runs to the very end can hold the end-of-file byte: "ab" plus 0x1A gives
  // "ab".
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
