/*
 * Loops over HostFs reads and writes until the data has moved, with two path-based wrappers that
 * open and close the descriptor around them; a negative read or write result ends the loop and is
 * returned unchanged.
 */
#include "platform/host_io.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ver4 {

int WriteAll(HostFs& fs, int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int64_t n = fs.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) return static_cast<int>(n);
    // A zero count would leave done where it is and repeat forever.
    if (n == 0) return -EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadAll(HostFs& fs, int fd, std::string& out) {
  out.clear();
  const int64_t size = fs.FileSize(fd);
  // Only a hint: an error or a size of 0 skips the reservation, and the read still runs.
  if (size > 0) out.reserve(static_cast<std::size_t>(size));
  return ReadAtMost(fs, fd, std::numeric_limits<std::size_t>::max(), out);
}

int ReadAtMost(HostFs& fs, int fd, std::size_t limit, std::string& out) {
  out.clear();
  char buffer[65536];
  while (out.size() < limit) {
    // With limit 70000, a full first read takes 65536 bytes and the next asks for 4464.
    const int64_t n = fs.Read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
    if (n < 0) return static_cast<int>(n);
    if (n == 0) return 0;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}

int ReadHostFile(HostFs& fs, const std::string& host, std::string& out, int flags) {
  out.clear();
  const int fd = fs.Open(host, O_RDONLY | flags, 0);
  if (fd < 0) return fd;
  const int err = ReadAll(fs, fd, out);
  (void)fs.Close(fd);  // only read: closing it can lose nothing
  return err;
}

int WriteHostFile(HostFs& fs, const std::string& host, std::string_view bytes, int flags,
                  bool sync) {
  const int fd = fs.Open(host, O_WRONLY | O_CREAT | flags, 0666);
  if (fd < 0) return fd;
  int err = WriteAll(fs, fd, bytes);
  if (err == 0 && sync) err = fs.Sync(fd);
  const int closed = fs.Close(fd);
  // The close runs even after a failure, but the earlier error wins.
  return err != 0 ? err : closed;
}

}  // namespace ver4
