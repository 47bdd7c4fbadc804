#pragma once
// The host file system, as one small interface over host paths (UTF-8 or raw
// bytes, as the host names them). Every file service of the system goes through
// it, so that a test can put a failing one in its place: a write that fails after
// N bytes, a rename that fails, a full disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ver4 {

// What a directory listing or a status query says of one entry.
enum class EntryKind { kMissing, kFile, kFolder, kOther };

// What the system says of one entry: its kind, owner, permission bits and
// size. Asked without following a symbolic link, a link is kOther with link
// set; followed, it is what it points at.
struct HostStat {
  EntryKind kind = EntryKind::kMissing;
  bool link = false;  // the entry itself is a symbolic link (asked without following)
  uint32_t mode = 0;  // permission bits, set-id and sticky bits (07777)
  uint32_t uid = 0, gid = 0;
  uint64_t dev = 0, ino = 0;
  uint64_t links = 0;  // hard links of the file
  int64_t size = 0;
  int64_t allocated = 0;  // bytes the file system holds for it: less than size when sparse
};

struct HostEntry {
  std::string name;                    // the name as the host stores it (bytes)
  EntryKind kind = EntryKind::kOther;  // a symlink counts as what it points at
};

// Each call returns 0 (or a count of bytes, or a descriptor) on success and
// -errno on failure, like the system calls it stands for. A result that can
// report a failure may not be dropped: the caller handles it, or casts it to
// void and says why ignoring it is right (a descriptor only read, a clean-up
// after a failure that is already told).
class HostFs {
 public:
  virtual ~HostFs() = default;

  virtual EntryKind Kind(const std::string& path) = 0;              // follows symlinks
  [[nodiscard]] virtual int64_t Size(const std::string& path) = 0;  // -errno when missing
  // Identity of a folder or file (device and inode), for "same folder" tests.
  [[nodiscard]] virtual int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) = 0;
  [[nodiscard]] virtual int List(const std::string& folder, std::vector<HostEntry>& out) = 0;

  // flags and mode as for open(2).
  [[nodiscard]] virtual int Open(const std::string& path, int flags, int mode) = 0;
  [[nodiscard]] virtual int64_t Read(int fd, void* buffer, std::size_t size) = 0;
  [[nodiscard]] virtual int64_t PRead(int fd, void* buffer, std::size_t size, int64_t offset) = 0;
  [[nodiscard]] virtual int64_t Write(int fd, const void* buffer, std::size_t size) = 0;
  [[nodiscard]] virtual int Sync(int fd) = 0;
  [[nodiscard]] virtual int Close(int fd) = 0;
  [[nodiscard]] virtual int64_t FileSize(int fd) = 0;

  [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual int Remove(const std::string& path) = 0;  // a file, or a link of any kind
  [[nodiscard]] virtual int MakeFolder(const std::string& path) = 0;
  [[nodiscard]] virtual int RemoveFolder(const std::string& path) = 0;  // an empty folder
  // A second name to for the file at from; a symbolic link is followed, so the
  // name goes to the file it points at. Fails where the file system has no hard
  // links, or across file systems.
  [[nodiscard]] virtual int Link(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual int SyncFolder(const std::string& folder) = 0;
  // Writes everything that the file system holding path has not written yet
  // to its disk (syncfs): one call in place of a sync of each file written.
  [[nodiscard]] virtual int SyncFileSystem(const std::string& path) = 0;
  // Advisory exclusive lock held on an open descriptor until it is closed; on
  // the real file system also seen by other programs' POSIX (fcntl) locks and
  // waiting for theirs. A descriptor open for reading only can be locked.
  [[nodiscard]] virtual int Lock(int fd) = 0;
  // Bytes that an unprivileged writer may still use on the file system that
  // holds path.
  [[nodiscard]] virtual int FreeSpace(const std::string& path, uint64_t& bytes) = 0;
  // True when the file or folder at path can be written: some write permission
  // is set (a file whose write bits are all cleared was frozen on purpose, even
  // for a user whom the system would let write) and this process may write it.
  virtual bool IsWritable(const std::string& path) = 0;
  // The same lock taken only when it is free at once: -EWOULDBLOCK while
  // another holds it.
  [[nodiscard]] virtual int TryLock(int fd) = 0;
  // The absolute path of an existing file or folder with every symbolic link,
  // "." and ".." resolved.
  [[nodiscard]] virtual int CanonicalPath(const std::string& path, std::string& out) = 0;
  // Gives the open file fd the permission bits of the file at path (so that a
  // replaced table keeps who may read and write it). Doing nothing is allowed.
  [[nodiscard]] virtual int CopyMode(const std::string& path, int fd) {
    (void)path;
    (void)fd;
    return 0;
  }
  // What the system says of the entry at path; with follow false a symbolic
  // link is described itself (lstat). 0, or -errno (-ENOENT when missing).
  [[nodiscard]] virtual int Stat(const std::string& path, bool follow, HostStat& out) = 0;
  // The same of an open descriptor (fstat).
  [[nodiscard]] virtual int StatOpen(int fd, HostStat& out) = 0;
  // Gives the open file fd an owner and a group (fchown); -1 leaves either as
  // it is. Fails with -EPERM where the process may not give it.
  [[nodiscard]] virtual int ChangeOwner(int fd, int64_t uid, int64_t gid) = 0;
  // Gives the open file fd the permission bits mode (fchmod).
  [[nodiscard]] virtual int ChangeMode(int fd, uint32_t mode) = 0;
  // True when the entry at path is a symbolic link, or a file with more than
  // one hard link: writing into it would change what another name shows.
  virtual bool IsLinked(const std::string& path) {
    (void)path;
    return false;
  }
};

// The real host file system (POSIX calls).
HostFs& RealHostFs();

}  // namespace ver4
