#pragma once
// A HostFs that passes every call to the real file system, except the faults a
// test sets up: a folder that cannot be written (as a read-only medium), a file
// that cannot be written, folders that cannot be created.

#include <fcntl.h>

#include <cerrno>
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
  // Creating any folder fails: EACCES.
  void FailFolderCreation() { fail_mkdir_ = true; }

  int Open(const std::string& path, int flags, int mode) override {
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
    if (writes && ReadOnly(path)) return -EROFS;
    if (writes) {
      for (const std::string& suffix : failing_writes_) {
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
          return -ENOSPC;
        }
      }
    }
    return inner_.Open(path, flags, mode);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (ReadOnly(from) || ReadOnly(to)) return -EROFS;
    return inner_.Rename(from, to);
  }
  int Remove(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    return inner_.Remove(path);
  }
  int MakeFolder(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    if (fail_mkdir_) return -EACCES;
    return inner_.MakeFolder(path);
  }
  int RemoveFolder(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    return inner_.RemoveFolder(path);
  }
  int Link(const std::string& from, const std::string& to) override {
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

  std::vector<std::string> read_only_;
  std::vector<std::string> failing_writes_;
  bool fail_mkdir_ = false;
};

}  // namespace ver4::testing
