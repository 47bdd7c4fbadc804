#include "tables/pattern_folder.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/host_path.h"

namespace ver4 {
namespace {

std::string In(const std::string& folder, std::string_view name) {
  return folder + std::string(name);
}

Status RemoveIfPresent(FileServices& ctx, const std::string& path) {
  if (!FileExists(ctx, path)) return Status::Ok();
  return DeleteFile(ctx, path);
}

// The tables of the folder that a commit may replace, and the files of a
// commit itself, whose temporary files a killed commit may leave.
constexpr std::string_view kCommittedNames[] = {
    kKsControlName,
    kKsDataName,
    kKishituName,
    kXKishituName,
    kTitleCodeTableNames[0],
    kTitleCodeTableNames[1],
    kTitleCodeTableNames[2],
    kCommitMarkerName,
    kKsControlNewName,
    kKsDataNewName,
    kKsCommitMarkerName,
};

// The name of the file that name is the temporary file of, when it is one:
// ".NAME.<process>.tmp" gives NAME; otherwise empty.
std::string_view TempFileOf(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < 2 + kSuffix.size() || name[0] != '.' || !name.ends_with(kSuffix)) return {};
  const std::string_view middle = name.substr(1, name.size() - 1 - kSuffix.size());
  const std::size_t dot = middle.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == middle.size()) return {};
  for (char c : middle.substr(dot + 1)) {
    if (c < '0' || c > '9') return {};
  }
  return middle.substr(0, dot);
}

bool IsCommittedName(std::string_view name) {
  const std::string folded = FoldAsciiCase(name);
  return std::any_of(std::begin(kCommittedNames), std::end(kCommittedNames),
                     [&](std::string_view known) { return FoldAsciiCase(known) == folded; });
}

// Where the replacement of the table at host path `host` goes: the file that a
// link there points at, or host itself.
std::string TargetOf(HostFs& fs, const std::string& host) {
  std::string canonical;
  if (fs.Kind(host) == EntryKind::kFile && fs.CanonicalPath(host, canonical) == 0) return canonical;
  return host;
}

// The pairs of a commit marker: the name of a table in the folder, then the
// name of its new file beside the file it replaces, each ended by a NUL.
std::string MarkerBytes(const std::vector<StagedReplacement>& staged) {
  std::string bytes;
  for (const StagedReplacement& s : staged) {
    bytes += HostBaseName(s.host);
    bytes += '\0';
    bytes += HostBaseName(s.temp);
    bytes += '\0';
  }
  return bytes;
}

std::vector<std::pair<std::string, std::string>> MarkerPairs(std::string_view bytes) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string_view::npos;
       start = end + 1) {
    fields.emplace_back(bytes.substr(start, end - start));
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
    pairs.emplace_back(fields[i], fields[i + 1]);
  return pairs;
}

void SyncFolders(HostFs& fs, std::vector<std::string> folders) {
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) fs.SyncFolder(folder);
}

// Renames into place every new file that a marked commit names and that is
// still there (the others have been renamed already), then removes the marker.
Status CompleteMarkedCommit(FileServices& ctx, const std::string& folder,
                            const std::string& host_folder) {
  const std::string marker = In(folder, kCommitMarkerName);
  std::string bytes;
  if (Status st = ReadWholeFile(ctx, marker, bytes); !st) return st;
  HostFs& fs = *ctx.Fs;
  std::vector<std::string> changed;
  for (const auto& [table, temp] : MarkerPairs(bytes)) {
    StagedReplacement staged;
    staged.host = JoinHostPath(host_folder, table);
    staged.target = TargetOf(fs, staged.host);
    staged.temp = JoinHostPath(HostParent(staged.target), temp);
    if (fs.Kind(staged.temp) != EntryKind::kFile) continue;
    if (Status st = InstallReplacement(ctx, In(folder, table), staged); !st) return st;
    changed.push_back(HostParent(staged.target));
  }
  SyncFolders(fs, std::move(changed));
  return DeleteFile(ctx, marker);
}

// The commit of the KS files alone by an earlier version: both new files were
// complete and synced before its marker was written; one that is gone has
// already been renamed into place.
Status CompleteOrDiscardKsCommit(FileServices& ctx, const std::string& folder) {
  const std::string marker = In(folder, kKsCommitMarkerName);
  const std::string control_new = In(folder, kKsControlNewName);
  const std::string data_new = In(folder, kKsDataNewName);
  if (!FileExists(ctx, marker)) {
    Status st = RemoveIfPresent(ctx, control_new);
    if (st) st = RemoveIfPresent(ctx, data_new);
    return st;
  }
  if (FileExists(ctx, control_new)) {
    if (Status st = RenameFile(ctx, control_new, In(folder, kKsControlName)); !st) return st;
  }
  if (FileExists(ctx, data_new)) {
    if (Status st = RenameFile(ctx, data_new, In(folder, kKsDataName)); !st) return st;
  }
  if (const ResolvedPath r = ResolvePath(ctx, marker); r.problem == PathProblem::kNone) {
    ctx.Fs->SyncFolder(HostParent(r.host));
  }
  return DeleteFile(ctx, marker);
}

// Every change of the tables happens under the lock, so a temporary file of
// theirs seen now was left by a process killed while writing it: those of the
// folder, and those beside the file that a table linked elsewhere points at.
Status RemoveTemporaryFiles(FileServices& ctx, const std::string& folder,
                            const std::string& host_folder) {
  HostFs& fs = *ctx.Fs;
  std::vector<HostEntry> entries;
  if (fs.List(host_folder, entries) != 0) return Status::Ok();
  for (const HostEntry& entry : entries) {
    const std::string_view of = TempFileOf(entry.name);
    if (entry.kind != EntryKind::kFile || of.empty() || !IsCommittedName(of)) continue;
    if (Status st = DeleteFile(ctx, In(folder, entry.name)); !st) return st;
  }
  std::string canonical_folder;
  if (fs.CanonicalPath(host_folder, canonical_folder) != 0) canonical_folder = host_folder;
  for (std::string_view name : kCommittedNames) {
    const ResolvedPath r = ResolvePath(ctx, In(folder, name));
    if (r.problem != PathProblem::kNone) continue;
    const std::string target = TargetOf(fs, r.host);
    const std::string elsewhere = HostParent(target);
    if (target == r.host || elsewhere == canonical_folder) continue;
    // Beside a file of another folder only its own temporary files are ours.
    if (fs.List(elsewhere, entries) != 0) continue;
    for (const HostEntry& entry : entries) {
      if (entry.kind == EntryKind::kFile && TempFileOf(entry.name) == HostBaseName(target)) {
        fs.Remove(JoinHostPath(elsewhere, entry.name));
      }
    }
  }
  return Status::Ok();
}

}  // namespace

Status LockPatternFolder(FileServices& ctx, const std::string& folder, FolderLock& lock,
                         const LockWaiter& waiter) {
  Status st = lock.Acquire(ctx, folder, kLockFileName, waiter);
  if (!st) return st;
  return RecoverPatternFolder(ctx, folder);
}

bool PatternCommitPending(FileServices& ctx, const std::string& folder) {
  return FileExists(ctx, In(folder, kCommitMarkerName)) ||
         FileExists(ctx, In(folder, kKsCommitMarkerName));
}

Status RecoverPatternFolder(FileServices& ctx, const std::string& folder) {
  const ResolvedPath where = ResolvePath(ctx, folder);
  if (where.problem != PathProblem::kNone || where.kind != EntryKind::kFolder) return Status::Ok();
  if (FileExists(ctx, In(folder, kCommitMarkerName))) {
    if (Status st = CompleteMarkedCommit(ctx, folder, where.host); !st) return st;
  }
  if (Status st = CompleteOrDiscardKsCommit(ctx, folder); !st) return st;
  if (Status st = RemoveTemporaryFiles(ctx, folder, where.host); !st) return st;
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

Status CommitPatternFiles(FileServices& ctx, const std::string& folder,
                          const std::vector<TableChange>& changes) {
  if (changes.empty()) return Status::Ok();
  std::vector<StagedReplacement> staged;
  auto discard = [&] {
    for (const StagedReplacement& s : staged) DiscardReplacement(ctx, s);
  };
  for (const TableChange& change : changes) {
    StagedReplacement s;
    if (Status st = StageReplacement(ctx, In(folder, change.name), change.bytes, s); !st) {
      discard();
      return st;
    }
    staged.push_back(std::move(s));
  }
  const std::string marker = In(folder, kCommitMarkerName);
  if (const ReplaceStatus st = ReplaceFileSafely(ctx, marker, MarkerBytes(staged)); !st) {
    // A marker in place but not durable stops the commit before any table is
    // replaced (a power loss could take the marker away after some renames),
    // and keeps the new files, for the next holder of the lock to complete the
    // commit, or to discard it when the marker is lost.
    if (!st.replaced) discard();
    return st;
  }
  // From here on the commit is decided: a failure below is completed by the
  // next holder of the lock, unless nothing has been replaced yet.
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (Status st = InstallReplacement(ctx, In(folder, changes[i].name), staged[i]); !st) {
      if (i == 0 && DeleteFile(ctx, marker)) discard();
      return st;
    }
  }
  // Each folder synced once; a sync that fails leaves the marker, so that
  // whatever a power loss brings back is completed by the next holder.
  std::vector<std::string> synced;
  for (std::size_t i = 0; i < staged.size(); ++i) {
    const std::string where = HostParent(staged[i].target);
    if (std::find(synced.begin(), synced.end(), where) != synced.end()) continue;
    if (Status st = SyncReplacement(ctx, In(folder, changes[i].name), staged[i]); !st) return st;
    synced.push_back(where);
  }
  return DeleteFile(ctx, marker);
}

}  // namespace ver4
