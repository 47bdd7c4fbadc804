#include "records/record_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/cp932.h"
#include "platform/file_tally.h"
#include "platform/files.h"
#include "platform/host_fs.h"
#include "platform/texts.h"
#include "records/field_scan.h"

namespace ver4 {

namespace {

// Releases the window and the descriptor; the chunk size stays.
void Release(RecordFileState& file) {
  // A record file is opened for reading only: closing it can lose nothing.
  if (file.fd >= 0 && file.fs != nullptr) (void)file.fs->Close(file.fd);
  file.open = false;
  file.fs = nullptr;
  file.tally = nullptr;
  file.fd = -1;
  file.window.reset();
  file.stops.reset();
  file.quotes.reset();
  file.capacity = 0;
  file.length = file.data_end = file.base = file.held = file.limit = file.next = 0;
  file.after_comma = false;
  file.read_error = 0;
}

// Reads into buf until it holds n bytes or the file ends; the count read, or
// -1 when a read fails (err then holds the system's reason).
int64_t ReadFully(HostFs& fs, int fd, char* buf, std::size_t n, int& err) {
  std::size_t done = 0;
  while (done < n) {
    const int64_t got = fs.Read(fd, buf + done, n - done);
    if (got < 0) {
      err = static_cast<int>(got);
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// The end of the data of a file longer than its first window: its tail is read
// backwards until a byte that is data. A file found shorter than its length
// (cut by another program meanwhile) ends where it now ends. -1 when a read
// fails (err then holds the system's reason).
int64_t TailDataEnd(HostFs& fs, int fd, std::size_t& length, int& err) {
  char tail[4096];
  std::size_t end = length;  // bytes [0, end) may still be data
  bool last_block = true;
  while (end > 0) {
    const std::size_t n = std::min(end, sizeof tail);
    const int64_t got = fs.PRead(fd, tail, n, static_cast<int64_t>(end - n));
    if (got < 0) {
      err = static_cast<int>(got);
      return -1;
    }
    if (static_cast<std::size_t>(got) < n) {
      length = end = end - n + static_cast<std::size_t>(got);
      last_block = true;
      continue;
    }
    std::size_t k = n;
    if (last_block && tail[k - 1] == '\x1A') --k;
    last_block = false;
    while (k > 0 && scan::IsTailByte(tail[k - 1])) --k;
    if (k > 0) return static_cast<int64_t>(end - n + k);
    end -= n;
  }
  return 0;
}

// A window of capacity bytes, with room for the mark after its last byte.
void Allocate(RecordFileState& file, std::size_t capacity) {
  file.window.reset(new char[capacity + 1]);
  file.stops.reset(new uint64_t[capacity / 64 + 1]);
  file.quotes.reset(new uint64_t[capacity / 64 + 1]);
  file.capacity = capacity;
}

// The end of the data within the window, and the masks of the bytes up to it.
// The byte there is made no blank, so that a run of blanks stops at it even in
// a file that has changed since its end was taken.
std::size_t Index(RecordFileState& file) {
  const std::size_t limit = std::min(file.held, file.data_end - file.base);
  file.window[limit] = '\0';
  scan::BuildMasks(file.window.get(), limit, file.stops.get(), file.quotes.get());
  return limit;
}

// Brings more of the file into the window, keeping its unread bytes: the
// window moves on, and grows when a field fills it whole. False when nothing
// more could be read (a failed read, or a file that has shrunk).
bool Refill(RecordFileState& file) {
  const std::size_t keep = file.held - file.next;
  if (file.held == file.capacity && file.next == 0) {
    std::unique_ptr<char[]> old = std::move(file.window);
    Allocate(file, file.capacity * 2);
    std::memcpy(file.window.get(), old.get(), file.held);
  } else if (file.next > 0) {
    std::memmove(file.window.get(), file.window.get() + file.next, keep);
    file.base += file.next;
    file.held = keep;
    file.next = 0;
  }
  // Nothing beyond the end of the data is ever needed.
  const std::size_t want =
      std::min(file.capacity - file.held, file.data_end - (file.base + file.held));
  const int64_t got = file.fs->Read(file.fd, file.window.get() + file.held, want);
  if (got < 0) file.read_error = static_cast<int>(got);
  if (got <= 0) return false;
  file.held += static_cast<std::size_t>(got);
  file.limit = Index(file);
  return true;
}

}  // namespace

RecordFileState::~RecordFileState() {
  Release(*this);
}

Status OpenRecordFile(FileServices& files, RecordFiles& records, std::string_view path,
                      bool& open) {
  CloseRecordFile(records);
  open = false;
  RecordFileState& file = records.RecordFile;
  const auto failed = [&](int err) {
    Release(file);
    return Status::Fail(Cp932Text(texts::kCannotRead) + std::string(path) + FailureReason(err));
  };

  // The old open for reading and writing created a missing file, and the empty
  // file was deleted again at once: a missing file leaves no trace, so nothing
  // is created here at all.
  int64_t length = -1;
  if (Status measured = MeasureFile(files, path, length); !measured) return measured;
  if (length < 0) return Status::Ok();
  // Positions are 32-bit: a larger file cannot be a record file. It is left alone.
  constexpr int64_t kTooLong = std::numeric_limits<int32_t>::max();
  if (length >= kTooLong) return Status::Ok();

  // Empty: reported missing, and deleted as the old routine did (a file
  // already gone, or one that stays, is still missing).
  const auto empty = [&] {
    Release(file);
    (void)DeleteFile(files, path);
    return Status::Ok();
  };
  if (length == 0) return empty();
  const ResolvedPath r = ResolvePath(files, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kMissing) return Status::Ok();  // gone since it was measured
  if (r.kind != EntryKind::kFile) return failed(-EISDIR);
  HostFs& fs = *files.Fs;
  const int fd = fs.Open(r.host, O_RDONLY, 0);
  if (fd == -ENOENT) return Status::Ok();
  if (fd < 0) return failed(fd);
  file.fs = &fs;
  file.fd = fd;

  // The length of the file now open.
  const int64_t now = fs.FileSize(fd);
  if (now < 0) return failed(static_cast<int>(now));
  if (now == 0) return empty();
  if (now >= kTooLong) {
    Release(file);
    return Status::Ok();
  }
  file.length = static_cast<std::size_t>(now);

  // The first window; a file that fits is read whole.
  Allocate(file, std::min(std::max<std::size_t>(file.chunk, 1), file.length));
  int err = 0;
  const int64_t got = ReadFully(fs, fd, file.window.get(), file.capacity, err);
  if (got < 0) return failed(err);
  if (got == 0) return empty();  // emptied since its length was taken
  file.held = static_cast<std::size_t>(got);
  if (file.held < file.capacity) file.length = file.held;  // shrunk since

  if (file.held == file.length) {
    file.data_end = scan::DataEnd(file.window.get(), file.held);
  } else {
    const int64_t end = TailDataEnd(fs, fd, file.length, err);
    if (end < 0) return failed(err);
    file.data_end = static_cast<std::size_t>(end);
  }
  file.limit = Index(file);
  file.open = true;
  file.records = -1;
  file.path = std::string(path);
  file.tally = files.Tally;
  open = true;
  return Status::Ok();
}

int16_t OpenRecordFile(FileServices& files, RecordFiles& records, std::string_view path) {
  bool open = false;
  // A failure leaves no record file open, which is all this form tells.
  (void)OpenRecordFile(files, records, path, open);
  return open ? 0 : 1;
}

int16_t OpenRecordBytes(FileServices& files, RecordFiles& records, std::string_view path,
                        std::string_view bytes) {
  CloseRecordFile(records);
  RecordFileState& file = records.RecordFile;
  constexpr std::size_t kTooLong = std::numeric_limits<int32_t>::max();
  if (bytes.empty() || bytes.size() >= kTooLong) return 1;
  // One window that holds the whole: the reading never refills it.
  Allocate(file, bytes.size());
  std::memcpy(file.window.get(), bytes.data(), bytes.size());
  file.length = file.held = bytes.size();
  file.data_end = scan::DataEnd(file.window.get(), file.held);
  file.limit = Index(file);
  file.open = true;
  file.records = -1;
  file.path = std::string(path);
  file.tally = files.Tally;
  return 0;
}

void ReadRecord(RecordFiles& ctx, int field_count, int slot) {
  if (slot < 0 || slot >= static_cast<int>(ctx.RecordPositions.size())) return;
  RecordFileState& file = ctx.RecordFile;
  int32_t& position = ctx.RecordPositions[slot];
  // At most one unread byte is no record, and neither is a rest of blanks and
  // line ends (perhaps with an end-of-file byte): a final empty line of an
  // editor would otherwise repeat the previous record.
  // A count below 1 reads nothing, so it gives the end mark rather than a record
  // that would never move the reading on.
  const std::size_t offset = file.base + file.next;
  if (!file.open || field_count < 1 || offset + 1 >= file.length || offset >= file.data_end) {
    position = kEndMark;
    if (file.records < 0) file.records = 0;
    return;
  }
  position = static_cast<int32_t>(offset + 1);
  file.records = file.records < 0 ? 1 : file.records + 1;

  const int last = std::min(field_count, static_cast<int>(ctx.FieldBuffer.size()) - 1);
  std::string* out = &ctx.FieldBuffer[1];
  // A field past the end of the file leaves its position as it was.
  for (int read = 0; read < last;) {
    scan::Cursor cursor{file.next, file.after_comma};
    scan::MaskFinder finder(file.stops.get(), file.quotes.get());
    bool more = false;
    if (file.base + file.held >= file.data_end) {
      // The window holds the rest of the data.
      read += scan::Fields<true>(file.window.get(), file.limit, file.length - file.base, finder,
                                 cursor, out + read, last - read, more);
      file.next = cursor.p;
      file.after_comma = cursor.after_comma;
      break;
    }
    read += scan::Fields<false>(file.window.get(), file.limit, file.limit, finder, cursor,
                                out + read, last - read, more);
    file.next = cursor.p;
    file.after_comma = cursor.after_comma;
    if (!more) break;
    if (!Refill(file)) {
      // The file ends where the reading stopped: the fields not read keep
      // their content, and the next record is the end mark.
      file.length = file.data_end = file.base + file.next;
      file.after_comma = false;
      break;
    }
  }
}

Status RecordFileFailure(const RecordFiles& ctx) {
  const RecordFileState& file = ctx.RecordFile;
  if (file.read_error == 0) return Status::Ok();
  return Status::Fail(Cp932Text(texts::kCannotRead) + file.path + FailureReason(file.read_error));
}

void CloseRecordFile(RecordFiles& ctx) {
  RecordFileState& file = ctx.RecordFile;
  if (file.tally != nullptr && file.open && file.records >= 0) {
    file.tally->Read(file.path, file.records);
  }
  Release(file);
}

}  // namespace ver4
