/*
 * Reads a whole file into memory under a size bound and words a refusal or failure as a message.
 * ReadWholeFileWithin resolves the caller's path and hands the host name to ReadHostFileWithin,
 * which opens the file, judges the open descriptor and then reads it. An outcome other than kRead
 * goes with its error number to BoundedReadFailure.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

constexpr int64_t kMiB = 1024 * 1024;

// A bound as the user reads it: whole mebibytes as "N MB", else bytes.
std::string BoundText(int64_t bytes) {
  // 8388608 gives "8 MB"; 1572864, one and a half mebibytes, is given in bytes, as is 0.
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
  return std::to_string(bytes) + Cp932Text(texts::kBytesUnit);
}

}  // namespace

// Both tests must hold, so a small file with few blocks allocated passes. With 80 MiB of size, 8
// MiB allocated counts as sparse and 10 MiB does not.
bool LooksSparse(const HostStat& st) {
  return st.size - st.allocated > 4 * kMiB && st.allocated < st.size / 8;
}

BoundedRead ReadHostFileWithin(HostFs& fs, const std::string& host, const ReadBounds& bounds,
                               std::string& out, int& err) {
  out.clear();
  err = 0;
  // Without waiting: opening a FIFO for reading would wait for a writer.
  const int fd = fs.Open(host, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd == -ENOENT) return BoundedRead::kMissing;
  if (fd == -ENXIO || fd == -EISDIR) return BoundedRead::kNotRegular;
  if (fd < 0) {
    err = fd;
    return BoundedRead::kFailed;
  }
  // What was opened decides, not what the name showed before.
  HostStat st;
  BoundedRead outcome = BoundedRead::kRead;
  if (const int stat = fs.StatOpen(fd, st); stat != 0) {
    err = stat;
    outcome = BoundedRead::kFailed;
  } else if (st.kind != EntryKind::kFile) {
    outcome = BoundedRead::kNotRegular;
  } else if (st.size > bounds.max_bytes) {
    // Refused before the reserve below, so the reported size never asks for more memory than the
    // bound. A file of exactly max_bytes is accepted.
    outcome = BoundedRead::kTooLarge;
  } else if (bounds.refuse_sparse && LooksSparse(st)) {
    outcome = BoundedRead::kSparse;
  }
  if (outcome == BoundedRead::kRead) {
    out.reserve(static_cast<std::size_t>(st.size));
    char buffer[65536];
    // Reads until the end of the file, not up to st.size, which may have changed since. The text
    // can pass the bound by one buffer at most before it is refused.
    for (;;) {
      const int64_t n = fs.Read(fd, buffer, sizeof buffer);
      if (n < 0) {
        err = static_cast<int>(n);
        outcome = BoundedRead::kFailed;
        break;
      }
      if (n == 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      // A file that grows while it is read is held to the same bound.
      if (static_cast<int64_t>(out.size()) > bounds.max_bytes) {
        outcome = BoundedRead::kTooLarge;
        break;
      }
    }
  }
  (void)fs.Close(fd);  // only read: closing it can lose nothing
  // A partly read text never reaches the caller.
  if (outcome != BoundedRead::kRead) out.clear();
  return outcome;
}

std::string BoundedReadFailure(BoundedRead outcome, int err, const ReadBounds& bounds,
                               std::string_view shown) {
  switch (outcome) {
    case BoundedRead::kNotRegular:
      return Cp932Text(texts::kNotRegularFile) + std::string(shown);
    case BoundedRead::kTooLarge:
      return Cp932Text(texts::kFileTooLarge) + BoundText(bounds.max_bytes) +
             Cp932Text(texts::kFileTooLargeEnd) + std::string(shown);
    case BoundedRead::kSparse:
      return Cp932Text(texts::kFileSparse) + std::string(shown);
    case BoundedRead::kMissing:
      return Cp932Text(texts::kFileMissing) + std::string(shown);
    case BoundedRead::kFailed:
    case BoundedRead::kRead:
      break;
  }
  return Cp932Text(texts::kCannotRead) + std::string(shown) + FailureReason(err);
}

Status ReadWholeFileWithin(FileServices& ctx, std::string_view path, const ReadBounds& bounds,
                           std::string& out) {
  out.clear();
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kMissing) {
    return Status::Fail(Cp932Text(texts::kFileMissing) + std::string(path));
  }
  if (r.kind == EntryKind::kFolder) {
    // Answered before the open, so that a folder is reported with the system's reason and not as
    // kNotRegular.
    return Status::Fail(Cp932Text(texts::kCannotRead) + std::string(path) + FailureReason(-EISDIR));
  }
  int err = 0;
  const BoundedRead outcome = ReadHostFileWithin(*ctx.Fs, r.host, bounds, out, err);
  if (outcome == BoundedRead::kRead) return Status::Ok();
  // A file that vanishes after the path was resolved comes back as kMissing and gets the same
  // message as above.
  return Status::Fail(BoundedReadFailure(outcome, err, bounds, path));
}

}  // namespace ver4
