#pragma once
// A HostFs for tests that stands for a disk whose power goes: every call
// reaches the real file system, and beside it the double keeps what a power
// loss would leave of the tree below one host folder (a test's workspace).
// After the cut, LoseUnsynced rewrites that tree to it.
//
// What is modelled is what POSIX promises, and no more (as LevelDB's
// fault-injection environment does):
// - the bytes of a file (and its permission bits) are durable as of the last
//   fsync of the file (Sync of a descriptor of it); a file never synced is
//   empty after the loss;
// - the entries of a folder (names and the files or folders they name) are
//   durable as of the last fsync of the folder (SyncFolder, or Sync of a
//   descriptor of the folder): a file created, a rename, a link or a removal
//   in it is undone unless the folder was synced after it. A rename between
//   two folders is a removal from the one and an entry in the other, each
//   durable with the sync of its folder;
// - SyncFileSystem (syncfs) makes everything below the workspace durable.
// Everything in the tree when the double is made (or after LoseUnsynced)
// counts as durable. The file systems in use are stronger (ext4 commits its
// journal in order, so an fsync there takes earlier changes of other files
// and folders with it): a run that is right here is right there, not always
// the other way round. A folder that a loss leaves named in two folders (moved
// from one to the other, both synced, the first before the move) shows up
// only where the walk from the top finds it first; no run moves a folder
// between folders.
//
// The real syncs are not made: the model says what they would keep, and a
// sweep of hundreds of cut runs stays fast.
//
// Cutting the power at the nth change of the disk (IsMutating: an open that may
// write, a write, a sync, a rename, a removal, a new folder or link, a change of
// permissions or owner) fails that call and every later call of any kind with
// EIO, as a process stopped there: nothing more reaches the disk.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/faulty_host_fs.h"
#include "support/forwarding_host_fs.h"

namespace ver4::testing {

class PowerLossFs : public ForwardingHostFs {
 public:
  // root: the host folder whose tree is modelled; all of it durable now.
  explicit PowerLossFs(std::string root, HostFs& inner = RealHostFs())
      : ForwardingHostFs(inner), root_(std::move(root)), graveyard_(root_ + ".power-loss") {
    Rescan();
  }
  ~PowerLossFs() override {
    std::error_code ec;
    std::filesystem::remove_all(graveyard_, ec);
  }
  PowerLossFs(const PowerLossFs&) = delete;
  PowerLossFs& operator=(const PowerLossFs&) = delete;

  // The power goes at the nth change of the disk from now on (1 for the next
  // one); 0: never.
  void CutAt(uint64_t n) {
    cut_at_ = n == 0 ? 0 : changes_ + n;
    cut_ = false;
  }
  // Whether the power has gone.
  bool Cut() const { return cut_; }
  // Changes of the disk asked for so far, the one cut included.
  uint64_t Changes() const { return changes_; }

  // Rewrites the tree below root to what a loss of power leaves of it now: the
  // folders with the entries of their last sync, the files with the bytes of
  // theirs. Then the power is back: everything counts as durable, no cut set.
  void LoseUnsynced() {
    // The tree to lay out, walked from the top before anything is moved.
    std::vector<Placed> placed;
    std::set<int> folders_placed;
    Walk(root_node_, root_, placed, folders_placed);
    // Folders keep their identity (device and inode), as a loss of power
    // leaves it: marks and journals name folders by it. So everything below
    // the top is first moved aside, each durable folder still on the disk
    // renamed into its place, and only the files written anew.
    const std::string hold = root_ + "/.power-loss-hold";
    ::mkdir(hold.c_str(), 0700);
    int held = 0;
    const auto move_aside = [&](const std::string& path) {
      (void)!::rename(path.c_str(), (hold + "/" + std::to_string(held++)).c_str());
    };
    for (const std::string& name : Names(root_)) {
      if (root_ + "/" + name != hold) move_aside(root_ + "/" + name);
    }
    std::map<int, std::string> written;  // node -> the first path given its bytes
    for (const Placed& p : placed) {
      const Node& node = nodes_[static_cast<std::size_t>(p.node)];
      if (node.kind != NodeKind::kFolder) continue;
      struct stat st;
      if (::lstat(p.path.c_str(), &st) == 0) move_aside(p.path);
      std::string now = LivePath(p.node, hold);
      if (now.empty()) now = LivePath(p.node, graveyard_);
      if (now.empty() || ::rename(now.c_str(), p.path.c_str()) != 0) {
        ::mkdir(p.path.c_str(), 0700);
      }
      // What it holds now that it did not hold durably goes aside; its files
      // are all written anew below.
      for (const std::string& name : Names(p.path)) {
        const std::string at = p.path + "/" + name;
        struct stat child;
        if (::lstat(at.c_str(), &child) != 0) continue;
        const auto durable = node.entries.find(name);
        if (!S_ISDIR(child.st_mode) || durable == node.entries.end() ||
            nodes_[static_cast<std::size_t>(durable->second)].kind != NodeKind::kFolder) {
          move_aside(at);
        }
      }
    }
    for (const Placed& p : placed) {
      const Node& node = nodes_[static_cast<std::size_t>(p.node)];
      if (node.kind == NodeKind::kFolder) continue;
      if (node.kind == NodeKind::kLink) {
        (void)!::symlink(node.bytes.c_str(), p.path.c_str());
      } else if (auto first = written.find(p.node); first != written.end()) {
        (void)!::link(first->second.c_str(), p.path.c_str());
      } else {
        const int fd = ::open(p.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
          (void)!::write(fd, node.bytes.data(), node.bytes.size());
          ::close(fd);
        }
        written[p.node] = p.path;
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(hold, ec);
    // Permissions last, so that a folder without write bits is filled first.
    for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
      const Node& node = nodes_[static_cast<std::size_t>(p->node)];
      if (node.kind != NodeKind::kLink) ::chmod(p->path.c_str(), node.mode);
    }
    Rescan();
  }

  // Every call fails once the power is gone; the changes are counted, and the
  // ones that make something durable are noted in the model.
  EntryKind Kind(const std::string& path) override {
    return Dead() ? EntryKind::kOther : inner_.Kind(path);
  }
  bool IsWritable(const std::string& path) override { return !Dead() && inner_.IsWritable(path); }
  bool IsLinked(const std::string& path) override { return !Dead() && inner_.IsLinked(path); }
  [[nodiscard]] int64_t Size(const std::string& path) override {
    return Dead() ? -EIO : inner_.Size(path);
  }
  [[nodiscard]] int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) override {
    return Dead() ? -EIO : inner_.Identity(path, dev, ino);
  }
  [[nodiscard]] int List(const std::string& folder, std::vector<HostEntry>& out) override {
    return Dead() ? -EIO : inner_.List(folder, out);
  }
  [[nodiscard]] int Open(const std::string& path, int flags, int mode) override {
    if (IsMutating(FsOp::kOpen, flags) ? Change() : Dead()) return -EIO;
    return inner_.Open(path, flags, mode);
  }
  [[nodiscard]] int64_t Read(int fd, void* buffer, std::size_t size) override {
    return Dead() ? -EIO : inner_.Read(fd, buffer, size);
  }
  [[nodiscard]] int64_t PRead(int fd, void* buffer, std::size_t size, int64_t offset) override {
    return Dead() ? -EIO : inner_.PRead(fd, buffer, size, offset);
  }
  [[nodiscard]] int64_t Write(int fd, const void* buffer, std::size_t size) override {
    return Change() ? -EIO : inner_.Write(fd, buffer, size);
  }
  [[nodiscard]] int Sync(int fd) override {
    if (Change()) return -EIO;
    struct stat st;
    if (::fstat(fd, &st) != 0) return -errno;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (S_ISDIR(st.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(proc.c_str(), target, sizeof target - 1);
      if (n > 0) SyncEntries(std::string(target, static_cast<std::size_t>(n)));
    } else {
      SyncBytes(proc, st);
    }
    return 0;
  }
  [[nodiscard]] int Close(int fd) override {
    // The descriptor is closed all the same, so that none is left open.
    const int closed = inner_.Close(fd);
    return Dead() ? -EIO : closed;
  }
  [[nodiscard]] int64_t FileSize(int fd) override { return Dead() ? -EIO : inner_.FileSize(fd); }
  [[nodiscard]] int Rename(const std::string& from, const std::string& to) override {
    if (Change()) return -EIO;
    const Gone gone = GoneWith(to, &from);
    const int err = inner_.Rename(from, to);
    if (err == 0) Forget(gone);
    return err;
  }
  [[nodiscard]] int Remove(const std::string& path) override {
    if (Change()) return -EIO;
    const Gone gone = GoneWith(path);
    const int err = inner_.Remove(path);
    if (err == 0) Forget(gone);
    return err;
  }
  [[nodiscard]] int MakeFolder(const std::string& path) override {
    return Change() ? -EIO : inner_.MakeFolder(path);
  }
  [[nodiscard]] int RemoveFolder(const std::string& path) override {
    if (Change()) return -EIO;
    if (!Below(path)) return inner_.RemoveFolder(path);
    // An empty folder is moved out of sight rather than removed, so that a
    // loss of power can bring it back as the folder it was (its identity).
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return -errno;
    if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
    if (!Names(path).empty()) return -ENOTEMPTY;
    ::mkdir(graveyard_.c_str(), 0700);
    const std::string to = graveyard_ + "/" + std::to_string(buried_++);
    if (::rename(path.c_str(), to.c_str()) != 0) return -errno;
    return 0;
  }
  [[nodiscard]] int Link(const std::string& from, const std::string& to) override {
    return Change() ? -EIO : inner_.Link(from, to);
  }
  [[nodiscard]] int SyncFolder(const std::string& folder) override {
    if (Change()) return -EIO;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return -errno;
    if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
    SyncEntries(folder);
    return 0;
  }
  [[nodiscard]] int SyncFileSystem(const std::string& path) override {
    if (Change()) return -EIO;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -errno;
    SyncTree(root_);
    return 0;
  }
  [[nodiscard]] int Lock(int fd) override { return Dead() ? -EIO : inner_.Lock(fd); }
  [[nodiscard]] int TryLock(int fd) override { return Dead() ? -EIO : inner_.TryLock(fd); }
  [[nodiscard]] int FreeSpace(const std::string& path, uint64_t& bytes) override {
    return Dead() ? -EIO : inner_.FreeSpace(path, bytes);
  }
  [[nodiscard]] int CanonicalPath(const std::string& path, std::string& out) override {
    return Dead() ? -EIO : inner_.CanonicalPath(path, out);
  }
  [[nodiscard]] int CopyMode(const std::string& path, int fd) override {
    return Change() ? -EIO : inner_.CopyMode(path, fd);
  }
  [[nodiscard]] int Stat(const std::string& path, bool follow, HostStat& out) override {
    return Dead() ? -EIO : inner_.Stat(path, follow, out);
  }
  [[nodiscard]] int StatOpen(int fd, HostStat& out) override {
    return Dead() ? -EIO : inner_.StatOpen(fd, out);
  }
  [[nodiscard]] int ChangeOwner(int fd, int64_t uid, int64_t gid) override {
    return Change() ? -EIO : inner_.ChangeOwner(fd, uid, gid);
  }
  [[nodiscard]] int ChangeMode(int fd, uint32_t mode) override {
    return Change() ? -EIO : inner_.ChangeMode(fd, mode);
  }

 private:
  enum class NodeKind { kFile, kFolder, kLink };
  // One file, folder or symbolic link of the disk (an inode), as a loss of
  // power would leave it.
  struct Node {
    NodeKind kind = NodeKind::kFile;
    uint32_t mode = 0600;
    std::string bytes;                   // a file's durable bytes; a link's target
    std::map<std::string, int> entries;  // a folder's durable entries
  };
  struct Placed {
    std::string path;
    int node = 0;
  };
  // The node that a removal or a rename over it takes away, when it was the
  // last name of the file (-1: none).
  struct Gone {
    int node = -1;
    std::pair<uint64_t, uint64_t> key;
  };

  bool Dead() const { return cut_; }
  // A change of the disk asked for: true when the power is gone (now or before).
  bool Change() {
    if (cut_) return true;
    ++changes_;
    if (cut_at_ != 0 && changes_ >= cut_at_) cut_ = true;
    return cut_;
  }

  bool Below(const std::string& path) const {
    return path == root_ || path.starts_with(root_ + "/");
  }

  // The node of an entry of the disk: the one it has been, or a new one that
  // holds nothing durable yet (a link's target is part of it from the start).
  int NodeOf(const std::string& path, const struct stat& st) {
    const std::pair<uint64_t, uint64_t> key{st.st_dev, st.st_ino};
    if (auto it = live_.find(key); it != live_.end()) return it->second;
    Node node;
    node.kind = S_ISDIR(st.st_mode)   ? NodeKind::kFolder
                : S_ISLNK(st.st_mode) ? NodeKind::kLink
                                      : NodeKind::kFile;
    node.mode = st.st_mode & 07777;
    if (node.kind == NodeKind::kLink) {
      char target[4096];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n > 0) node.bytes.assign(target, static_cast<std::size_t>(n));
    }
    nodes_.push_back(std::move(node));
    live_[key] = static_cast<int>(nodes_.size() - 1);
    return static_cast<int>(nodes_.size() - 1);
  }

  // The bytes and permission bits of the file at path (st) made durable; path
  // may be a descriptor's name in /proc.
  void SyncBytes(const std::string& path, const struct stat& st) {
    Node& node = nodes_[static_cast<std::size_t>(NodeOf(path, st))];
    node.mode = st.st_mode & 07777;
    node.bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      node.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }

  // The entries of the folder at path made durable, as they are now.
  void SyncEntries(const std::string& folder) {
    if (!Below(folder)) return;
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return;
    const int id = NodeOf(folder, st);
    std::map<std::string, int> entries;
    for (const std::string& name : Names(folder)) {
      const std::string path = folder + "/" + name;
      struct stat child;
      if (::lstat(path.c_str(), &child) == 0) entries[name] = NodeOf(path, child);
    }
    nodes_[id].entries = std::move(entries);
    nodes_[id].mode = st.st_mode & 07777;
  }

  // Everything below folder made durable (syncfs).
  void SyncTree(const std::string& folder) {
    SyncEntries(folder);
    for (const std::string& name : Names(folder)) {
      const std::string path = folder + "/" + name;
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        SyncTree(path);
      } else if (S_ISREG(st.st_mode)) {
        SyncBytes(path, st);
      } else {
        (void)NodeOf(path, st);
      }
    }
  }

  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  // What removing path (or renaming from over it) takes away: its file when
  // path is its last name, or its folder.
  Gone GoneWith(const std::string& path, const std::string* from = nullptr) {
    Gone gone;
    struct stat st;
    if (!Below(path) || ::lstat(path.c_str(), &st) != 0) return gone;
    if (from != nullptr) {
      struct stat source;
      if (::lstat(from->c_str(), &source) == 0 && source.st_dev == st.st_dev &&
          source.st_ino == st.st_ino) {
        return gone;  // two names of one file: the rename does nothing
      }
    }
    if (!S_ISDIR(st.st_mode) && st.st_nlink > 1) return gone;
    gone.key = {st.st_dev, st.st_ino};
    if (auto it = live_.find(gone.key); it != live_.end()) gone.node = it->second;
    return gone;
  }
  // A file or folder gone from the disk: its node stays, as durable entries
  // may still name it, and a new file given the same inode gets a node of its own.
  void Forget(const Gone& gone) {
    if (gone.node >= 0) live_.erase(gone.key);
  }

  // The tree a loss of power leaves below node (at path), from the top.
  void Walk(int id, const std::string& path, std::vector<Placed>& placed,
            std::set<int>& folders_placed) {
    for (const auto& [name, child] : nodes_[id].entries) {
      const std::string at = path + "/" + name;
      if (nodes_[child].kind == NodeKind::kFolder) {
        if (!folders_placed.insert(child).second) continue;
        placed.push_back({at, child});
        Walk(child, at, placed, folders_placed);
      } else {
        placed.push_back({at, child});
      }
    }
  }

  // Where the folder of node is now below folder (searched), or "".
  std::string LivePath(int node, const std::string& folder) {
    for (const std::string& name : Names(folder)) {
      const std::string path = folder + "/" + name;
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      const auto it = live_.find({st.st_dev, st.st_ino});
      if (it != live_.end() && it->second == node) return path;
      if (std::string found = LivePath(node, path); !found.empty()) return found;
    }
    return {};
  }

  // Everything there now counts as durable.
  void Rescan() {
    std::error_code ec;
    std::filesystem::remove_all(graveyard_, ec);
    nodes_.clear();
    live_.clear();
    struct stat st;
    if (::lstat(root_.c_str(), &st) != 0) return;
    root_node_ = NodeOf(root_, st);
    SyncTree(root_);
    cut_at_ = 0;
    cut_ = false;
  }

  std::string root_;
  // Beside root, out of the sight of the code under test: the folders it
  // removed, kept for a loss of power to bring back.
  std::string graveyard_;
  uint64_t buried_ = 0;
  std::vector<Node> nodes_;
  std::map<std::pair<uint64_t, uint64_t>, int> live_;  // (device, inode) -> node
  int root_node_ = 0;
  uint64_t changes_ = 0;
  uint64_t cut_at_ = 0;
  bool cut_ = false;
};

}  // namespace ver4::testing
