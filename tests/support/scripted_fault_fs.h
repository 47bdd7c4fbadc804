#pragma once
// A HostFs that passes every call to the real file system, except the faults a
// test sets up: a folder that cannot be written (as a read-only medium), a file
// that cannot be written, removed or renamed onto, folders that cannot be
// created; and something to run while a lock is waited for.

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/forwarding_host_fs.h"

namespace ver4::testing {

class ScriptedFaultFs : public ForwardingHostFs {
 public:
  // Nothing below host folder (the folder itself included) can be created,
  // written, renamed or removed: EROFS, as on a read-only medium.
  void ReadOnlyBelow(std::string host_folder) { read_only_.push_back(std::move(host_folder)); }
  // Opening a file whose host path ends with suffix for writing fails: ENOSPC.
  void FailWritesTo(std::string suffix) { failing_writes_.push_back(std::move(suffix)); }
  // Removing a file whose host path ends with suffix fails: EACCES.
  void FailRemovalsOf(std::string suffix) { failing_removals_.push_back(std::move(suffix)); }
  // Renaming onto a host path that ends with suffix fails: EIO.
  void FailRenamesOnto(std::string suffix) { failing_renames_.push_back(std::move(suffix)); }
  // Creating any folder fails: EACCES.
  void FailFolderCreation() { fail_mkdir_ = true; }
  // Runs before each lock is taken: another conversion at work while this one
  // waits for the lock.
  void BeforeLock(std::function<void()> hook) { before_lock_ = std::move(hook); }

  [[nodiscard]] int Open(const std::string& path, int flags, int mode) override {
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
    if (writes && ReadOnly(path)) return -EROFS;
    if (writes && EndsWithOne(path, failing_writes_)) return -ENOSPC;
    return inner_.Open(path, flags, mode);
  }
  [[nodiscard]] int Rename(const std::string& from, const std::string& to) override {
    if (ReadOnly(from) || ReadOnly(to)) return -EROFS;
    if (EndsWithOne(to, failing_renames_)) return -EIO;
    return inner_.Rename(from, to);
  }
  [[nodiscard]] int Remove(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    if (EndsWithOne(path, failing_removals_)) return -EACCES;
    return inner_.Remove(path);
  }
  [[nodiscard]] int Lock(int fd) override {
    if (before_lock_) before_lock_();
    return inner_.Lock(fd);
  }
  [[nodiscard]] int MakeFolder(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    if (fail_mkdir_) return -EACCES;
    return inner_.MakeFolder(path);
  }
  [[nodiscard]] int RemoveFolder(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    return inner_.RemoveFolder(path);
  }
  [[nodiscard]] int Link(const std::string& from, const std::string& to) override {
    if (ReadOnly(to)) return -EROFS;
    return inner_.Link(from, to);
  }
  bool IsWritable(const std::string& path) override {
    return !ReadOnly(path) && inner_.IsWritable(path);
  }

 private:
  bool ReadOnly(const std::string& path) const {
    for (const std::string& folder : read_only_) {
      if (path == folder ||
          (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/')) {
        return true;
      }
    }
    return false;
  }
  static bool EndsWithOne(const std::string& path, const std::vector<std::string>& suffixes) {
    for (const std::string& suffix : suffixes) {
      if (path.size() >= suffix.size() &&
          path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return true;
      }
    }
    return false;
  }

  std::vector<std::string> read_only_;
  std::vector<std::string> failing_writes_;
  std::vector<std::string> failing_removals_;
  std::vector<std::string> failing_renames_;
  bool fail_mkdir_ = false;
  std::function<void()> before_lock_;
};

}  // namespace ver4::testing
