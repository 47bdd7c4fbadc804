/*
 * Wraps one HostFs and hands it each call with the arguments unchanged, returning its result,
 * -errno codes included, as it came. Descriptors belong to the wrapped file system, so a class
 * that makes up its own in Open must also override the calls that take one. Overrides do not
 * affect each other: changing Stat leaves Kind, Size and StatOpen answering from below.
 */
#pragma once
// A HostFs that passes every call to another one (the real file system unless
// given). A file system that changes a few calls (a view that refuses every
// change, the doubles of the tests) derives from it and overrides only those,
// so that a call added to HostFs reaches the file system below under every one
// of them instead of silently taking the interface's default.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_fs.h"

namespace ver4 {

class ForwardingHostFs : public HostFs {
 public:
  // Keeps a reference and owns nothing, so inner must outlive this object; the default is a
  // function-local static.
  explicit ForwardingHostFs(HostFs& inner = RealHostFs()) : inner_(inner) {}

  EntryKind Kind(const std::string& path) override { return inner_.Kind(path); }
  [[nodiscard]] int64_t Size(const std::string& path) override { return inner_.Size(path); }
  [[nodiscard]] int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) override {
    return inner_.Identity(path, dev, ino);
  }
  [[nodiscard]] int List(const std::string& folder, std::vector<HostEntry>& out) override {
    return inner_.List(folder, out);
  }
  // Creating and opening for writing both come through here, told apart only by flags. Where an
  // override answers -EROFS to O_RDWR, OpenLockFile tries again with O_RDONLY and can still lock
  // an existing file.
  [[nodiscard]] int Open(const std::string& path, int flags, int mode) override {
    return inner_.Open(path, flags, mode);
  }
  [[nodiscard]] int64_t Read(int fd, void* buffer, std::size_t size) override {
    return inner_.Read(fd, buffer, size);
  }
  [[nodiscard]] int64_t PRead(int fd, void* buffer, std::size_t size, int64_t offset) override {
    return inner_.PRead(fd, buffer, size, offset);
  }
  // A short count is passed on, not completed: if 5 of 12 bytes were written, the caller gets 5.
  [[nodiscard]] int64_t Write(int fd, const void* buffer, std::size_t size) override {
    return inner_.Write(fd, buffer, size);
  }
  [[nodiscard]] int Sync(int fd) override { return inner_.Sync(fd); }
  [[nodiscard]] int Close(int fd) override { return inner_.Close(fd); }
  [[nodiscard]] int64_t FileSize(int fd) override { return inner_.FileSize(fd); }
  [[nodiscard]] int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  [[nodiscard]] int Remove(const std::string& path) override { return inner_.Remove(path); }
  [[nodiscard]] int MakeFolder(const std::string& path) override { return inner_.MakeFolder(path); }
  [[nodiscard]] int RemoveFolder(const std::string& path) override {
    return inner_.RemoveFolder(path);
  }
  [[nodiscard]] int Link(const std::string& from, const std::string& to) override {
    return inner_.Link(from, to);
  }
  [[nodiscard]] int SyncFolder(const std::string& folder) override {
    return inner_.SyncFolder(folder);
  }
  [[nodiscard]] int SyncFileSystem(const std::string& path) override {
    return inner_.SyncFileSystem(path);
  }
  // FolderLock::Acquire calls Lock without a waiter and TryLock with one, so a double that
  // simulates a held lock needs both.
  [[nodiscard]] int Lock(int fd) override { return inner_.Lock(fd); }
  [[nodiscard]] int TryLock(int fd) override { return inner_.TryLock(fd); }
  [[nodiscard]] int FreeSpace(const std::string& path, uint64_t& bytes) override {
    return inner_.FreeSpace(path, bytes);
  }
  bool IsWritable(const std::string& path) override { return inner_.IsWritable(path); }
  [[nodiscard]] int CanonicalPath(const std::string& path, std::string& out) override {
    return inner_.CanonicalPath(path, out);
  }
  // CopyMode and IsLinked have bodies in HostFs, so the compiler would not notice if either
  // override were lost: this one would report 0 with no mode copied.
  [[nodiscard]] int CopyMode(const std::string& path, int fd) override {
    return inner_.CopyMode(path, fd);
  }
  // Without this, every path would count as unlinked.
  bool IsLinked(const std::string& path) override { return inner_.IsLinked(path); }
  [[nodiscard]] int Stat(const std::string& path, bool follow, HostStat& out) override {
    return inner_.Stat(path, follow, out);
  }
  [[nodiscard]] int StatOpen(int fd, HostStat& out) override { return inner_.StatOpen(fd, out); }
  [[nodiscard]] int ChangeOwner(int fd, int64_t uid, int64_t gid) override {
    return inner_.ChangeOwner(fd, uid, gid);
  }
  [[nodiscard]] int ChangeMode(int fd, uint32_t mode) override {
    return inner_.ChangeMode(fd, mode);
  }

 protected:
  // Protected, so that an override can still reach the real call after its own check.
  HostFs& inner_;
};

}  // namespace ver4
