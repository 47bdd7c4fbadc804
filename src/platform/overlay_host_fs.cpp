#include "platform/overlay_host_fs.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/host_path.h"

namespace ver4 {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Identities of what lives only in the view: a bit that no inode of a real
// file system sets keeps them apart from the disk's own.
constexpr uint64_t kCopyIdentityBit = uint64_t{1} << 62;
constexpr uint64_t kFolderIdentityBit = uint64_t{1} << 61;

bool OpensForWriting(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() + 1 &&
         path.compare(0, folder.size(), folder) == 0 &&
         (folder == "/" || path[folder.size()] == '/');
}

}  // namespace

OverlayHostFs::OverlayHostFs(HostFs& lower, HostFs& upper)
    : ForwardingHostFs(lower), upper_(upper) {}

OverlayHostFs::~OverlayHostFs() {
  if (temp_.empty()) return;
  for (const std::string& copy : copies_) (void)upper_.Remove(copy);
  (void)upper_.RemoveFolder(temp_);
}

void OverlayHostFs::RemoveTempFolderAndHold() {
  // Held for good: the program ends right after.
  mutex_.lock();
  if (temp_.empty()) return;
  for (const std::string& copy : copies_) (void)upper_.Remove(copy);
  (void)upper_.RemoveFolder(temp_);
  temp_.clear();
}

int OverlayHostFs::Start(const std::string& parent) {
  Guard guard(mutex_);
  std::string base = parent;
  if (base.empty()) {
    // TMPDIR, else the system's temporary folder.
    std::error_code ec;
    base = std::filesystem::temp_directory_path(ec).string();
    if (ec) return -ENOENT;
  }
  std::string templ = JoinHostPath(NormalizeHostPath(base), "ver4conv-dry-run-XXXXXX");
  if (::mkdtemp(templ.data()) == nullptr) return -errno;
  temp_ = templ;
  return 0;
}

bool OverlayHostFs::HoldsChanges() {
  Guard guard(mutex_);
  return !nodes_.empty();
}

// ---------------------------------------------------------------------------
// Where a path is in the view.

// The key of a path: its folder as the disk resolves it (so that a folder
// reached through a link has one key), then its own name as given.
std::string OverlayHostFs::Key(const std::string& path) {
  const std::string normal = NormalizeHostPath(path);
  if (normal == "/") return normal;
  return JoinHostPath(KeyOfFolder(HostParent(normal)), HostBaseName(normal));
}

std::string OverlayHostFs::KeyOfFolder(const std::string& folder) {
  if (folder == "/") return folder;
  if (auto it = folder_keys_.find(folder); it != folder_keys_.end()) return it->second;
  const std::string key = JoinHostPath(KeyOfFolder(HostParent(folder)), HostBaseName(folder));
  if (nodes_.contains(key) || HiddenAbove(key)) return key;
  std::string real;
  if (inner_.CanonicalPath(key, real) != 0) return key;
  folder_keys_.emplace(folder, real);
  return real;
}

// True when a folder above key was removed, replaced or made in the view:
// nothing of the disk below it shows.
bool OverlayHostFs::HiddenAbove(const std::string& key) const {
  for (std::string p = HostParent(key); p != "/"; p = HostParent(p)) {
    if (nodes_.contains(p)) return true;
  }
  return false;
}

OverlayHostFs::Seen OverlayHostFs::Look(const std::string& key, bool ask_disk) {
  Seen seen;
  if (auto it = nodes_.find(key); it != nodes_.end()) {
    seen.node = &it->second;
    seen.kind = it->second.type == Node::kFile     ? EntryKind::kFile
                : it->second.type == Node::kFolder ? EntryKind::kFolder
                                                   : EntryKind::kMissing;
    return seen;
  }
  // The temporary folder is no part of the view (TMPDIR may lie in a folder
  // that a batch walks).
  if (HiddenAbove(key) || key == temp_ || IsBelow(key, temp_)) return seen;
  seen.on_disk = true;
  if (ask_disk) seen.kind = inner_.Kind(key);
  return seen;
}

// Whether the disk's entry at key is a link (the view never changes the disk,
// so the answer is kept).
bool OverlayHostFs::LinkedOnDisk(const std::string& key) {
  if (auto it = linked_.find(key); it != linked_.end()) return it->second;
  const bool linked = inner_.IsLinked(key);
  linked_.emplace(key, linked);
  return linked;
}

// A symbolic link of the disk whose file the view has changed leads to the
// changed file.
std::string OverlayHostFs::Followed(const std::string& key) {
  if (nodes_.contains(key) || HiddenAbove(key) || !LinkedOnDisk(key)) return key;
  std::string real;
  if (inner_.CanonicalPath(key, real) == 0 && real != key && nodes_.contains(real)) return real;
  return key;
}

// Whether an entry may be made, removed or renamed in the folder: one the
// view made always; one of the disk as the disk would allow it.
bool OverlayHostFs::MayChangeIn(const std::string& folder_key) {
  const Seen seen = Look(folder_key, /*ask_disk=*/false);
  if (!seen.on_disk) return seen.kind == EntryKind::kFolder;
  const DiskFolder* folder = DiskFolderAt(folder_key);
  return folder != nullptr && folder->writable;
}

// What is kept of a folder of the disk that the view leaves as it is: the
// files are made, renamed and removed in it many times over.
const OverlayHostFs::DiskFolder* OverlayHostFs::DiskFolderAt(const std::string& key) {
  if (auto it = disk_folders_.find(key); it != disk_folders_.end()) return &it->second;
  DiskFolder folder;
  uint64_t ino = 0;
  if (inner_.Kind(key) != EntryKind::kFolder || inner_.Identity(key, folder.dev, ino) != 0) {
    return nullptr;
  }
  folder.writable = inner_.IsWritable(key);
  return &disk_folders_.emplace(key, folder).first->second;
}

// The kind of the folder that is to hold an entry.
EntryKind OverlayHostFs::FolderKind(const std::string& key) {
  const Seen seen = Look(key, /*ask_disk=*/false);
  if (!seen.on_disk) return seen.kind;
  return DiskFolderAt(key) != nullptr ? EntryKind::kFolder : inner_.Kind(key);
}

int OverlayHostFs::NewCopy(std::string& copy) {
  if (temp_.empty()) return -ENOENT;
  copy = JoinHostPath(temp_, std::to_string(copies_.size() + 1));
  copies_.push_back(copy);
  return 0;
}

// A private copy of the disk's file at key, with its bytes and permissions.
int OverlayHostFs::CopyUp(const std::string& key, std::string& copy) {
  if (const int err = NewCopy(copy); err != 0) return err;
  const int in = inner_.Open(key, O_RDONLY, 0);
  if (in < 0) return in;
  const int out = upper_.Open(copy, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (out < 0) {
    (void)inner_.Close(in);  // only read
    return out;
  }
  int err = 0;
  char buffer[65536];
  for (;;) {
    const int64_t n = inner_.Read(in, buffer, sizeof buffer);
    if (n < 0) err = static_cast<int>(n);
    if (n <= 0) break;
    for (int64_t done = 0; err == 0 && done < n;) {
      const int64_t w = upper_.Write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w <= 0) err = w < 0 ? static_cast<int>(w) : -EIO;
      done += w > 0 ? w : 0;
    }
    if (err != 0) break;
  }
  if (err == 0) (void)inner_.CopyMode(key, out);
  (void)inner_.Close(in);  // only read: closing it can lose nothing
  const int closed = upper_.Close(out);
  if (err == 0) err = closed;
  if (err != 0) (void)upper_.Remove(copy);
  return err;
}

void OverlayHostFs::EraseBelow(const std::string& key) {
  const std::string prefix = key == "/" ? key : key + "/";
  auto it = nodes_.lower_bound(prefix);
  while (it != nodes_.end() && it->first.starts_with(prefix)) it = nodes_.erase(it);
}

// key is gone from the view: hidden where the disk has something there.
void OverlayHostFs::MarkGone(const std::string& key) {
  EraseBelow(key);
  const bool on_disk =
      !HiddenAbove(key) && (inner_.Kind(key) != EntryKind::kMissing || LinkedOnDisk(key));
  if (on_disk) {
    nodes_[key] = Node{};
  } else {
    nodes_.erase(key);
  }
}

// The entries that the view itself holds directly in folder key.
bool OverlayHostFs::ChildrenOf(const std::string& key, std::vector<HostEntry>& out) {
  const std::string prefix = key == "/" ? key : key + "/";
  bool any = false;
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix);
       ++it) {
    const std::string name = it->first.substr(prefix.size());
    if (name.find('/') != std::string::npos || it->second.type == Node::kGone) continue;
    out.push_back({name, it->second.type == Node::kFile ? EntryKind::kFile : EntryKind::kFolder});
    any = true;
  }
  return any;
}

// The folder from of the disk, as the view shows it, made again at to in the
// view: its files copied up (or their private copies taken over).
int OverlayHostFs::CopyTreeUp(const std::string& from, const std::string& to) {
  std::vector<HostEntry> entries;
  if (const int err = List(from, entries); err != 0) return err;
  nodes_[to] = Node{Node::kFolder, nullptr, next_id_++};
  for (const HostEntry& entry : entries) {
    const std::string child_from = JoinHostPath(from, entry.name);
    const std::string child_to = JoinHostPath(to, entry.name);
    if (entry.kind == EntryKind::kFolder) {
      if (const int err = CopyTreeUp(child_from, child_to); err != 0) return err;
      continue;
    }
    auto it = nodes_.find(child_from);
    if (it != nodes_.end() && it->second.type == Node::kFile) {
      nodes_[child_to] = it->second;
      continue;
    }
    std::string copy;
    if (const int err = CopyUp(child_from, copy); err != 0) return err;
    nodes_[child_to] = FileNode(copy);
  }
  return 0;
}

// The device of the disk where key lies (that of its nearest folder on the
// disk), so that "the same file system" tests answer as on the disk.
uint64_t OverlayHostFs::DevOf(const std::string& key) {
  for (std::string p = HostParent(key);; p = HostParent(p)) {
    if (Look(p, /*ask_disk=*/false).on_disk) {
      if (const DiskFolder* folder = DiskFolderAt(p)) return folder->dev;
    }
    if (p == "/") return 0;
  }
}

int OverlayHostFs::OwnerOf(int fd, HostFs*& fs, bool& upper) {
  Guard guard(mutex_);
  auto it = descriptors_.find(fd);
  upper = it != descriptors_.end() && it->second;
  fs = upper ? &upper_ : &inner_;
  return it == descriptors_.end() ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Questions.

// The questions about an entry of the disk that the view leaves as it is are
// asked of the disk after the view's own state is let go, so that threads
// reading the disk do not wait for each other.

EntryKind OverlayHostFs::Kind(const std::string& path) {
  std::string key;
  {
    Guard guard(mutex_);
    key = Followed(Key(path));
    const Seen seen = Look(key, /*ask_disk=*/false);
    if (!seen.on_disk) return seen.kind;
  }
  return inner_.Kind(key);
}

int64_t OverlayHostFs::Size(const std::string& path) {
  std::string key;
  {
    Guard guard(mutex_);
    key = Followed(Key(path));
    const Seen seen = Look(key, /*ask_disk=*/false);
    if (!seen.on_disk) {
      if (seen.kind == EntryKind::kMissing) return -ENOENT;
      if (seen.node->type == Node::kFile) return upper_.Size(*seen.node->copy);
      return upper_.Size(temp_);
    }
  }
  return inner_.Size(key);
}

int OverlayHostFs::Identity(const std::string& path, uint64_t& dev, uint64_t& ino) {
  std::unique_lock lock(mutex_);
  const std::string key = Followed(Key(path));
  const Seen seen = Look(key, /*ask_disk=*/false);
  if (seen.on_disk) {
    lock.unlock();
    return inner_.Identity(key, dev, ino);
  }
  if (seen.kind == EntryKind::kMissing) return -ENOENT;
  if (seen.node->type == Node::kFolder) {
    dev = DevOf(key);
    ino = kFolderIdentityBit | seen.node->id;
    return 0;
  }
  uint64_t copy_dev = 0, copy_ino = 0;
  if (const int err = upper_.Identity(*seen.node->copy, copy_dev, copy_ino); err != 0) return err;
  dev = DevOf(key);
  ino = kCopyIdentityBit | copy_ino;
  return 0;
}

int OverlayHostFs::List(const std::string& folder, std::vector<HostEntry>& out) {
  std::unique_lock lock(mutex_);
  out.clear();
  const std::string key = KeyOfFolder(NormalizeHostPath(folder));
  const Seen seen = Look(key, /*ask_disk=*/false);
  if (!seen.on_disk) {
    if (seen.kind == EntryKind::kMissing) return -ENOENT;
    if (seen.kind == EntryKind::kFile) return -ENOTDIR;
    ChildrenOf(key, out);
    return 0;
  }
  // The disk's listing, then what the view changed in it. (Within a change of
  // the view, where the lock is held already, it stays held.)
  lock.unlock();
  const int listed = inner_.List(key, out);
  lock.lock();
  if (listed != 0) return listed;
  std::vector<HostEntry> merged;
  merged.reserve(out.size());
  for (HostEntry& entry : out) {
    const std::string child = JoinHostPath(key, entry.name);
    if (child == temp_) continue;
    auto it = nodes_.find(child);
    if (it != nodes_.end()) {
      if (it->second.type == Node::kGone) continue;
      entry.kind = it->second.type == Node::kFile ? EntryKind::kFile : EntryKind::kFolder;
    }
    merged.push_back(std::move(entry));
  }
  std::vector<HostEntry> made;
  ChildrenOf(key, made);
  for (HostEntry& entry : made) {
    bool listed = false;
    for (const HostEntry& known : merged) listed = listed || known.name == entry.name;
    if (!listed) merged.push_back(std::move(entry));
  }
  out = std::move(merged);
  return 0;
}

int OverlayHostFs::FreeSpace(const std::string& path, uint64_t& bytes) {
  Guard guard(mutex_);
  for (std::string p = Key(path);; p = HostParent(p)) {
    const Seen seen = Look(p);
    if (seen.on_disk && seen.kind != EntryKind::kMissing) return inner_.FreeSpace(p, bytes);
    if (p == "/") return -ENOENT;
  }
}

bool OverlayHostFs::IsWritable(const std::string& path) {
  std::unique_lock lock(mutex_);
  const std::string key = Followed(Key(path));
  const Seen seen = Look(key, /*ask_disk=*/false);
  if (seen.on_disk) {
    lock.unlock();
    return inner_.IsWritable(key);
  }
  if (seen.kind == EntryKind::kMissing) return false;
  return seen.node->type == Node::kFolder || upper_.IsWritable(*seen.node->copy);
}

int OverlayHostFs::CanonicalPath(const std::string& path, std::string& out) {
  Guard guard(mutex_);
  const std::string key = Key(path);
  const Seen seen = Look(Followed(key));
  if (seen.kind == EntryKind::kMissing) return -ENOENT;
  if (seen.on_disk) return inner_.CanonicalPath(key, out);
  out = Followed(key);
  return 0;
}

bool OverlayHostFs::IsLinked(const std::string& path) {
  Guard guard(mutex_);
  const std::string key = Key(path);
  const Seen seen = Look(key);
  if (seen.on_disk) return LinkedOnDisk(key);
  if (seen.node == nullptr || seen.node->type != Node::kFile) return false;
  return seen.node->copy.use_count() > 1;  // one for each name of the file
}

// An entry of the view is described by its private copy (a folder by the
// temporary folder), under the identity that Identity gives it.
int OverlayHostFs::Stat(const std::string& path, bool follow, HostStat& out) {
  std::unique_lock lock(mutex_);
  const std::string key = follow ? Followed(Key(path)) : Key(path);
  const Seen seen = Look(key, /*ask_disk=*/false);
  if (seen.on_disk) {
    lock.unlock();
    return inner_.Stat(key, follow, out);
  }
  if (seen.kind == EntryKind::kMissing) return -ENOENT;
  const bool folder = seen.node->type == Node::kFolder;
  if (const int err = upper_.Stat(folder ? temp_ : *seen.node->copy, true, out); err != 0) {
    return err;
  }
  out.dev = DevOf(key);
  out.ino = folder ? kFolderIdentityBit | seen.node->id : kCopyIdentityBit | out.ino;
  if (!folder) out.links = static_cast<uint64_t>(seen.node->copy.use_count());
  return 0;
}

int OverlayHostFs::StatOpen(int fd, HostStat& out) {
  HostFs* fs = nullptr;
  bool upper = false;
  (void)OwnerOf(fd, fs, upper);
  return fs->StatOpen(fd, out);
}

// The owner of a private copy is the one who runs the view: it is left as it is.
int OverlayHostFs::ChangeOwner(int fd, int64_t uid, int64_t gid) {
  (void)fd;
  (void)uid;
  (void)gid;
  return 0;
}

int OverlayHostFs::ChangeMode(int fd, uint32_t mode) {
  HostFs* fs = nullptr;
  bool upper = false;
  if (OwnerOf(fd, fs, upper) != 0 || !upper) return 0;  // never a file of the disk
  return upper_.ChangeMode(fd, mode);
}

// ---------------------------------------------------------------------------
// Descriptors.

int OverlayHostFs::Open(const std::string& path, int flags, int mode) {
  std::unique_lock lock(mutex_);
  if ((flags & O_NOFOLLOW) != 0) {
    // A symbolic link of the disk is refused as the system refuses it.
    const std::string own = Key(path);
    HostStat st;
    if (Look(own, /*ask_disk=*/false).on_disk && LinkedOnDisk(own) &&
        inner_.Stat(own, false, st) == 0 && st.link) {
      return -ELOOP;
    }
  }
  std::string key = Followed(Key(path));
  const bool writing = OpensForWriting(flags);
  if (!writing && (flags & O_CREAT) == 0 && Look(key, /*ask_disk=*/false).on_disk) {
    // A read of the disk's own file or folder.
    lock.unlock();
    const int fd = inner_.Open(key, flags, mode);
    lock.lock();
    if (fd >= 0) descriptors_[fd] = false;
    return fd;
  }
  Seen seen = Look(key);
  // A write through a symbolic link of the disk changes the file it points at.
  if (writing && seen.on_disk && seen.kind == EntryKind::kFile && LinkedOnDisk(key)) {
    std::string real;
    if (inner_.CanonicalPath(key, real) == 0 && real != key) {
      key = real;
      seen = Look(key);
    }
  }
  int fd = -1;
  bool copy = true;
  if (seen.kind == EntryKind::kFolder) {
    if (writing) return -EISDIR;
    // A folder is opened to be locked or synced: one of the view stands for
    // itself through the temporary folder.
    copy = false;
    fd = seen.on_disk ? inner_.Open(key, flags & ~O_CREAT, mode)
                      : upper_.Open(temp_, O_RDONLY | O_DIRECTORY, 0);
  } else if (seen.kind == EntryKind::kMissing) {
    if ((flags & O_CREAT) == 0) return -ENOENT;
    const EntryKind folder = FolderKind(HostParent(key));
    if (folder != EntryKind::kFolder) return folder == EntryKind::kMissing ? -ENOENT : -ENOTDIR;
    if (!MayChangeIn(HostParent(key))) return -EACCES;
    std::string made;
    if (const int err = NewCopy(made); err != 0) return err;
    fd = upper_.Open(made, flags, mode);
    if (fd < 0) return fd;
    EraseBelow(key);
    nodes_[key] = FileNode(made);
  } else {
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return -EEXIST;
    const int reopen = flags & ~(O_CREAT | O_EXCL);
    if (seen.node != nullptr) {
      fd = upper_.Open(*seen.node->copy, reopen, mode);
    } else if (!writing) {
      copy = false;
      fd = inner_.Open(key, reopen, mode);
    } else {
      // The first write: the file copied up (its bytes only when they are kept).
      if (!inner_.IsWritable(key)) return -EACCES;
      std::string made;
      int err = 0;
      if ((flags & O_TRUNC) != 0) {
        err = NewCopy(made);
        if (err == 0) {
          const int created = upper_.Open(made, O_WRONLY | O_CREAT | O_EXCL, 0600);
          err = created < 0 ? created : 0;
          if (created >= 0) {
            (void)inner_.CopyMode(key, created);
            err = upper_.Close(created);
          }
        }
      } else {
        err = CopyUp(key, made);
      }
      if (err != 0) return err;
      nodes_[key] = FileNode(made);
      fd = upper_.Open(made, reopen, mode);
    }
  }
  if (fd >= 0) descriptors_[fd] = copy;
  return fd;
}

int64_t OverlayHostFs::Read(int fd, void* buffer, std::size_t size) {
  HostFs* fs = nullptr;
  bool upper = false;
  OwnerOf(fd, fs, upper);
  return fs->Read(fd, buffer, size);
}

int64_t OverlayHostFs::PRead(int fd, void* buffer, std::size_t size, int64_t offset) {
  HostFs* fs = nullptr;
  bool upper = false;
  OwnerOf(fd, fs, upper);
  return fs->PRead(fd, buffer, size, offset);
}

int64_t OverlayHostFs::Write(int fd, const void* buffer, std::size_t size) {
  HostFs* fs = nullptr;
  bool upper = false;
  OwnerOf(fd, fs, upper);
  // A descriptor of the disk was opened for reading only: the write fails as
  // it would there, without reaching it.
  if (!upper) return -EBADF;
  return fs->Write(fd, buffer, size);
}

int OverlayHostFs::Sync(int fd) {
  HostFs* fs = nullptr;
  bool upper = false;
  if (OwnerOf(fd, fs, upper) != 0) return -EBADF;
  return 0;  // the private copies are thrown away: nothing to make durable
}

int OverlayHostFs::Close(int fd) {
  HostFs* fs = nullptr;
  bool upper = false;
  OwnerOf(fd, fs, upper);
  {
    Guard guard(mutex_);
    descriptors_.erase(fd);
  }
  return fs->Close(fd);
}

int64_t OverlayHostFs::FileSize(int fd) {
  HostFs* fs = nullptr;
  bool upper = false;
  OwnerOf(fd, fs, upper);
  return fs->FileSize(fd);
}

// Locks are taken on private copies only: a lock of a folder of the disk, or
// of one the view made, is held by nobody else.
int OverlayHostFs::Lock(int fd) {
  HostFs* fs = nullptr;
  bool upper = false;
  if (OwnerOf(fd, fs, upper) != 0) return -EBADF;
  return upper ? fs->Lock(fd) : 0;
}

int OverlayHostFs::TryLock(int fd) {
  HostFs* fs = nullptr;
  bool upper = false;
  if (OwnerOf(fd, fs, upper) != 0) return -EBADF;
  return upper ? fs->TryLock(fd) : 0;
}

int OverlayHostFs::CopyMode(const std::string& path, int fd) {
  HostFs* fs = nullptr;
  bool upper = false;
  if (OwnerOf(fd, fs, upper) != 0 || !upper) return 0;  // never a file of the disk
  Guard guard(mutex_);
  const std::string key = Followed(Key(path));
  const Seen seen = Look(key);
  if (seen.kind == EntryKind::kMissing) return -ENOENT;
  if (seen.on_disk) return inner_.CopyMode(key, fd);
  if (seen.node->type != Node::kFile) return 0;
  return upper_.CopyMode(*seen.node->copy, fd);
}

// ---------------------------------------------------------------------------
// Changes.

int OverlayHostFs::Rename(const std::string& from, const std::string& to) {
  Guard guard(mutex_);
  const std::string from_key = Key(from);
  const std::string to_key = Key(to);
  const Seen source = Look(from_key);
  if (source.kind == EntryKind::kMissing) return -ENOENT;
  if (from_key == to_key) return 0;
  if (IsBelow(to_key, from_key)) return -EINVAL;
  const EntryKind folder = FolderKind(HostParent(to_key));
  if (folder != EntryKind::kFolder) return folder == EntryKind::kMissing ? -ENOENT : -ENOTDIR;
  if (!MayChangeIn(HostParent(from_key)) || !MayChangeIn(HostParent(to_key))) return -EACCES;
  const Seen target = Look(to_key);
  const bool moves_folder = source.kind == EntryKind::kFolder;
  if (moves_folder) {
    if (target.kind == EntryKind::kFile) return -ENOTDIR;
    if (target.kind == EntryKind::kFolder) {
      std::vector<HostEntry> entries;
      if (List(to_key, entries) == 0 && !entries.empty()) return -ENOTEMPTY;
    }
  } else if (target.kind == EntryKind::kFolder) {
    return -EISDIR;
  }
  if (moves_folder || (source.on_disk && LinkedOnDisk(from_key))) folder_keys_.clear();
  if (moves_folder && source.on_disk) {
    EraseBelow(to_key);
    if (const int err = CopyTreeUp(from_key, to_key); err != 0) {
      nodes_.erase(to_key);
      EraseBelow(to_key);
      return err;
    }
  } else if (moves_folder) {
    // A folder of the view moves with everything the view holds in it.
    std::vector<std::pair<std::string, Node>> moved;
    const std::string prefix = from_key + "/";
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix);
         ++it) {
      moved.emplace_back(to_key + it->first.substr(from_key.size()), it->second);
    }
    const Node top = *source.node;
    EraseBelow(to_key);
    nodes_[to_key] = top;
    for (auto& [key, node] : moved) nodes_[key] = std::move(node);
  } else {
    Node moved;
    if (source.node != nullptr) {
      moved = *source.node;
    } else {
      std::string copy;
      if (const int err = CopyUp(from_key, copy); err != 0) return err;
      moved = FileNode(copy);
    }
    EraseBelow(to_key);
    nodes_[to_key] = moved;
  }
  MarkGone(from_key);
  return 0;
}

int OverlayHostFs::Remove(const std::string& path) {
  Guard guard(mutex_);
  const std::string key = Key(path);
  const Seen seen = Look(key);
  const bool link = seen.on_disk && LinkedOnDisk(key);
  if (seen.kind == EntryKind::kMissing && !link) return -ENOENT;
  if (seen.kind == EntryKind::kFolder && !link) return -EISDIR;
  if (!MayChangeIn(HostParent(key))) return -EACCES;
  if (link) folder_keys_.clear();  // a folder reached through it is gone
  MarkGone(key);
  return 0;
}

int OverlayHostFs::MakeFolder(const std::string& path) {
  Guard guard(mutex_);
  const std::string key = Key(path);
  if (Look(key).kind != EntryKind::kMissing) return -EEXIST;
  const EntryKind folder = FolderKind(HostParent(key));
  if (folder != EntryKind::kFolder) return folder == EntryKind::kMissing ? -ENOENT : -ENOTDIR;
  if (!MayChangeIn(HostParent(key))) return -EACCES;
  EraseBelow(key);
  nodes_[key] = Node{Node::kFolder, nullptr, next_id_++};
  return 0;
}

int OverlayHostFs::RemoveFolder(const std::string& path) {
  Guard guard(mutex_);
  const std::string key = Key(path);
  const Seen seen = Look(key);
  if (seen.kind == EntryKind::kMissing) return -ENOENT;
  if (seen.kind != EntryKind::kFolder || (seen.on_disk && LinkedOnDisk(key))) return -ENOTDIR;
  std::vector<HostEntry> entries;
  if (const int err = List(key, entries); err != 0) return err;
  if (!entries.empty()) return -ENOTEMPTY;
  if (!MayChangeIn(HostParent(key))) return -EACCES;
  folder_keys_.clear();
  MarkGone(key);
  return 0;
}

int OverlayHostFs::Link(const std::string& from, const std::string& to) {
  Guard guard(mutex_);
  std::string from_key = Followed(Key(from));
  std::string real;
  if (!nodes_.contains(from_key) && LinkedOnDisk(from_key) &&
      inner_.CanonicalPath(from_key, real) == 0) {
    from_key = real;  // the link is followed to its file
  }
  const std::string to_key = Key(to);
  const Seen source = Look(from_key);
  if (source.kind == EntryKind::kMissing) return -ENOENT;
  if (source.kind != EntryKind::kFile) return -EPERM;
  if (Look(to_key).kind != EntryKind::kMissing) return -EEXIST;
  const EntryKind folder = FolderKind(HostParent(to_key));
  if (folder != EntryKind::kFolder) return folder == EntryKind::kMissing ? -ENOENT : -ENOTDIR;
  if (!MayChangeIn(HostParent(to_key))) return -EACCES;
  Node file;
  if (source.node != nullptr) {
    file = *source.node;
  } else {
    // Both names of the disk's file now name one private copy.
    std::string copy;
    if (const int err = CopyUp(from_key, copy); err != 0) return err;
    file = FileNode(copy);
    nodes_[from_key] = file;
  }
  EraseBelow(to_key);
  nodes_[to_key] = file;
  return 0;
}

int OverlayHostFs::SyncFolder(const std::string& folder) {
  Guard guard(mutex_);
  const EntryKind kind = Look(KeyOfFolder(NormalizeHostPath(folder))).kind;
  if (kind == EntryKind::kMissing) return -ENOENT;
  return kind == EntryKind::kFolder ? 0 : -ENOTDIR;
}

int OverlayHostFs::SyncFileSystem(const std::string& path) {
  Guard guard(mutex_);
  return Look(Key(path)).kind == EntryKind::kMissing ? -ENOENT : 0;
}

}  // namespace ver4
