#pragma once
// A HostFs that passes every call to the real file system, except the faults a
// test sets up: a folder that cannot be written (as a read-only medium), a file
// that cannot be written, folders that cannot be created.

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host_fs.h"

namespace ver4::testing {

class ScriptedFaultFs : public HostFs {
 public:
  // Nothing below host folder (the folder itself included) can be created,
  // written, renamed or removed: EROFS, as on a read-only medium.
  void ReadOnlyBelow(std::string host_folder) { read_only_.push_back(std::move(host_folder)); }
  // Opening a file whose host path ends with suffix for writing fails: ENOSPC.
  void FailWritesTo(std::string suffix) { failing_writes_.push_back(std::move(suffix)); }
  // Creating any folder fails: EACCES.
  void FailFolderCreation() { fail_mkdir_ = true; }

  EntryKind Kind(const std::string& path) override { return real_.Kind(path); }
  int64_t Size(const std::string& path) override { return real_.Size(path); }
  int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) override {
    return real_.Identity(path, dev, ino);
  }
  int List(const std::string& folder, std::vector<HostEntry>& out) override {
    return real_.List(folder, out);
  }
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
    return real_.Open(path, flags, mode);
  }
  int64_t Read(int fd, void* buffer, std::size_t size) override {
    return real_.Read(fd, buffer, size);
  }
  int64_t PRead(int fd, void* buffer, std::size_t size, int64_t offset) override {
    return real_.PRead(fd, buffer, size, offset);
  }
  int64_t Write(int fd, const void* buffer, std::size_t size) override {
    return real_.Write(fd, buffer, size);
  }
  int64_t PWrite(int fd, const void* buffer, std::size_t size, int64_t offset) override {
    return real_.PWrite(fd, buffer, size, offset);
  }
  int Sync(int fd) override { return real_.Sync(fd); }
  int Close(int fd) override { return real_.Close(fd); }
  int64_t FileSize(int fd) override { return real_.FileSize(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    if (ReadOnly(from) || ReadOnly(to)) return -EROFS;
    return real_.Rename(from, to);
  }
  int Remove(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    return real_.Remove(path);
  }
  int MakeFolder(const std::string& path) override {
    if (ReadOnly(path)) return -EROFS;
    if (fail_mkdir_) return -EACCES;
    return real_.MakeFolder(path);
  }
  int SyncFolder(const std::string& folder) override { return real_.SyncFolder(folder); }
  int Lock(int fd) override { return real_.Lock(fd); }
  bool IsLinked(const std::string& path) override { return real_.IsLinked(path); }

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

  HostFs& real_ = RealHostFs();
  std::vector<std::string> read_only_;
  std::vector<std::string> failing_writes_;
  bool fail_mkdir_ = false;
};

}  // namespace ver4::testing
