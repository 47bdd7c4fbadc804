#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ver4 {
namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

// Repeats a call interrupted by a signal before it did anything.
template <typename Call>
auto Retry(Call call) {
  for (;;) {
    auto r = call();
    // errno means something only after -1, so it is tested second. It still holds the failure's
    // code on return, which the callers negate.
    if (r != -1 || errno != EINTR) return r;
  }
}

void FillStat(const struct stat& st, HostStat& out) {
  out.link = S_ISLNK(st.st_mode);
  out.kind = out.link ? EntryKind::kOther : KindOfMode(st.st_mode);
  out.mode = static_cast<uint32_t>(st.st_mode & 07777);
  out.uid = st.st_uid;
  out.gid = st.st_gid;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.links = st.st_nlink;
  out.size = st.st_size;
  out.allocated = static_cast<int64_t>(st.st_blocks) * 512;
}

// The open-file-description lock of the whole file open at fd: a write lock,
// or a read lock where the file is open for reading only (which still keeps
// out every writer's lock). A system without such locks leaves the flock alone
// to do the work; so does a folder, which other programs do not lock so.
int RecordLock(int fd, bool wait) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const int access = ::fcntl(fd, F_GETFL);
  struct flock range = {};
  range.l_type = access >= 0 && (access & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of the file, however long it grows
  if (Retry([&] { return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range); }) == 0) return 0;
  if (errno == EINVAL) return 0;
  return -errno;
}

class PosixHostFs final : public HostFs {
 public:
  EntryKind Kind(const std::string& path) override {
    struct stat st;
    if (Retry([&] { return ::stat(path.c_str(), &st); }) == 0) return KindOfMode(st.st_mode);
    // A dangling link or a loop of links is there, but is neither file nor
    // folder; what cannot be examined at all counts as missing, and the call
    // that then opens or creates it reports why.
    struct stat lst;
    if (Retry([&] { return ::lstat(path.c_str(), &lst); }) == 0) return EntryKind::kOther;
    return EntryKind::kMissing;
  }

  [[nodiscard]] int64_t Size(const std::string& path) override {
    struct stat st;
    if (Retry([&] { return ::stat(path.c_str(), &st); }) != 0) return -errno;
    return st.st_size;
  }

  [[nodiscard]] int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) override {
    struct stat st;
    if (Retry([&] { return ::stat(path.c_str(), &st); }) != 0) return -errno;
    dev = st.st_dev;
    ino = st.st_ino;
    return 0;
  }

  [[nodiscard]] int List(const std::string& folder, std::vector<HostEntry>& out) override {
    out.clear();
    const int fd =
        Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return -errno;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      const int err = errno;
      ::close(fd);
      return -err;
    }
    int result = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) result = -errno;
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      HostEntry host_entry;
      host_entry.name = name;
      if (entry->d_type == DT_REG) {
        host_entry.kind = EntryKind::kFile;
      } else if (entry->d_type == DT_DIR) {
        host_entry.kind = EntryKind::kFolder;
      } else {
        // A link counts as what it points at; some file systems give no type.
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0) {
          host_entry.kind = KindOfMode(st.st_mode);
        } else {
          host_entry.kind = EntryKind::kOther;
        }
      }
      out.push_back(std::move(host_entry));
    }
    ::closedir(dir);
    return result;
  }

  [[nodiscard]] int Open(const std::string& path, int flags, int mode) override {
    const int fd = Retry([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
    return fd < 0 ? -errno : fd;
  }

  [[nodiscard]] int64_t Read(int fd, void* buffer, std::size_t size) override {
    const ssize_t n = Retry([&] { return ::read(fd, buffer, size); });
    return n < 0 ? -errno : n;
  }

  [[nodiscard]] int64_t PRead(int fd, void* buffer, std::size_t size, int64_t offset) override {
    const ssize_t n = Retry([&] { return ::pread(fd, buffer, size, offset); });
    return n < 0 ? -errno : n;
  }

  [[nodiscard]] int64_t Write(int fd, const void* buffer, std::size_t size) override {
    const ssize_t n = Retry([&] { return ::write(fd, buffer, size); });
    return n < 0 ? -errno : n;
  }

  [[nodiscard]] int Sync(int fd) override {
    return Retry([&] { return ::fsync(fd); }) != 0 ? -errno : 0;
  }

  // close is not repeated after EINTR: on Linux the descriptor is gone already.
  [[nodiscard]] int Close(int fd) override {
    return ::close(fd) != 0 && errno != EINTR ? -errno : 0;
  }

  [[nodiscard]] int64_t FileSize(int fd) override {
    struct stat st;
    if (Retry([&] { return ::fstat(fd, &st); }) != 0) return -errno;
    return st.st_size;
  }

  [[nodiscard]] int Rename(const std::string& from, const std::string& to) override {
    return Retry([&] { return ::rename(from.c_str(), to.c_str()); }) != 0 ? -errno : 0;
  }

  [[nodiscard]] int Remove(const std::string& path) override {
    return Retry([&] { return ::unlink(path.c_str()); }) != 0 ? -errno : 0;
  }

  [[nodiscard]] int MakeFolder(const std::string& path) override {
    return Retry([&] { return ::mkdir(path.c_str(), 0777); }) != 0 ? -errno : 0;
  }

  [[nodiscard]] int RemoveFolder(const std::string& path) override {
    return Retry([&] { return ::rmdir(path.c_str()); }) != 0 ? -errno : 0;
  }

  [[nodiscard]] int Link(const std::string& from, const std::string& to) override {
    return Retry([&] {
             return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
           }) != 0
               ? -errno
               : 0;
  }

  [[nodiscard]] int SyncFileSystem(const std::string& path) override {
    const int fd = Retry([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return -errno;
    int result = 0;
    if (Retry([&] { return ::syncfs(fd); }) != 0) result = -errno;
    ::close(fd);
    return result;
  }

  [[nodiscard]] int SyncFolder(const std::string& folder) override {
    const int fd =
        Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return -errno;
    int result = 0;
    if (Retry([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) result = -errno;
    ::close(fd);
    return result;
  }

  // Waits while another process holds the lock; the lock goes with the
  // descriptor, so a process that ends never leaves one behind. Besides the
  // flock, which other runs of this system take, the whole file is locked
  // with an open-file-description lock, which other programs' POSIX (fcntl)
  // locks see and which waits for theirs.
  [[nodiscard]] int Lock(int fd) override {
    if (Retry([&] { return ::flock(fd, LOCK_EX); }) != 0) return -errno;
    if (const int err = RecordLock(fd, true); err != 0) {
      ::flock(fd, LOCK_UN);
      return err;
    }
    return 0;
  }

  [[nodiscard]] int FreeSpace(const std::string& path, uint64_t& bytes) override {
    struct statvfs st;
    if (Retry([&] { return ::statvfs(path.c_str(), &st); }) != 0) return -errno;
    bytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return 0;
  }

  bool IsWritable(const std::string& path) override {
    struct stat st;
    if (Retry([&] { return ::stat(path.c_str(), &st); }) != 0) return false;
    // access alone would let root write a file of mode 0444; here 0444 & 0222 is 0, so the answer
    // is false.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::access(path.c_str(), W_OK) == 0;
  }

  [[nodiscard]] int TryLock(int fd) override {
    if (Retry([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) return -errno;
    if (const int err = RecordLock(fd, false); err != 0) {
      ::flock(fd, LOCK_UN);
      return err == -EACCES ? -EWOULDBLOCK : err;
    }
    return 0;
  }

  [[nodiscard]] int CanonicalPath(const std::string& path, std::string& out) override {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return -errno;
    out = resolved;
    std::free(resolved);
    return 0;
  }

  [[nodiscard]] int CopyMode(const std::string& path, int fd) override {
    struct stat st;
    if (Retry([&] { return ::stat(path.c_str(), &st); }) != 0) return -errno;
    return Retry([&] { return ::fchmod(fd, st.st_mode & 07777); }) != 0 ? -errno : 0;
  }

  [[nodiscard]] int Stat(const std::string& path, bool follow, HostStat& out) override {
    struct stat st;
    const int r =
        Retry([&] { return follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st); });
    if (r != 0) return -errno;
    FillStat(st, out);
    return 0;
  }

  [[nodiscard]] int StatOpen(int fd, HostStat& out) override {
    struct stat st;
    if (Retry([&] { return ::fstat(fd, &st); }) != 0) return -errno;
    FillStat(st, out);
    return 0;
  }

  [[nodiscard]] int ChangeOwner(int fd, int64_t uid, int64_t gid) override {
    const uid_t u = uid < 0 ? static_cast<uid_t>(-1) : static_cast<uid_t>(uid);
    const gid_t g = gid < 0 ? static_cast<gid_t>(-1) : static_cast<gid_t>(gid);
    return Retry([&] { return ::fchown(fd, u, g); }) != 0 ? -errno : 0;
  }

  [[nodiscard]] int ChangeMode(int fd, uint32_t mode) override {
    return Retry([&] { return ::fchmod(fd, static_cast<mode_t>(mode & 07777)); }) != 0 ? -errno : 0;
  }

  bool IsLinked(const std::string& path) override {
    struct stat st;
    if (Retry([&] { return ::lstat(path.c_str(), &st); }) != 0) return false;
    // The link count is tested for regular files only, since a folder commonly has several links
    // through its subfolders.
    return S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1);
  }
};

}  // namespace

HostFs& RealHostFs() {
  static PosixHostFs fs;  // stateless
  return fs;
}

}  // namespace ver4
