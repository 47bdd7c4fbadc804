#pragma once
// The folder listings of a run, as the file services keep them (see
// RunListings in paths.h): each host folder listed once, its names indexed by
// their folded form, and kept true by the run's own creates, removes and
// renames. For the files of the file services (and tests of them) only.

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/host_fs.h"
#include "platform/host_names.h"
#include "platform/host_path.h"

namespace ver4 {

// True for the system's answers that nothing is there: no such entry, a level
// of the path that is no folder, or a name longer than any entry can have.
inline bool NothingThere(int err) {
  return err == -ENOENT || err == -ENOTDIR || err == -ENAMETOOLONG;
}

class FolderListings {
 public:
  // What one listing of a folder says, by host name.
  struct Folder {
    bool listed = false;  // false: the folder cannot be listed; names are examined one by one
    std::unordered_map<std::string, EntryKind> kinds;
    // The key of each name (HostNameKey: its text with ASCII letters folded)
    // to the host names that have it, in listing order (entries made later at
    // the end).
    std::unordered_map<std::string, std::vector<std::string>> folded;
  };

  // The listing of host folder `folder`, made at its first use; nullptr when
  // there is no such folder, or when it cannot be examined (err then holds the
  // system's reason, and the next use tries again). A folder that may be
  // searched but not listed is kept unlisted: its names are examined one by
  // one. One folder reached by two host paths (a link, two drives mapped onto
  // one place) has one listing.
  const Folder* Of(HostFs& fs, const std::string& folder, int& err) {
    err = 0;
    if (auto it = by_path_.find(folder); it != by_path_.end()) return it->second.get();
    uint64_t dev = 0, ino = 0;
    if (const int found = fs.Identity(folder, dev, ino); found != 0) {
      if (!NothingThere(found)) err = found;
      return nullptr;
    }
    const std::pair<uint64_t, uint64_t> identity{dev, ino};
    auto known = by_identity_.find(identity);
    if (known == by_identity_.end()) {
      std::vector<HostEntry> entries;
      auto made = std::make_shared<Folder>();
      const int listed = fs.List(folder, entries);
      if (listed == 0) {
        Fill(*made, entries);
      } else if (listed != -EACCES && listed != -EPERM) {
        if (!NothingThere(listed)) err = listed;
        return nullptr;
      }
      known = by_identity_.emplace(identity, std::move(made)).first;
    }
    by_path_[folder] = known->second;
    return known->second.get();
  }

  // True when host folder `folder` is one of the listed (so existing) folders.
  bool Known(const std::string& folder) const { return by_path_.contains(folder); }

  // A fresh listing of a folder, made by the caller.
  void Refresh(HostFs& fs, const std::string& folder, const std::vector<HostEntry>& entries) {
    Forget(folder);
    uint64_t dev = 0, ino = 0;
    if (fs.Identity(folder, dev, ino) != 0) return;
    auto shared = std::make_shared<Folder>();
    Fill(*shared, entries);
    by_identity_[{dev, ino}] = shared;
    by_path_[folder] = std::move(shared);
  }

  // The entry at host path `path` is now of kind `kind` (kMissing: gone).
  void Note(const std::string& path, EntryKind kind) {
    auto it = by_path_.find(HostParent(path));
    if (it == by_path_.end() || !it->second->listed) return;
    Folder& folder = *it->second;
    const std::string name = HostBaseName(path);
    std::vector<std::string>& same = folder.folded[HostNameKey(name)];
    auto known = folder.kinds.find(name);
    if (kind == EntryKind::kMissing) {
      if (known != folder.kinds.end()) folder.kinds.erase(known);
      std::erase(same, name);
    } else if (known == folder.kinds.end()) {
      folder.kinds.emplace(name, kind);
      same.push_back(name);
    } else {
      known->second = kind;
    }
  }

  // The entries of host folder `folder` are no longer known: its next use
  // lists it again.
  void Forget(const std::string& folder) {
    auto it = by_path_.find(folder);
    if (it == by_path_.end()) return;
    const std::shared_ptr<Folder> gone = it->second;
    std::erase_if(by_path_, [&](const auto& entry) { return entry.second == gone; });
    std::erase_if(by_identity_, [&](const auto& entry) { return entry.second == gone; });
  }

  // Nothing is known any more (a folder has moved, and with it the host paths
  // of everything below it).
  void Clear() {
    by_path_.clear();
    by_identity_.clear();
  }

 private:
  static void Fill(Folder& folder, const std::vector<HostEntry>& entries) {
    folder.listed = true;
    folder.kinds.reserve(entries.size());
    for (const HostEntry& entry : entries) {
      if (!folder.kinds.emplace(entry.name, entry.kind).second) continue;
      folder.folded[HostNameKey(entry.name)].push_back(entry.name);
    }
  }

  std::unordered_map<std::string, std::shared_ptr<Folder>> by_path_;
  std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<Folder>> by_identity_;
};

}  // namespace ver4
