#pragma once
// A copy-on-write view of the host file system, for a run that must leave the
// disk exactly as it was (convert --dry-run, batch --dry-run): every read sees
// the disk below, every change goes to a private temporary folder instead.
//
// A file is copied up at its first write (or its first rename or second
// name); a created file or folder lives only in the temporary folder; a
// removed entry is hidden by a mark of its own. Kinds, sizes, identities and
// listings answer from the changes first and from the disk below for the
// rest, so that the run cannot tell the view from the disk: a folder listing
// is the disk's with the removed names left out and the created ones added.
// Renaming a folder of the disk copies it up whole (borehole folders are
// small). Locks are taken on the private copies only, so that a dry run never
// makes another process wait; the free space is that of the disk below, where
// the real run would write. The temporary folder and everything in it goes
// when the view is destroyed.
//
// Every call may come from several threads at once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/forwarding_host_fs.h"

namespace ver4 {

class OverlayHostFs final : public ForwardingHostFs {
 public:
  // lower: the disk that is read and never changed; upper: where the private
  // copies are written (the real disk, unless a test gives another).
  explicit OverlayHostFs(HostFs& lower = RealHostFs(), HostFs& upper = RealHostFs());
  ~OverlayHostFs() override;
  OverlayHostFs(const OverlayHostFs&) = delete;
  OverlayHostFs& operator=(const OverlayHostFs&) = delete;

  // Makes the temporary folder below parent (a host folder; when empty,
  // TMPDIR, else the system's temporary folder). 0, or -errno when it cannot be made.
  int Start(const std::string& parent = "");
  // The temporary folder (empty before Start).
  const std::string& TempFolder() const { return temp_; }
  // Whether anything was changed through the view so far (a file written,
  // created or removed, a folder made): false while the view shows the disk
  // exactly as it is.
  bool HoldsChanges();
  // Removes the temporary folder and everything in it now, for a program
  // that ends at once (stopped by a signal): may be called from any thread
  // while others work through the view, and keeps every later call of the
  // view waiting, so that nothing new is written there before the end.
  void RemoveTempFolderAndHold();

  EntryKind Kind(const std::string& path) override;
  [[nodiscard]] int64_t Size(const std::string& path) override;
  [[nodiscard]] int Identity(const std::string& path, uint64_t& dev, uint64_t& ino) override;
  [[nodiscard]] int List(const std::string& folder, std::vector<HostEntry>& out) override;

  [[nodiscard]] int Open(const std::string& path, int flags, int mode) override;
  [[nodiscard]] int64_t Read(int fd, void* buffer, std::size_t size) override;
  [[nodiscard]] int64_t PRead(int fd, void* buffer, std::size_t size, int64_t offset) override;
  [[nodiscard]] int64_t Write(int fd, const void* buffer, std::size_t size) override;
  [[nodiscard]] int Sync(int fd) override;
  [[nodiscard]] int Close(int fd) override;
  [[nodiscard]] int64_t FileSize(int fd) override;

  [[nodiscard]] int Rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] int Remove(const std::string& path) override;
  [[nodiscard]] int MakeFolder(const std::string& path) override;
  [[nodiscard]] int RemoveFolder(const std::string& path) override;
  [[nodiscard]] int Link(const std::string& from, const std::string& to) override;
  [[nodiscard]] int SyncFolder(const std::string& folder) override;
  [[nodiscard]] int SyncFileSystem(const std::string& path) override;
  [[nodiscard]] int Lock(int fd) override;
  [[nodiscard]] int TryLock(int fd) override;
  [[nodiscard]] int FreeSpace(const std::string& path, uint64_t& bytes) override;
  bool IsWritable(const std::string& path) override;
  [[nodiscard]] int CanonicalPath(const std::string& path, std::string& out) override;
  [[nodiscard]] int CopyMode(const std::string& path, int fd) override;
  bool IsLinked(const std::string& path) override;
  [[nodiscard]] int Stat(const std::string& path, bool follow, HostStat& out) override;
  [[nodiscard]] int StatOpen(int fd, HostStat& out) override;
  [[nodiscard]] int ChangeOwner(int fd, int64_t uid, int64_t gid) override;
  [[nodiscard]] int ChangeMode(int fd, uint32_t mode) override;

 private:
  // What the view holds at a path in place of the disk.
  struct Node {
    enum Type { kGone, kFile, kFolder } type = kGone;
    // kFile: the private copy, shared by every name of the file.
    std::shared_ptr<const std::string> copy;
    uint64_t id = 0;  // kFolder: its identity
  };
  static Node FileNode(const std::string& copy) {
    return Node{Node::kFile, std::make_shared<const std::string>(copy), 0};
  }
  // What stands at a path in the view.
  struct Seen {
    EntryKind kind = EntryKind::kMissing;
    const Node* node = nullptr;  // what the view holds there, if anything
    bool on_disk = false;        // the disk's entry (or its absence), unchanged
  };

  std::string Key(const std::string& path);
  std::string KeyOfFolder(const std::string& folder);
  bool HiddenAbove(const std::string& key) const;
  // What stands at key; with ask_disk false, the disk's own entry is left
  // unexamined (on_disk set, kind unknown).
  Seen Look(const std::string& key, bool ask_disk = true);
  bool LinkedOnDisk(const std::string& key);
  std::string Followed(const std::string& key);
  struct DiskFolder {
    uint64_t dev = 0;
    bool writable = false;
  };
  bool MayChangeIn(const std::string& folder_key);
  const DiskFolder* DiskFolderAt(const std::string& key);
  EntryKind FolderKind(const std::string& key);
  int NewCopy(std::string& copy);
  int CopyUp(const std::string& key, std::string& copy);
  void MarkGone(const std::string& key);
  void EraseBelow(const std::string& key);
  bool ChildrenOf(const std::string& key, std::vector<HostEntry>& out);
  int CopyTreeUp(const std::string& from, const std::string& to);
  uint64_t DevOf(const std::string& key);
  int OwnerOf(int fd, HostFs*& fs, bool& upper);

  HostFs& upper_;
  std::recursive_mutex mutex_;
  std::string temp_;
  std::map<std::string, Node> nodes_;
  std::unordered_map<std::string, std::string> folder_keys_;  // canonical folders of the disk
  std::unordered_map<std::string, bool> linked_;              // links of the disk
  std::unordered_map<std::string, DiskFolder> disk_folders_;
  std::unordered_map<int, bool> descriptors_;  // open descriptors: true for private copies
  std::vector<std::string> copies_;
  uint64_t next_id_ = 1;
};

}  // namespace ver4
