#include "platform/folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/files_internal.h"
#include "platform/folder_listings.h"
#include "platform/host_path.h"
#include "platform/paths.h"
#include "platform/safe_replace.h"
#include "platform/texts.h"

namespace ver4 {

using namespace files_internal;

FolderLock::~FolderLock() {
  // A lock file is only locked, never written through this descriptor.
  if (fd_ >= 0) (void)fs_->Close(fd_);
}

namespace {

// The lock file holds the process id of its holder, written by each holder in
// a fixed width, so that it never needs to be cut short.
constexpr std::size_t kHolderWidth = 12;

int64_t HolderOf(HostFs& fs, int fd) {
  char text[kHolderWidth] = {};
  const int64_t n = fs.PRead(fd, text, sizeof text, 0);
  int64_t pid = 0;
  for (int64_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && pid < (int64_t{1} << 40); ++i) {
    pid = pid * 10 + (text[i] - '0');
  }
  return pid;
}

// Opens the lock file at host path host without following a link: created
// with the folder's group and its permissions for group and others (so that
// every member of a team may lock it, whatever the creator's umask), opened
// read-only where it cannot be opened for writing (a lock needs no write
// access; writable is then false). -ELOOP for a link (symbolic or hard) or
// anything but a plain file, which is neither written nor locked.
int OpenLockFile(HostFs& fs, const std::string& host, bool& writable) {
  writable = true;
  HostStat st;
  const int seen = fs.Stat(host, false, st);
  // A second name of another file (a hard link) would have that file's
  // first bytes overwritten just as a symbolic link would.
  if (seen == 0 && (st.kind != EntryKind::kFile || st.links > 1)) return -ELOOP;
  int fd = -ENOENT;
  if (seen == -ENOENT) {
    fd = fs.Open(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      HostStat folder;
      if (fs.Stat(HostParent(host), true, folder) == 0) {
        (void)GiveAttributes(fs, fd, -1, folder.gid, SharedFileMode(folder.mode));
      }
      return fd;
    }
  }
  // A lock file another member has just created is theirs alone until they
  // have given it the folder's group and permissions, an instant later: a
  // refusal is tried again for about a second before it counts.
  for (int tries = 0;; ++tries) {
    if (fd == -ENOENT || fd == -EEXIST || fd == -EACCES) fd = fs.Open(host, O_RDWR | O_NOFOLLOW, 0);
    if (fd == -EACCES || fd == -EPERM || fd == -EROFS) {
      writable = false;
      fd = fs.Open(host, O_RDONLY | O_NOFOLLOW, 0);
    }
    if (fd != -EACCES || tries == 50) break;
    writable = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd < 0) return fd;
  // What was opened is what was looked at: a plain file.
  if (fs.StatOpen(fd, st) != 0 || st.kind != EntryKind::kFile || st.links > 1) {
    (void)fs.Close(fd);  // nothing written through it
    return -ELOOP;
  }
  return fd;
}

}  // namespace

Status FolderLock::Acquire(FileServices& ctx, std::string_view folder, std::string_view lock_name,
                           const LockWaiter& waiter) {
  if (fd_ >= 0) (void)fs_->Close(fd_);  // only locked, never written through
  fd_ = -1;
  const std::string path = std::string(folder) + std::string(lock_name);
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  HostFs& fs = *ctx.Fs;
  bool writable = true;
  const int fd = OpenLockFile(fs, r.host, writable);
  if (fd == -ELOOP) return Fail(texts::kLockFileNotPlain, path);
  if (fd < 0) return Fail(texts::kCannotLock, folder, fd);
  int err = 0;
  if (!waiter) {
    err = fs.Lock(fd);
  } else {
    // Tried again and again, so that the one waiting can be told, and can
    // stop waiting, while another process holds the lock.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while ((err = fs.TryLock(fd)) == -EWOULDBLOCK || err == -EAGAIN) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (waited >= 1000 && !waiter(LockWait{waited, HolderOf(fs, fd)})) {
        (void)fs.Close(fd);  // nothing written through it yet
        return Fail(texts::kCannotLock, folder);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (err != 0) {
    (void)fs.Close(fd);  // nothing written through it yet
    return Fail(texts::kCannotLock, folder, err);
  }
  std::string holder = std::to_string(::getpid());
  holder.resize(kHolderWidth - 1, ' ');
  holder += '\n';
  // At the start of the file, where the descriptor opened; only ever shown to
  // one who waits, so a failure is no failure of the lock (nor a lock file
  // opened read-only).
  if (writable) (void)fs.Write(fd, holder.data(), holder.size());
  fs_ = ctx.Fs;
  fd_ = fd;
  // Other processes change the folder only under its lock: what the run's
  // listing holds of it may be out of date until now.
  if (ctx.Listings != nullptr) ctx.Listings->Forget(HostParent(r.host));
  return Status::Ok();
}

}  // namespace ver4
