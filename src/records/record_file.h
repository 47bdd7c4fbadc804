#pragma once
// The record file: the one old data file that a converter reads record by
// record, and the shared buffers it fills.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ver4 {

struct Context;

inline constexpr int32_t kEndMark = -999;

// Positions 0 to 100; 1 to 100 in use. After ReadRecord with N fields,
// positions 1 to N hold the fields just read; the rest keep what they held.
using FieldBufferType = std::array<std::string, 101>;
// Slots 0 to 20: the 1-based byte position at which the record began, or
// kEndMark when no record was read.
using RecordPositionsType = std::array<int32_t, 21>;

// The open record file: its bytes are read whole when it is opened, so that the
// record file stays as it was while other files are read and written.
struct RecordFileState {
  bool open = false;
  std::string bytes;
  std::size_t offset = 0;  // 0-based offset of the next byte to read
  // Where the data ends (only blanks, line ends and one final 0x1A follow),
  // and whether the last field read ended at a comma: the state of the
  // FieldStream that reads the bytes.
  std::size_t data_end = 0;
  bool after_comma = false;
};

// Opens path as the record file and returns missing: 0 when it is open, ready
// to be read from its first byte; 1 when it is missing, empty or cannot be read,
// in which case no record file is open and an empty or just-created file of that
// name has been deleted. The record file must be closed when it is called.
int16_t OpenRecordFile(Context& ctx, std::string_view path);
// Reads the next field_count fields into FieldBuffer positions 1 to
// field_count and sets RecordPositions[slot] to where the record began, or to
// kEndMark at the end of the file (at most one unread byte, or only blanks and
// line ends and perhaps one end-of-file byte left) or when no file is open.
void ReadRecord(Context& ctx, int field_count, int slot);
void CloseRecordFile(Context& ctx);

// Closes the record file when it goes out of scope, however the reading ends.
class RecordFileCloser {
 public:
  explicit RecordFileCloser(Context& ctx) : ctx_(ctx) {}
  ~RecordFileCloser() { CloseRecordFile(ctx_); }
  RecordFileCloser(const RecordFileCloser&) = delete;
  RecordFileCloser& operator=(const RecordFileCloser&) = delete;

 private:
  Context& ctx_;
};

}  // namespace ver4
