#pragma once
// The record file: the one old data file that a converter reads record by
// record, and the shared buffers it fills.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

inline constexpr int32_t kEndMark = -999;

// Positions 0 to 100; 1 to 100 in use. After ReadRecord with N fields,
// positions 1 to N hold the fields just read; the rest keep what they held.
using FieldBufferType = std::array<std::string, 101>;
// Slots 0 to 20: the 1-based byte position at which the record began, or
// kEndMark when no record was read.
using RecordPositionsType = std::array<int32_t, 21>;

// The open record file, read through a window of its bytes that is refilled as
// the reading goes on, so that a large file never has to be held whole. Its
// length and the end of its data (see field_stream.h) are taken when it is
// opened. A file that fits in one window is read whole at the open and stays as
// it was while other files are read and written; of a larger one each window
// holds what the file held when that window was read, up to the length taken at
// the open. A file that has shrunk ends there; a read that fails ends it there
// too, and is kept (read_error) for RecordFileFailure to report.
// The descriptor is closed by CloseRecordFile, and by the end of the RecordFiles
// that holds it at the latest (the host file system it was opened through must still be there).
struct RecordFileState {
  // Bytes read at a time, and the first size of the window. (Tests make it
  // small to read a file in many windows.)
  static constexpr std::size_t kDefaultChunk = 256 * 1024;

  RecordFileState() = default;
  ~RecordFileState();
  RecordFileState(const RecordFileState&) = delete;
  RecordFileState& operator=(const RecordFileState&) = delete;

  bool open = false;
  std::size_t chunk = kDefaultChunk;  // kept by CloseRecordFile

  // The state of the open file, and the tally of the step that opened it
  // (see file_tally.h), which hears the records read when it closes.
  HostFs* fs = nullptr;
  FileTally* tally = nullptr;
  int fd = -1;
  std::size_t length = 0;          // the file's length in bytes
  std::size_t data_end = 0;        // only blanks, line ends and one final 0x1A follow
  std::unique_ptr<char[]> window;  // file bytes [base, base + held)
  std::size_t capacity = 0;
  // One bit per byte of the window held, up to the end of the data: the
  // commas, CRs and LFs, and the double quotes (see field_scan.h).
  std::unique_ptr<uint64_t[]> stops;
  std::unique_ptr<uint64_t[]> quotes;
  std::size_t base = 0;
  std::size_t held = 0;
  std::size_t limit = 0;  // index in window of the end of the data, or held
  std::size_t next = 0;   // index in window of the next byte to read
  // Whether the last field read ended at a comma.
  bool after_comma = false;
  // A read of the file that failed since it was opened (-errno), or 0.
  int read_error = 0;
  // The path opened (for a failure text and a file tally), and the records
  // read from it (-1 before the first reading; kept for a tally).
  std::string path;
  int64_t records = -1;
};

// The record-file part of a run's state: the open record file and the buffers
// that ReadRecord fills. A file is opened through the file services given to
// OpenRecordFile, and read through the host file system it was opened with.
struct RecordFiles {
  FieldBufferType FieldBuffer{};
  RecordPositionsType RecordPositions{};
  RecordFileState RecordFile;
};

// Opens path as the record file: open is true when it is open, ready to be read
// from its first byte; false when the system says no file is there, or the file
// is empty (deleted then, as the old routine deleted the file its open for
// reading and writing had made), or too long for a record file (left alone).
// A file that is there but cannot be opened or read, or a path that cannot be
// examined, is a failure naming path with the system's reason: nothing is
// deleted, and no record file is open. The record file must be closed when it
// is called.
Status OpenRecordFile(FileServices& files, RecordFiles& records, std::string_view path, bool& open);
// The same, returning missing: 0 when the file is open, 1 otherwise (after a
// failure too, which deletes nothing).
int16_t OpenRecordFile(FileServices& files, RecordFiles& records, std::string_view path);
// Opens bytes held in memory as the record file, read as OpenRecordFile reads
// a file of those bytes at path (a tally counts it under path): 0 when open, 1
// when bytes is empty or too long. Nothing on the disk is looked at.
int16_t OpenRecordBytes(FileServices& files, RecordFiles& records, std::string_view path,
                        std::string_view bytes);
// Reads the next field_count fields into FieldBuffer positions 1 to
// field_count and sets RecordPositions[slot] to where the record began, or to
// kEndMark at the end of the file (at most one unread byte, or only blanks and
// line ends and perhaps one end-of-file byte left) or when no file is open.
void ReadRecord(RecordFiles& ctx, int field_count, int slot);
// A read of the open record file that failed since it was opened, naming its
// path with the system's reason: the end mark came early, and what was read is
// not the whole file. Ok when every read succeeded.
Status RecordFileFailure(const RecordFiles& ctx);
void CloseRecordFile(RecordFiles& ctx);

// Closes the record file when it goes out of scope, however the reading ends.
class RecordFileCloser {
 public:
  explicit RecordFileCloser(RecordFiles& ctx) : ctx_(ctx) {}
  ~RecordFileCloser() { CloseRecordFile(ctx_); }
  RecordFileCloser(const RecordFileCloser&) = delete;
  RecordFileCloser& operator=(const RecordFileCloser&) = delete;

 private:
  RecordFiles& ctx_;
};

}  // namespace ver4
