#include "run/batch_folders.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host_path.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

// True when host path a is b or lies inside it (both canonical).
bool Within(const std::string& a, const std::string& b) {
  if (a == b || b == "/") return true;
  return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/';
}

// The canonical host path of a drive-letter folder whose last levels may not
// exist yet: the deepest existing level resolved, the rest as written.
std::optional<std::string> CanonicalOf(FileServices& files, const std::string& folder) {
  const ResolvedPath r = ResolvePath(files, folder);
  if (r.problem != PathProblem::kNone) return std::nullopt;
  std::string host = r.host, rest;
  for (;;) {
    std::string real;
    if (files.Fs->CanonicalPath(host, real) == 0) {
      return rest.empty() ? real : JoinHostPath(real, rest);
    }
    if (host.empty() || host == "/") return std::nullopt;
    rest = rest.empty() ? HostBaseName(host) : HostBaseName(host) + "/" + rest;
    host = HostParent(host);
  }
}

struct Walk {
  FileServices& files;
  const std::string& destination_root;
  std::vector<BatchFolder>& folders;
  std::vector<BatchSkip>& skipped;
  std::vector<ArchiveEntry>* entries;            // a whole copy: every other entry
  std::string source_canonical;                  // the source root, every link resolved
  std::string destination_canonical;             // the destination root, the same
  uint64_t device = 0;                           // the file system of the source root
  std::set<std::pair<uint64_t, uint64_t>> seen;  // (device, inode) of folders walked
};

// The identity of a folder on the host; false when it cannot be taken.
bool IdentityOf(FileServices& files, const std::string& folder, std::pair<uint64_t, uint64_t>& id) {
  const ResolvedPath r = ResolvePath(files, folder);
  if (r.problem != PathProblem::kNone) return false;
  return files.Fs->Identity(r.host, id.first, id.second) == 0;
}

// Whether folder holds a non-empty N1A.txt; fails when that cannot be told.
Status HoldsData(FileServices& files, const std::string& folder, bool& holds) {
  int64_t length = -1;
  Status measured = MeasureFile(files, folder + "\\N1A.txt", length);
  holds = length > 0;
  return measured;
}

// Why sub-folder `host` of a folder of the walk is not walked, or nullopt
// when it is. A symbolic link is never followed: one that leads out of the
// source root or into the destination root would convert folders that are
// not the archive's (or converted ones again), and one that leads to a folder
// inside the root would convert that folder twice, the second time under
// another name (the walk reaches it under its own). A folder on another file
// system (a mount point: /proc, /sys, /dev, a share mounted inside the
// archive) is not entered, so that the walk keeps to the file system of the
// root.
std::optional<std::u8string_view> WhyNotWalked(Walk& walk, const std::string& host) {
  HostStat st;
  if (walk.files.Fs->Stat(host, false, st) != 0) return std::nullopt;  // the listing tells
  if (st.link) {
    std::string target;
    if (walk.files.Fs->CanonicalPath(host, target) != 0) return texts::kBatchLinkOutside;
    if (!walk.destination_canonical.empty() && Within(target, walk.destination_canonical)) {
      return texts::kBatchLinkIntoDestination;
    }
    if (Within(target, walk.source_canonical)) return texts::kBatchLinkInside;
    return texts::kBatchLinkOutside;
  }
  if (st.dev != walk.device) return texts::kBatchOtherFileSystem;
  return std::nullopt;
}

// Lists the files of folder (host path host), the folder entry at index
// holder, into the walk's entries in byte order of their names: a plain file
// to be copied, anything else a skip with its reason. A symbolic link is never
// followed (what it points at may lie outside the archive), and a name that
// begins with a dot is the system's own (staging folders, journals) and is
// not carried over.
Status ListFiles(Walk& walk, const std::string& folder, const std::string& host,
                 const std::string& relative, std::size_t holder) {
  std::vector<FolderEntry> all;
  if (Status listed = ListFolder(walk.files, folder, all); !listed) return listed;
  std::sort(all.begin(), all.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (FolderEntry& file : all) {
    if (file.kind == EntryKind::kFolder) continue;  // the sub-folders are walked
    ArchiveEntry e;
    e.kind = ArchiveEntry::Kind::kFile;
    e.source = folder + "\\" + file.name;
    e.relative = relative.empty() ? file.name : relative + "\\" + file.name;
    e.holder = holder;
    HostStat st;
    const int looked =
        host.empty() ? -1 : walk.files.Fs->Stat(JoinHostPath(host, file.host_name), false, st);
    if (looked == 0 && st.link) {
      e.kind = ArchiveEntry::Kind::kSkipped;
      e.reason = Cp932Text(texts::kArchiveLinkSkipped) + e.source;
    } else if (looked == 0 && st.kind != EntryKind::kFile) {
      e.kind = ArchiveEntry::Kind::kSkipped;
      e.reason = Cp932Text(texts::kArchiveNotPlainFile) + e.source;
    } else if (file.host_name.starts_with('.')) {
      e.kind = ArchiveEntry::Kind::kSkipped;
      e.reason = Cp932Text(texts::kArchiveHiddenFile) + e.source;
    }
    // A file that cannot be looked at is left to its copy, which tells why.
    e.entry = std::move(file);
    walk.entries->push_back(std::move(e));
  }
  return Status::Ok();
}

void Visit(Walk& walk, const std::string& folder, const std::string& relative, std::size_t holder) {
  std::pair<uint64_t, uint64_t> id;
  if (IdentityOf(walk.files, folder, id) && !walk.seen.insert(id).second) return;
  bool holds = false;
  if (Status looked = HoldsData(walk.files, folder, holds); !looked) {
    // A folder that cannot be looked at is not taken for one without data.
    walk.skipped.push_back({folder, looked.text});
    return;
  }
  const ResolvedPath here = ResolvePath(walk.files, folder);
  std::size_t self = ArchiveEntry::kNone;
  if (walk.entries != nullptr) {
    // A whole copy: a folder already in the new layout is copied as it is,
    // and every folder that is no borehole folder brings its files.
    bool already_new = false;
    if (holds) {
      int64_t length = -1;
      if (Status looked = MeasureFile(walk.files, folder + "\\X1.txt", length); !looked) {
        walk.skipped.push_back({folder, looked.text});
        return;
      }
      already_new = length > 0;
    }
    if (!holds || already_new) {
      holds = false;
      self = walk.entries->size();
      ArchiveEntry e;
      e.kind = already_new ? ArchiveEntry::Kind::kAlreadyNew : ArchiveEntry::Kind::kFolder;
      e.source = folder;
      e.relative = relative;
      e.holder = holder;
      e.folder = true;
      walk.entries->push_back(std::move(e));
      if (Status listed = ListFiles(walk, folder,
                                    here.problem == PathProblem::kNone ? here.host : std::string(),
                                    relative, self);
          !listed) {
        walk.entries->resize(self);
        walk.skipped.push_back({folder, listed.text});
        return;
      }
    }
  }
  if (holds) {
    walk.folders.push_back(
        {folder, relative.empty() ? walk.destination_root : walk.destination_root + "\\" + relative,
         relative});
  }
  std::vector<FolderEntry> subs;
  if (Status listed = ListSubFolders(walk.files, folder, subs); !listed) {
    walk.skipped.push_back({folder, listed.text});
    return;
  }
  std::vector<const FolderEntry*> order;
  for (const FolderEntry& sub : subs) {
    const std::string shown = folder + "\\" + sub.name;
    if (!sub.has_name || FindChar(sub.name, '\\') != kNoPos) {
      walk.skipped.push_back({shown, Cp932Text(texts::kBatchNameWithoutForm) + shown});
    } else if (here.problem != PathProblem::kNone) {
      order.push_back(&sub);
    } else if (const auto why = WhyNotWalked(walk, JoinHostPath(here.host, sub.host_name))) {
      walk.skipped.push_back({shown, Cp932Text(*why) + shown, true});
    } else {
      order.push_back(&sub);
    }
  }
  // Byte order of the code page 932 names: std::string compares bytes unsigned.
  std::sort(order.begin(), order.end(),
            [](const FolderEntry* a, const FolderEntry* b) { return a->name < b->name; });
  for (const FolderEntry* sub : order) {
    Visit(walk, folder + "\\" + sub->name,
          relative.empty() ? sub->name : relative + "\\" + sub->name, self);
  }
}

// True when inner is outer or lies below it (both resolved on the host, by
// their identities, so that letter case and links do not hide an overlap).
bool AtOrInside(FileServices& files, const std::string& inner, const std::string& outer) {
  std::pair<uint64_t, uint64_t> outer_id;
  // An outer folder without an identity, such as a destination not yet created, contains nothing.
  if (!IdentityOf(files, outer, outer_id)) return false;
  // Climbs from inner towards the drive: D:\X\Y, D:\X, then D:, where no separator is left. Levels
  // that do not exist yet are passed over, so a missing destination is still matched through its
  // existing parents.
  std::string level = inner;
  for (;;) {
    std::pair<uint64_t, uint64_t> id;
    if (IdentityOf(files, level, id) && id == outer_id) return true;
    const std::size_t cut = FindLastChar(level, '\\');
    if (cut == kNoPos) return false;
    level.resize(cut);
  }
}

}  // namespace

Status FindBatchFolders(FileServices& files, const std::string& source_root,
                        const std::string& destination_root, std::vector<BatchFolder>& folders,
                        std::vector<BatchSkip>& skipped, std::vector<ArchiveEntry>* entries) {
  folders.clear();
  skipped.clear();
  if (entries != nullptr) entries->clear();
  // Apart by the levels of their paths, and by where their links lead (a
  // destination root that is a link into the source root, or the reverse).
  const std::optional<std::string> source_canonical = CanonicalOf(files, source_root);
  const std::optional<std::string> destination_canonical = CanonicalOf(files, destination_root);
  if (AtOrInside(files, destination_root, source_root) ||
      AtOrInside(files, source_root, destination_root) ||
      (source_canonical && destination_canonical &&
       (Within(*source_canonical, *destination_canonical) ||
        Within(*destination_canonical, *source_canonical)))) {
    return Status::Fail(Cp932Text(texts::kBatchRootsOverlap) + source_root + " / " +
                        destination_root);
  }
  std::vector<FolderEntry> probe;
  if (Status listed = ListFolder(files, source_root, probe); !listed) return listed;
  Walk walk{files, destination_root, folders, skipped, entries, {}, {}, 0, {}};
  const ResolvedPath root = ResolvePath(files, source_root);
  HostStat st;
  if (root.problem != PathProblem::kNone || !source_canonical ||
      files.Fs->Stat(root.host, true, st) != 0) {
    return Status::Fail(Cp932Text(texts::kCannotReadFolder) + source_root);
  }
  walk.source_canonical = *source_canonical;
  walk.destination_canonical = destination_canonical.value_or(std::string());
  walk.device = st.dev;
  Visit(walk, source_root, "", ArchiveEntry::kNone);
  return Status::Ok();
}

}  // namespace ver4
