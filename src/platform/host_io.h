#pragma once
// Whole reads and writes of host files through a HostFs, for the file services
// and for the code above them that works on host paths (the pattern-data
// folder's commit, the staging folder, the batch record, the copy of an
// archive). Each returns 0 or the system's reason as -errno.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host_fs.h"

namespace ver4 {

// Writes every byte of bytes to fd; a write that takes nothing is -EIO.
[[nodiscard]] int WriteAll(HostFs& fs, int fd, std::string_view bytes);

// Reads fd from where it stands to its end into out (cleared first). After a
// failure out holds what was read before it.
[[nodiscard]] int ReadAll(HostFs& fs, int fd, std::string& out);
// The same, reading no more than limit bytes: out ends at the end of the file
// or at limit bytes, whichever comes first.
[[nodiscard]] int ReadAtMost(HostFs& fs, int fd, std::size_t limit, std::string& out);

// Reads the file at host whole into out: opened O_RDONLY | flags (O_NOFOLLOW:
// a symbolic link there is refused with -ELOOP). After a failure out holds
// what was read before it.
[[nodiscard]] int ReadHostFile(HostFs& fs, const std::string& host, std::string& out,
                               int flags = 0);

// Creates the file at host (opened O_WRONLY | O_CREAT | flags, mode 0666 less
// the umask), writes bytes, syncs it when sync, and closes it; a failure of
// the close counts.
[[nodiscard]] int WriteHostFile(HostFs& fs, const std::string& host, std::string_view bytes,
                                int flags, bool sync);

}  // namespace ver4
