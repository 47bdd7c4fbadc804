#pragma once
// Files read whole whose honest size is known to be small, or whose length
// must be real data: a settings file, the drive map, a pattern file. Each is
// opened without waiting (a FIFO or a device in its place is refused, never
// waited on nor read for ever), and refused when it is longer than its bound
// or, where asked, when the file system holds far fewer bytes of it than its
// length (a sparse file: its holes would be read, and written back, as real
// data).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_services.h"
#include "platform/host_fs.h"
#include "platform/status.h"

namespace ver4 {

struct ReadBounds {
  int64_t max_bytes = 0;       // a longer file is refused
  bool refuse_sparse = false;  // a sparse file is refused
};

// Settings files and the drive map: a few lines of text.
inline constexpr ReadBounds kSettingsFileBounds{4 * 1024 * 1024, false};

// True when st is of a file whose holes are far larger than its data: more
// than 4 MiB of its length is not held by the file system, and what is held
// is less than an eighth of the length. A file written by a program is all
// data; a compressing file system may hold somewhat less than the length.
bool LooksSparse(const HostStat& st);

enum class BoundedRead {
  kRead,        // out holds the whole file
  kMissing,     // nothing at host
  kNotRegular,  // a folder, a device, a FIFO, a socket
  kTooLarge,    // longer than bounds.max_bytes
  kSparse,      // refused as sparse
  kFailed,      // the system refused to open or read it (err says why)
};

// Reads the file at host (a symbolic link is followed) into out within
// bounds; err is -errno for kFailed, else 0. out is empty unless kRead.
BoundedRead ReadHostFileWithin(HostFs& fs, const std::string& host, const ReadBounds& bounds,
                               std::string& out, int& err);

// ReadWholeFile of a drive-letter path within bounds: fails as it fails, and
// for a file that is not a regular file, is too long or is sparse, with a
// text that names path (and the bound).
Status ReadWholeFileWithin(FileServices& ctx, std::string_view path, const ReadBounds& bounds,
                           std::string& out);

// The failure text (code page 932) of an outcome other than kRead and
// kMissing, naming shown (code page 932).
std::string BoundedReadFailure(BoundedRead outcome, int err, const ReadBounds& bounds,
                               std::string_view shown);

}  // namespace ver4
