#include "run/batch_folders.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

struct Walk {
  FileServices& files;
  const std::string& destination_root;
  std::vector<BatchFolder>& folders;
  std::vector<BatchSkip>& skipped;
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

void Visit(Walk& walk, const std::string& folder, const std::string& relative) {
  std::pair<uint64_t, uint64_t> id;
  if (IdentityOf(walk.files, folder, id) && !walk.seen.insert(id).second) return;
  bool holds = false;
  if (Status looked = HoldsData(walk.files, folder, holds); !looked) {
    // A folder that cannot be looked at is not taken for one without data.
    walk.skipped.push_back({folder, looked.text});
    return;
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
    if (sub.has_name && FindChar(sub.name, '\\') == kNoPos) {
      order.push_back(&sub);
    } else {
      walk.skipped.push_back({folder + "\\" + sub.name,
                              Cp932Text(texts::kBatchNameWithoutForm) + folder + "\\" + sub.name});
    }
  }
  // Byte order of the code page 932 names: std::string compares bytes unsigned.
  std::sort(order.begin(), order.end(),
            [](const FolderEntry* a, const FolderEntry* b) { return a->name < b->name; });
  for (const FolderEntry* sub : order) {
    Visit(walk, folder + "\\" + sub->name,
          relative.empty() ? sub->name : relative + "\\" + sub->name);
  }
}

// True when inner is outer or lies below it (both resolved on the host, by
// their identities, so that letter case and links do not hide an overlap).
bool AtOrInside(FileServices& files, const std::string& inner, const std::string& outer) {
  std::pair<uint64_t, uint64_t> outer_id;
  if (!IdentityOf(files, outer, outer_id)) return false;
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
                        std::vector<BatchSkip>& skipped) {
  folders.clear();
  skipped.clear();
  if (AtOrInside(files, destination_root, source_root) ||
      AtOrInside(files, source_root, destination_root)) {
    return Status::Fail(Cp932Text(texts::kBatchRootsOverlap) + source_root + " / " +
                        destination_root);
  }
  std::vector<FolderEntry> probe;
  if (Status listed = ListFolder(files, source_root, probe); !listed) return listed;
  Walk walk{files, destination_root, folders, skipped, {}};
  Visit(walk, source_root, "");
  return Status::Ok();
}

}  // namespace ver4
