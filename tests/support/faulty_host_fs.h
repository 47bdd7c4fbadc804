#pragma once
// A HostFs for tests that wraps a real one and fails chosen operations: the Nth
// write, every rename, a full disk after a number of bytes, or whatever a hook
// decides. It counts every operation, so a test can also stop "just before the
// rename" or "after the third file" to stand for a process killed there.

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host_fs.h"

namespace ver4::testing {

enum class FsOp {
  kKind,
  kSize,
  kIdentity,
  kList,
  kOpen,  // every open; OpenWrites() counts those that may change a file
  kRead,
  kPRead,
  kWrite,
  kSync,
  kClose,
  kFileSize,
  kRename,
  kRemove,
  kMakeFolder,
  kRemoveFolder,
  kLink,
  kSyncFolder,
  kLock,
  kCopyMode,
  kFreeSpace,
  kCanonicalPath,
  kStat,
  kChangeOwner,
  kChangeMode,
  kCount_
};

// True for the operations that change what is on the disk (an open counts
// when it may create or change a file).
inline bool IsMutating(FsOp op, int open_flags = 0) {
  switch (op) {
    case FsOp::kOpen:
      return (open_flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
    case FsOp::kWrite:
    case FsOp::kSync:
    case FsOp::kRename:
    case FsOp::kRemove:
    case FsOp::kMakeFolder:
    case FsOp::kRemoveFolder:
    case FsOp::kLink:
    case FsOp::kSyncFolder:
    case FsOp::kCopyMode:
    case FsOp::kChangeOwner:
    case FsOp::kChangeMode:
      return true;
    default:
      return false;
  }
}

// What a hook sees of one operation about to run.
struct FsCall {
  FsOp op = FsOp::kKind;
  std::string path;      // the path (from for a rename), empty for descriptor calls
  std::string path2;     // to of a rename
  int flags = 0;         // open flags
  int fd = -1;           // descriptor calls
  std::size_t size = 0;  // bytes asked for by a read or write
  uint64_t index = 0;    // 1 for the first call of this op, 2 for the second...
};

class FaultyHostFs : public HostFs {
 public:
  // A hook returns 0 to let the call run, or -errno to fail it without running.
  using Hook = std::function<int(const FsCall&)>;

  explicit FaultyHostFs(HostFs& inner = RealHostFs()) : inner_(inner) {}

  // Called before every operation (reads included; use IsMutating to pick).
  void SetHook(Hook hook) { hook_ = std::move(hook); }

  // Fails the nth call (from 1) of op, and every later one when `sticky`.
  void FailNth(FsOp op, uint64_t n, int err = -EIO, bool sticky = false) {
    fail_op_ = op;
    fail_n_ = n;
    fail_err_ = err;
    fail_sticky_ = sticky;
  }
  void FailNthWrite(uint64_t n, int err = -EIO) { FailNth(FsOp::kWrite, n, err); }
  void FailRenames(int err = -EIO) { FailNth(FsOp::kRename, 1, err, true); }
  // A disk that takes `bytes` more bytes in all through Write: the
  // write that crosses the limit writes what still fits (a short write), and
  // each one after it fails with ENOSPC.
  void DiskFullAfter(uint64_t bytes) {
    space_limited_ = true;
    space_left_ = bytes;
  }
  void Reset() {
    hook_ = nullptr;
    fail_n_ = 0;
    space_limited_ = false;
    counts_.fill(0);
    open_writes_ = 0;
    bytes_written_ = 0;
  }

  uint64_t Count(FsOp op) const { return counts_[static_cast<std::size_t>(op)]; }
  uint64_t OpenWrites() const { return open_writes_; }
  uint64_t BytesWritten() const { return bytes_written_; }
  // Number of calls of every operation that changes the disk.
  uint64_t MutatingCalls() const {
    uint64_t n = open_writes_;
    for (FsOp op : {FsOp::kWrite, FsOp::kSync, FsOp::kRename, FsOp::kRemove, FsOp::kMakeFolder,
                    FsOp::kRemoveFolder, FsOp::kLink, FsOp::kSyncFolder, FsOp::kCopyMode,
                    FsOp::kChangeOwner, FsOp::kChangeMode}) {
      n += Count(op);
    }
    return n;
  }

  EntryKind Kind(const std::string& path) override {
    if (Before(PathCall(FsOp::kKind, path)) != 0) return EntryKind::kOther;
    return inner_.Kind(path);
  }
  [[nodiscard]] int64_t Size(const std::string& path) override {
    if (int err = Before(PathCall(FsOp::kSize, path)); err != 0) return err;
    return inner_.Size(path);
  }
  [[nodiscard]] int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) override {
    if (int err = Before(PathCall(FsOp::kIdentity, path)); err != 0) return err;
    return inner_.Identity(path, dev, ino);
  }
  [[nodiscard]] int List(const std::string& folder, std::vector<HostEntry>& out) override {
    if (int err = Before(PathCall(FsOp::kList, folder)); err != 0) return err;
    return inner_.List(folder, out);
  }
  [[nodiscard]] int Open(const std::string& path, int flags, int mode) override {
    FsCall call = PathCall(FsOp::kOpen, path);
    call.flags = flags;
    if (IsMutating(FsOp::kOpen, flags)) ++open_writes_;
    if (int err = Before(call); err != 0) return err;
    return inner_.Open(path, flags, mode);
  }
  [[nodiscard]] int64_t Read(int fd, void* buffer, std::size_t size) override {
    if (int err = Before(FdCall(FsOp::kRead, fd, size)); err != 0) return err;
    return inner_.Read(fd, buffer, size);
  }
  [[nodiscard]] int64_t PRead(int fd, void* buffer, std::size_t size, int64_t offset) override {
    if (int err = Before(FdCall(FsOp::kPRead, fd, size)); err != 0) return err;
    return inner_.PRead(fd, buffer, size, offset);
  }
  [[nodiscard]] int64_t Write(int fd, const void* buffer, std::size_t size) override {
    if (int err = Before(FdCall(FsOp::kWrite, fd, size)); err != 0) return err;
    const std::size_t allowed = Allowed(size);
    if (allowed == 0 && size > 0) return -ENOSPC;
    const int64_t n = inner_.Write(fd, buffer, allowed);
    Wrote(n);
    return n;
  }
  [[nodiscard]] int Sync(int fd) override {
    if (int err = Before(FdCall(FsOp::kSync, fd, 0)); err != 0) return err;
    return inner_.Sync(fd);
  }
  [[nodiscard]] int Close(int fd) override {
    // The descriptor is closed even when the call is made to fail, as close does.
    const int err = Before(FdCall(FsOp::kClose, fd, 0));
    const int r = inner_.Close(fd);
    return err != 0 ? err : r;
  }
  [[nodiscard]] int64_t FileSize(int fd) override {
    if (int err = Before(FdCall(FsOp::kFileSize, fd, 0)); err != 0) return err;
    return inner_.FileSize(fd);
  }
  [[nodiscard]] int Rename(const std::string& from, const std::string& to) override {
    FsCall call = PathCall(FsOp::kRename, from);
    call.path2 = to;
    if (int err = Before(call); err != 0) return err;
    return inner_.Rename(from, to);
  }
  [[nodiscard]] int Remove(const std::string& path) override {
    if (int err = Before(PathCall(FsOp::kRemove, path)); err != 0) return err;
    return inner_.Remove(path);
  }
  [[nodiscard]] int MakeFolder(const std::string& path) override {
    if (int err = Before(PathCall(FsOp::kMakeFolder, path)); err != 0) return err;
    return inner_.MakeFolder(path);
  }
  [[nodiscard]] int RemoveFolder(const std::string& path) override {
    if (int err = Before(PathCall(FsOp::kRemoveFolder, path)); err != 0) return err;
    return inner_.RemoveFolder(path);
  }
  [[nodiscard]] int Link(const std::string& from, const std::string& to) override {
    FsCall call = PathCall(FsOp::kLink, from);
    call.path2 = to;
    if (int err = Before(call); err != 0) return err;
    return inner_.Link(from, to);
  }
  [[nodiscard]] int SyncFolder(const std::string& folder) override {
    if (int err = Before(PathCall(FsOp::kSyncFolder, folder)); err != 0) return err;
    return inner_.SyncFolder(folder);
  }
  [[nodiscard]] int SyncFileSystem(const std::string& path) override {
    if (int err = Before(PathCall(FsOp::kSyncFolder, path)); err != 0) return err;
    return inner_.SyncFileSystem(path);
  }
  [[nodiscard]] int Lock(int fd) override {
    if (int err = Before(FdCall(FsOp::kLock, fd, 0)); err != 0) return err;
    return inner_.Lock(fd);
  }
  [[nodiscard]] int TryLock(int fd) override {
    if (int err = Before(FdCall(FsOp::kLock, fd, 0)); err != 0) return err;
    return inner_.TryLock(fd);
  }
  [[nodiscard]] int CopyMode(const std::string& path, int fd) override {
    FsCall call = PathCall(FsOp::kCopyMode, path);
    call.fd = fd;
    if (int err = Before(call); err != 0) return err;
    return inner_.CopyMode(path, fd);
  }
  bool IsLinked(const std::string& path) override { return inner_.IsLinked(path); }
  [[nodiscard]] int Stat(const std::string& path, bool follow, HostStat& out) override {
    if (int err = Before(PathCall(FsOp::kStat, path)); err != 0) return err;
    return inner_.Stat(path, follow, out);
  }
  [[nodiscard]] int StatOpen(int fd, HostStat& out) override {
    if (int err = Before(FdCall(FsOp::kStat, fd, 0)); err != 0) return err;
    return inner_.StatOpen(fd, out);
  }
  [[nodiscard]] int ChangeOwner(int fd, int64_t uid, int64_t gid) override {
    if (int err = Before(FdCall(FsOp::kChangeOwner, fd, 0)); err != 0) return err;
    return inner_.ChangeOwner(fd, uid, gid);
  }
  [[nodiscard]] int ChangeMode(int fd, uint32_t mode) override {
    if (int err = Before(FdCall(FsOp::kChangeMode, fd, 0)); err != 0) return err;
    return inner_.ChangeMode(fd, mode);
  }
  [[nodiscard]] int FreeSpace(const std::string& path, uint64_t& bytes) override {
    if (int err = Before(PathCall(FsOp::kFreeSpace, path)); err != 0) return err;
    return inner_.FreeSpace(path, bytes);
  }
  bool IsWritable(const std::string& path) override { return inner_.IsWritable(path); }
  [[nodiscard]] int CanonicalPath(const std::string& path, std::string& out) override {
    if (int err = Before(PathCall(FsOp::kCanonicalPath, path)); err != 0) return err;
    return inner_.CanonicalPath(path, out);
  }

 private:
  static FsCall PathCall(FsOp op, const std::string& path) {
    FsCall call;
    call.op = op;
    call.path = path;
    return call;
  }
  static FsCall FdCall(FsOp op, int fd, std::size_t size) {
    FsCall call;
    call.op = op;
    call.fd = fd;
    call.size = size;
    return call;
  }

  int Before(FsCall call) {
    call.index = ++counts_[static_cast<std::size_t>(call.op)];
    if (fail_n_ != 0 && call.op == fail_op_ &&
        (call.index == fail_n_ || (fail_sticky_ && call.index > fail_n_))) {
      return fail_err_;
    }
    return hook_ ? hook_(call) : 0;
  }

  std::size_t Allowed(std::size_t size) const {
    if (!space_limited_) return size;
    return size < space_left_ ? size : static_cast<std::size_t>(space_left_);
  }

  void Wrote(int64_t n) {
    if (n <= 0) return;
    bytes_written_ += static_cast<uint64_t>(n);
    if (space_limited_) space_left_ -= static_cast<uint64_t>(n);
  }

  HostFs& inner_;
  Hook hook_;
  std::array<uint64_t, static_cast<std::size_t>(FsOp::kCount_)> counts_{};
  uint64_t open_writes_ = 0;
  uint64_t bytes_written_ = 0;
  FsOp fail_op_ = FsOp::kWrite;
  uint64_t fail_n_ = 0;
  int fail_err_ = -EIO;
  bool fail_sticky_ = false;
  bool space_limited_ = false;
  uint64_t space_left_ = 0;
};

}  // namespace ver4::testing
