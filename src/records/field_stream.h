#pragma once
// The record syntax of every data file: a file is a stream of fields.
//
// A field ends at a comma or at a line end (CR, LF or CR LF), which is consumed
// with it. Blanks in front of a field are skipped. A value that begins with a
// double quote runs to the next double quote, across commas, blanks and line
// ends; what stands between the closing quote and the next comma or line end is
// dropped. Otherwise the value runs to the next comma or line end, without its
// trailing blanks. Line ends mean nothing beyond ending a field.
//
// The end of the data: what follows the last byte that is not a blank, CR or LF
// (one end-of-file byte 0x1A as the very last byte not counted) is no data. A
// reader that stands there has reached the end, so an editor's final empty line
// or end-of-file mark never yields one more record. A comma still promises a
// field: "1,2," gives 1, 2 and an empty third field. A quote that is never closed
// runs to the end of the data. An empty line in the middle of the data gives one
// empty field.

#include <cstddef>
#include <string>
#include <string_view>

namespace ver4 {

class FieldStream {
 public:
  explicit FieldStream(std::string_view bytes, std::size_t offset = 0)
      : bytes_(bytes), pos_(offset), data_end_(DataEnd(bytes)) {}
  // Resumes a stream whose state was saved with Offset(), DataEndOffset() and
  // AfterComma(), without scanning the bytes again.
  FieldStream(std::string_view bytes, std::size_t offset, std::size_t data_end, bool after_comma)
      : bytes_(bytes), pos_(offset), data_end_(data_end), after_comma_(after_comma) {}

  // True when no data is left: nothing remains, or what remains is only
  // blanks and line ends, perhaps followed by one end-of-file byte (0x1A). (A
  // comma just read still promises Next one empty field.)
  bool AtEnd() const { return pos_ >= data_end_; }
  // Reads the next field into out. False, leaving out unchanged, when the
  // stream holds no further field (the end of the data, unless a comma has just
  // promised one more field).
  bool Next(std::string& out);
  // Reads up to count fields into out[0] to out[count - 1], stopping where Next
  // would return false; returns how many were read. The rest keep their content.
  int NextFields(std::string* out, int count);
  // Reads the rest of the current line whole (without its line end), as the
  // old line input does; false at the end of the data.
  bool NextLine(std::string& out);

  // 0-based offset of the next byte to read.
  std::size_t Offset() const { return pos_; }
  std::size_t Size() const { return bytes_.size(); }
  // 0-based offset where the data ends (see above); Size() at most.
  std::size_t DataEndOffset() const { return data_end_; }
  // True when the last field read ended at a comma.
  bool AfterComma() const { return after_comma_; }

  // The offset where the data of bytes ends: the rest is only blanks, CR and
  // LF, perhaps followed by one final 0x1A.
  static std::size_t DataEnd(std::string_view bytes);

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t data_end_ = 0;
  bool after_comma_ = false;
};

}  // namespace ver4
