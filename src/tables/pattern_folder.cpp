#include "tables/pattern_folder.h"

#include "platform/cp932.h"

namespace ver4 {
namespace {

std::string In(const std::string& folder, std::string_view name) {
  return folder + std::string(name);
}

// Makes the renames of the folder durable before the marker goes.
void SyncFolderOf(FileServices& ctx, const std::string& path_in_folder) {
  ResolvedPath r = ResolvePath(ctx, path_in_folder);
  if (r.problem != PathProblem::kNone) return;
  std::size_t slash = r.host.rfind('/');
  if (slash == std::string::npos) return;
  ctx.Fs->SyncFolder(slash == 0 ? std::string("/") : r.host.substr(0, slash));
}

Status RemoveIfPresent(FileServices& ctx, const std::string& path) {
  if (!FileExists(ctx, path)) return Status::Ok();
  return DeleteFile(ctx, path);
}

// True for the hidden temporary file that the safe replace of one of the
// folder's tables writes before its rename (".NAME.<process>.tmp").
bool IsTableTempName(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < 2 + kSuffix.size() || name[0] != '.' || !name.ends_with(kSuffix)) return false;
  std::string_view middle = name.substr(1, name.size() - 1 - kSuffix.size());
  const std::size_t dot = middle.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == middle.size()) return false;
  for (char c : middle.substr(dot + 1)) {
    if (c < '0' || c > '9') return false;
  }
  const std::string table = FoldAsciiCase(middle.substr(0, dot));
  for (std::string_view known : {kKsControlName, kKsDataName, kKsControlNewName, kKsDataNewName,
                                 kKsCommitMarkerName, kKishituName, kXKishituName}) {
    if (table == known) return true;
  }
  return false;
}

}  // namespace

Status LockPatternFolder(FileServices& ctx, const std::string& folder, FolderLock& lock) {
  Status st = lock.Acquire(ctx, folder, kLockFileName);
  if (!st) return st;
  return RecoverPatternFolder(ctx, folder);
}

bool PatternCommitPending(FileServices& ctx, const std::string& folder) {
  return FileExists(ctx, In(folder, kKsCommitMarkerName));
}

Status RecoverPatternFolder(FileServices& ctx, const std::string& folder) {
  const std::string marker = In(folder, kKsCommitMarkerName);
  const std::string control_new = In(folder, kKsControlNewName);
  const std::string data_new = In(folder, kKsDataNewName);
  if (FileExists(ctx, marker)) {
    // Both new files were complete and synced before the marker was written;
    // one that is gone has already been renamed into place.
    if (FileExists(ctx, control_new)) {
      Status st = RenameFile(ctx, control_new, In(folder, kKsControlName));
      if (!st) return st;
    }
    if (FileExists(ctx, data_new)) {
      Status st = RenameFile(ctx, data_new, In(folder, kKsDataName));
      if (!st) return st;
    }
    SyncFolderOf(ctx, marker);
    Status st = DeleteFile(ctx, marker);
    if (!st) return st;
  } else {
    Status st = RemoveIfPresent(ctx, control_new);
    if (!st) return st;
    st = RemoveIfPresent(ctx, data_new);
    if (!st) return st;
  }
  // Every write of the tables happens under the lock, so a temporary file of
  // theirs seen now was left by a process killed while writing it.
  std::vector<FolderEntry> entries;
  if (ListFolder(ctx, folder, entries)) {
    for (const FolderEntry& entry : entries) {
      if (entry.has_name && entry.kind == EntryKind::kFile && IsTableTempName(entry.name)) {
        Status st = DeleteFile(ctx, In(folder, entry.name));
        if (!st) return st;
      }
    }
  }
  // The old program deleted XKISHITU.TXT before renaming its working copy: a
  // working copy alone is the complete table, one beside the table is stale.
  const std::string work = In(folder, kXKishituWorkName);
  if (FileExists(ctx, work)) {
    const std::string table = In(folder, kXKishituName);
    if (FileExists(ctx, table)) return DeleteFile(ctx, work);
    return RenameFile(ctx, work, table);
  }
  return Status::Ok();
}

Status CommitKsPatternFiles(FileServices& ctx, const std::string& folder, std::string_view control,
                            std::string_view data) {
  const std::string marker = In(folder, kKsCommitMarkerName);
  const std::string control_new = In(folder, kKsControlNewName);
  const std::string data_new = In(folder, kKsDataNewName);
  // A failure up to the marker stops the commit, also one that leaves a file
  // replaced but not durable: a new file without a marker is discarded by the
  // next holder of the lock. Renaming over the tables after a marker that is in
  // place but not durable could, after a power loss that takes the marker away,
  // leave one table new and the other old; so the commit stops there too, and
  // the next holder of the lock completes it (or discards it when the marker is
  // lost).
  Status st = ReplaceFileSafely(ctx, control_new, control);
  if (!st) return st;
  st = ReplaceFileSafely(ctx, data_new, data);
  if (!st) return st;
  st = ReplaceFileSafely(ctx, marker, "");
  if (!st) return st;
  // From here on the commit is decided: a failure below is completed by the
  // next holder of the lock.
  st = RenameFile(ctx, control_new, In(folder, kKsControlName));
  if (!st) return st;
  st = RenameFile(ctx, data_new, In(folder, kKsDataName));
  if (!st) return st;
  SyncFolderOf(ctx, marker);
  return DeleteFile(ctx, marker);
}

}  // namespace ver4
