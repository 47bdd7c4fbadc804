#pragma once
// The record syntax of every data file: a file is a stream of fields.
//
// A field ends at a comma or at a line end (CR, LF or CR LF), which is consumed
// with it. Blanks in front of a field are skipped. A value that begins with a
// double quote runs to the next double quote, across commas, blanks and line
// ends; what stands between the closing quote and the next comma or line end is
// dropped. Otherwise the value runs to the next comma or line end, without its
// trailing blanks. Line ends mean nothing beyond ending a field.

#include <cstddef>
#include <string>
#include <string_view>

namespace ver4 {

class FieldStream {
 public:
  explicit FieldStream(std::string_view bytes, std::size_t offset = 0)
      : bytes_(bytes), pos_(offset) {}

  // True when no field is left: nothing remains, or what remains is only
  // blanks and line ends, perhaps followed by one end-of-file byte (0x1A).
  bool AtEnd() const;
  // Reads the next field into out. False, leaving out unchanged, when the
  // stream holds no further byte.
  bool Next(std::string& out);
  // Reads the rest of the current line whole (without its line end), as the
  // old line input does; false at the end of the stream.
  bool NextLine(std::string& out);

  // 0-based offset of the next byte to read.
  std::size_t Offset() const { return pos_; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace ver4
