#include "tables/pattern_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "platform/cp932.h"
#include "platform/host_io.h"
#include "platform/host_names.h"
#include "platform/host_path.h"
#include "platform/sealed_fields.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

std::string In(const std::string& folder, std::string_view name) {
  return folder + std::string(name);
}

// The tables of the folder that a commit replaces.
constexpr std::string_view kTableNames[] = {
    kKsControlName,
    kKsDataName,
    kKishituName,
    kXKishituName,
    kTitleCodeTableNames[0],
    kTitleCodeTableNames[1],
    kTitleCodeTableNames[2],
};

// The files of a commit itself, whose temporary files a killed commit may
// leave as it may leave those of the tables.
constexpr std::string_view kCommitFileNames[] = {
    kCommitMarkerName,
    kKsControlNewName,
    kKsDataNewName,
    kKsCommitMarkerName,
};

// The first field of a commit marker of the current form (its heading, with
// its NUL), and its version; its seal is the bare checksum.
constexpr std::string_view kMarkerHeading{"VER4CONV PATTERN COMMIT\0", 24};
constexpr std::string_view kMarkerVersion = "2";
constexpr std::string_view kMarkerSealKey = "";
// Far more than a marker of every table takes.
constexpr int64_t kMarkerLimit = 64 * 1024;

bool IsOneOf(std::string_view name, std::span<const std::string_view> known) {
  const std::string folded = FoldAsciiCase(name);
  return std::any_of(known.begin(), known.end(),
                     [&](std::string_view k) { return FoldAsciiCase(k) == folded; });
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 12 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name of the file that name is the temporary file of, when it is one:
// ".NAME.<process>.tmp" gives NAME (and the process id in process); otherwise
// empty.
std::string_view TempFileOf(std::string_view name, std::string_view* process = nullptr) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < 2 + kSuffix.size() || name[0] != '.' || !name.ends_with(kSuffix)) return {};
  const std::string_view middle = name.substr(1, name.size() - 1 - kSuffix.size());
  const std::size_t dot = middle.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == middle.size()) return {};
  if (!AllDigits(middle.substr(dot + 1))) return {};
  if (process != nullptr) *process = middle.substr(dot + 1);
  return middle.substr(0, dot);
}

// A drive-letter path (or a host path) of an entry, as a message shows it.
std::string ShownIn(const std::string& folder, std::string_view host_name) {
  return folder + HostNameForDisplay(host_name);
}
std::string ShownHost(const std::string& host) {
  return Utf8ToCp932ForDisplay(host);
}

// The refusal of an entry that recovery cannot prove to be this program's own.
Status NotOurs(const std::string& shown, std::string_view why) {
  return Status::Fail(Cp932Text(texts::kForeignCommitEntry) + shown +
                      Cp932Text(texts::kNoteBefore) + std::string(why) +
                      Cp932Text(texts::kNoteAfter));
}

// What the folder's entries are judged by: its host path, drive-letter path
// and owner.
struct Folder {
  std::string path;  // drive-letter path, ending with "\"
  std::string host;
  uint32_t owner = 0;
};

// Whether the entry at host is one that recovery may act on: a plain file (no
// link) of the user or of the folder's owner. Missing is false with missing
// set; why says what is wrong otherwise.
bool Proven(HostFs& fs, const Folder& f, const std::string& host, bool& missing, std::string& why) {
  HostStat st;
  const int err = fs.Stat(host, false, st);
  missing = err == -ENOENT;
  if (missing) return false;
  if (err != 0) {
    why = Cp932Text(texts::kCannotRead) + FailureReason(err);
    return false;
  }
  if (st.kind != EntryKind::kFile) {
    why = Cp932Text(texts::kNotAPlainFile);
    return false;
  }
  if (!OwnedByUserOrFolderOwner(st.uid, f.owner)) {
    why = Cp932Text(texts::kNotOwnedByUser);
    return false;
  }
  return true;
}

// Reads the plain file at host, opened without following a link, and checked
// to be the file that was examined; one of more than limit bytes is refused
// for too_big.
Status ReadProven(HostFs& fs, const std::string& host, const std::string& shown, int64_t limit,
                  std::u8string_view too_big, std::string& bytes) {
  bytes.clear();
  HostStat seen, opened;
  if (const int err = fs.Stat(host, false, seen); err != 0) {
    return Status::Fail(Cp932Text(texts::kCannotRead) + shown + FailureReason(err));
  }
  const int fd = fs.Open(host, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) {
    if (fd == -ELOOP) return NotOurs(shown, Cp932Text(texts::kNotAPlainFile));
    return Status::Fail(Cp932Text(texts::kCannotRead) + shown + FailureReason(fd));
  }
  int err = fs.StatOpen(fd, opened);
  if (err == 0 && (opened.kind != EntryKind::kFile || opened.dev != seen.dev ||
                   opened.ino != seen.ino || opened.size > limit)) {
    (void)fs.Close(fd);  // only read
    return NotOurs(shown, Cp932Text(opened.size > limit ? too_big : texts::kNotAPlainFile));
  }
  if (err == 0) err = ReadAtMost(fs, fd, static_cast<std::size_t>(opened.size), bytes);
  (void)fs.Close(fd);  // only read: closing it can lose nothing
  if (err != 0) {
    bytes.clear();
    return Status::Fail(Cp932Text(texts::kCannotRead) + shown + FailureReason(err));
  }
  return Status::Ok();
}

// Where the replacement of the table at host path `host` goes: host itself, or
// the file that a link there points at when the link and that file belong to
// the user or to the folder's owner. A link of anyone else is never followed:
// it would have a colleague's file rewritten in a place of theirs.
Status TargetOf(HostFs& fs, const Folder& f, const std::string& host, std::string& target) {
  target = host;
  HostStat link, file;
  const int err = fs.Stat(host, false, link);
  if (err == -ENOENT) return Status::Ok();
  const std::string shown = ShownIn(f.path, HostBaseName(host));
  if (err != 0) return Status::Fail(Cp932Text(texts::kCannotRead) + shown + FailureReason(err));
  if (link.kind == EntryKind::kFile) return Status::Ok();
  std::string canonical;
  if (!link.link || fs.Stat(host, true, file) != 0 || file.kind != EntryKind::kFile ||
      fs.CanonicalPath(host, canonical) != 0) {
    return NotOurs(shown, Cp932Text(texts::kNotAPlainFile));
  }
  if (!OwnedByUserOrFolderOwner(link.uid, f.owner) ||
      !OwnedByUserOrFolderOwner(file.uid, f.owner)) {
    return Status::Fail(Cp932Text(texts::kUntrustedLink) + shown +
                        Cp932Text(texts::kLinkTargetBefore) + ShownHost(canonical) +
                        Cp932Text(texts::kNoteAfter));
  }
  target = std::move(canonical);
  return Status::Ok();
}

// A commit marker of the current form, in sealed fields (see sealed_fields.h):
// the heading kMarkerHeading, the version, the process id of the commit and
// the number of tables; per table its name in the folder, the name of its
// temporary file beside the file it replaces, the size and the checksum of the
// temporary file's bytes; last the seal, the checksum of every byte before it.
std::string MarkerBytes(const std::vector<StagedReplacement>& staged,
                        const std::vector<TableChange>& changes) {
  SealedFieldsWriter out(kMarkerHeading);
  out.Add(kMarkerVersion);
  out.Add(std::to_string(::getpid()));
  out.Add(std::to_string(staged.size()));
  for (std::size_t i = 0; i < staged.size(); ++i) {
    out.Add(HostBaseName(staged[i].host));
    out.Add(HostBaseName(staged[i].temp));
    out.Add(std::to_string(changes[i].bytes.size()));
    out.Add(ChecksumText(changes[i].bytes));
  }
  return std::move(out).Seal(kMarkerSealKey);
}

// One table of a marked commit, checked: its replacement, and what its
// temporary file must hold (current form).
struct MarkedTable {
  std::string table;  // its host name in the folder
  StagedReplacement staged;
  bool pending = false;  // the temporary file is still there, to be renamed
};

// Reads the commit marker at host and checks that its form proves it this
// program's own: the form above, or the pairs of table and temporary name
// that an earlier version wrote (each ended by a NUL); every table one of the
// fixed set, named once; every temporary name exactly the one the commit gives
// that table (".NAME.<process>.tmp" beside the file replaced, one process for
// all); every temporary file still there a plain file of the user or the
// folder's owner, holding (current form) the bytes marked.
Status CheckMarkedCommit(HostFs& fs, const Folder& f, const std::string& marker_host,
                         std::vector<MarkedTable>& out) {
  out.clear();
  const std::string shown = ShownIn(f.path, HostBaseName(marker_host));
  bool missing = false;
  std::string why;
  if (!Proven(fs, f, marker_host, missing, why)) {
    if (missing) return Status::Ok();  // gone meanwhile: nothing to complete
    return NotOurs(shown, why);
  }
  std::string bytes;
  if (Status st = ReadProven(fs, marker_host, shown, kMarkerLimit, texts::kMarkerMalformed, bytes);
      !st) {
    return st;
  }
  const Status malformed = NotOurs(shown, Cp932Text(texts::kMarkerMalformed));
  std::vector<std::string_view> fields;

  struct Pair {
    std::string_view table, temp;
    std::string_view size, sum;  // empty in the earlier form
  };
  std::vector<Pair> pairs;
  std::string process;  // its own bytes: the names it is taken from are of one pass each
  const bool current = bytes.starts_with(kMarkerHeading);
  if (current) {
    if (!SplitSealedFields(bytes, kMarkerHeading, kMarkerSealKey, fields) || fields.size() < 3 ||
        fields[0] != kMarkerVersion || !AllDigits(fields[1]) || !AllDigits(fields[2])) {
      return malformed;
    }
    process = fields[1];
    const std::size_t count = std::stoul(std::string(fields[2]));
    if (count == 0 || fields.size() != 3 + 4 * count) return malformed;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = 3 + 4 * i;
      if (!AllDigits(fields[at + 2]) || fields[at + 3].size() != 16) return malformed;
      pairs.push_back({fields[at], fields[at + 1], fields[at + 2], fields[at + 3]});
    }
  } else {
    if (!SplitFields(bytes, {}, fields) || fields.empty() || fields.size() % 2 != 0) {
      return malformed;
    }
    for (std::size_t i = 0; i < fields.size(); i += 2) {
      pairs.push_back({fields[i], fields[i + 1], {}, {}});
    }
  }

  const std::string foreign = Cp932Text(texts::kMarkerNamesForeign);
  std::vector<std::string> seen;
  for (const Pair& pair : pairs) {
    const std::string table(pair.table);
    const std::string temp(pair.temp);
    if (table.find('/') != std::string::npos || !IsOneOf(table, kTableNames)) {
      return NotOurs(shown, foreign + HostNameForDisplay(table));
    }
    const std::string folded = FoldAsciiCase(table);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) {
      return NotOurs(shown, foreign + HostNameForDisplay(table));
    }
    seen.push_back(folded);
    MarkedTable marked;
    marked.table = table;
    marked.staged.host = JoinHostPath(f.host, table);
    if (Status st = TargetOf(fs, f, marked.staged.host, marked.staged.target); !st) return st;
    // The temporary name the commit gives this table, of its one process.
    std::string_view of_process;
    const std::string_view of = TempFileOf(temp, &of_process);
    if (temp.find('/') != std::string::npos || of != HostBaseName(marked.staged.target) ||
        (!process.empty() && of_process != process)) {
      return NotOurs(shown, foreign + HostNameForDisplay(temp));
    }
    if (process.empty()) process = std::string(of_process);
    marked.staged.temp = JoinHostPath(HostParent(marked.staged.target), temp);
    const std::string shown_temp = ShownHost(marked.staged.temp);
    if (!Proven(fs, f, marked.staged.temp, missing, why)) {
      if (!missing) return NotOurs(shown_temp, why);
      out.push_back(std::move(marked));  // renamed into place already
      continue;
    }
    if (current) {
      std::string held;
      const int64_t size = std::stoll(std::string(pair.size));
      if (Status st =
              ReadProven(fs, marked.staged.temp, shown_temp, size, texts::kTempNotAsMarked, held);
          !st) {
        return st;
      }
      if (static_cast<int64_t>(held.size()) != size || ChecksumText(held) != pair.sum) {
        return NotOurs(shown_temp, Cp932Text(texts::kTempNotAsMarked));
      }
    }
    marked.pending = true;
    out.push_back(std::move(marked));
  }
  return Status::Ok();
}

// Syncs each of the host folders once. Ok, or the failure of the first that
// could not be synced (the others are synced all the same).
Status SyncFolders(HostFs& fs, std::vector<std::string> folders) {
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  Status first = Status::Ok();
  for (const std::string& folder : folders) {
    if (const int err = fs.SyncFolder(folder); err != 0 && first) {
      first = Status::Fail(Cp932Text(texts::kReplacedNotDurable) + ShownHost(folder) +
                           FailureReason(err));
    }
  }
  return first;
}

// The folder of path (ending with its "\"): its host path and owner; false
// when it is no folder that can be examined.
bool FolderOf(FileServices& ctx, const std::string& folder, Folder& f) {
  const ResolvedPath where = ResolvePath(ctx, folder);
  if (where.problem != PathProblem::kNone || where.kind != EntryKind::kFolder) return false;
  HostStat st;
  if (ctx.Fs->Stat(where.host, true, st) != 0) return false;
  f = {folder, where.host, st.uid};
  return true;
}

// The host path of name in the folder, as resolution finds it (any letter
// case); empty when nothing is there.
std::string Present(FileServices& ctx, const Folder& f, std::string_view name) {
  const ResolvedPath r = ResolvePath(ctx, In(f.path, name));
  if (r.problem != PathProblem::kNone || r.kind == EntryKind::kMissing) return {};
  return r.host;
}

// The commit of the KS files alone by an earlier version: an empty marker
// KSPAT.CMT, the new files KSPCNTL.NEW and KSPAT.NEW, both complete and synced
// before the marker was written. Checks that the marker and the new files
// still there are plain files of the user or the folder's owner.
Status CheckKsCommit(FileServices& ctx, const Folder& f, bool& marked) {
  HostFs& fs = *ctx.Fs;
  const std::string marker = Present(ctx, f, kKsCommitMarkerName);
  marked = !marker.empty();
  if (!marked) return Status::Ok();
  bool missing = false;
  std::string why;
  for (std::string_view name : {kKsCommitMarkerName, kKsControlNewName, kKsDataNewName}) {
    const std::string host = Present(ctx, f, name);
    if (host.empty()) continue;
    if (!Proven(fs, f, host, missing, why) && !missing) {
      return NotOurs(ShownIn(f.path, HostBaseName(host)), why);
    }
  }
  return Status::Ok();
}

// Renames into place every new file that the checked marker names and that is
// still there (the others have been renamed already), then removes the marker.
Status CompleteMarkedCommit(FileServices& ctx, const Folder& f, const std::string& marker_host,
                            const std::vector<MarkedTable>& tables) {
  std::vector<std::string> changed;
  for (const MarkedTable& t : tables) {
    if (!t.pending) continue;
    if (Status st = InstallReplacement(ctx, In(f.path, t.table), t.staged); !st) return st;
    changed.push_back(HostParent(t.staged.target));
  }
  // The marker goes only once the renames are durable: a power loss before
  // that brings it back with them, for the next holder to complete again.
  if (Status st = SyncFolders(*ctx.Fs, std::move(changed)); !st) return st;
  return DeleteFile(ctx, In(f.path, HostBaseName(marker_host)));
}

// Completes the checked commit of the KS files alone; one of the new files
// that is gone has already been renamed into place.
Status CompleteKsCommit(FileServices& ctx, const Folder& f) {
  const std::string marker = In(f.path, kKsCommitMarkerName);
  const std::string control_new = In(f.path, kKsControlNewName);
  const std::string data_new = In(f.path, kKsDataNewName);
  if (FileExists(ctx, control_new)) {
    if (Status st = RenameFile(ctx, control_new, In(f.path, kKsControlName)); !st) return st;
  }
  if (FileExists(ctx, data_new)) {
    if (Status st = RenameFile(ctx, data_new, In(f.path, kKsDataName)); !st) return st;
  }
  if (Status st = SyncFolders(*ctx.Fs, {f.host}); !st) return st;
  return DeleteFile(ctx, marker);
}

// Removes the file at host when it is one of the user or of the folder's
// owner; a file of anyone else stays where it is.
Status RemoveIfOurs(FileServices& ctx, const Folder& f, const std::string& host,
                    const std::string& path) {
  bool missing = false;
  std::string why;
  if (!Proven(*ctx.Fs, f, host, missing, why)) return Status::Ok();
  Status removed = DeleteFile(ctx, path);
  // Gone meanwhile is what was wanted: a dry run, whose lock is a private one,
  // may see the temporary files of a commit that another process completes.
  HostStat st;
  if (!removed && ctx.Fs->Stat(host, false, st) == -ENOENT) return Status::Ok();
  return removed;
}

// Every change of the tables happens under the lock, so a temporary file of
// theirs seen now was left by a process killed while writing it: those of the
// folder, and those beside the file that a table linked elsewhere (by the user
// or the folder's owner) points at. Only plain files of the user or of the
// folder's owner are removed; another member's stay.
Status RemoveTemporaryFiles(FileServices& ctx, const Folder& f) {
  HostFs& fs = *ctx.Fs;
  std::vector<HostEntry> entries;
  if (fs.List(f.host, entries) != 0) return Status::Ok();
  for (const HostEntry& entry : entries) {
    const std::string_view of = TempFileOf(entry.name);
    if (of.empty() || !(IsOneOf(of, kTableNames) || IsOneOf(of, kCommitFileNames))) continue;
    if (Status st = RemoveIfOurs(ctx, f, JoinHostPath(f.host, entry.name), In(f.path, entry.name));
        !st) {
      return st;
    }
  }
  std::string canonical_folder;
  if (fs.CanonicalPath(f.host, canonical_folder) != 0) canonical_folder = f.host;
  for (std::string_view name : kTableNames) {
    const std::string host = Present(ctx, f, name);
    std::string target;
    if (host.empty() || !TargetOf(fs, f, host, target)) continue;
    const std::string elsewhere = HostParent(target);
    if (target == host || elsewhere == canonical_folder) continue;
    // Beside a file of another folder only its own temporary files are ours.
    if (fs.List(elsewhere, entries) != 0) continue;
    for (const HostEntry& entry : entries) {
      if (TempFileOf(entry.name) != HostBaseName(target)) continue;
      const std::string temp = JoinHostPath(elsewhere, entry.name);
      bool missing = false;
      std::string why;
      // One that cannot be removed is only a file left over: it is never
      // taken for a table, and the next holder of the lock tries again.
      if (Proven(fs, f, temp, missing, why)) (void)fs.Remove(temp);
    }
  }
  return Status::Ok();
}

}  // namespace

Status CheckPatternFolderRecovery(FileServices& ctx, const std::string& folder) {
  Folder f;
  if (!FolderOf(ctx, folder, f)) return Status::Ok();
  if (const std::string marker = Present(ctx, f, kCommitMarkerName); !marker.empty()) {
    std::vector<MarkedTable> tables;
    if (Status st = CheckMarkedCommit(*ctx.Fs, f, marker, tables); !st) return st;
  }
  bool marked = false;
  return CheckKsCommit(ctx, f, marked);
}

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
  Folder f;
  if (!FolderOf(ctx, folder, f)) return Status::Ok();
  // Everything is checked before anything is applied: a marker that is not
  // proven this program's own is neither applied nor removed.
  const std::string marker = Present(ctx, f, kCommitMarkerName);
  std::vector<MarkedTable> tables;
  if (!marker.empty()) {
    if (Status st = CheckMarkedCommit(*ctx.Fs, f, marker, tables); !st) return st;
  }
  bool ks_marked = false;
  if (Status st = CheckKsCommit(ctx, f, ks_marked); !st) return st;
  if (!marker.empty()) {
    if (Status st = CompleteMarkedCommit(ctx, f, marker, tables); !st) return st;
  }
  if (ks_marked) {
    if (Status st = CompleteKsCommit(ctx, f); !st) return st;
  } else {
    for (std::string_view name : {kKsControlNewName, kKsDataNewName}) {
      const std::string host = Present(ctx, f, name);
      if (host.empty()) continue;
      if (Status st = RemoveIfOurs(ctx, f, host, In(folder, name)); !st) return st;
    }
  }
  if (Status st = RemoveTemporaryFiles(ctx, f); !st) return st;
  // The old program deleted XKISHITU.TXT before renaming its working copy: a
  // working copy alone is the complete table, one beside the table is stale.
  // One that is not a plain file of the user or the folder's owner stays.
  const std::string work_host = Present(ctx, f, kXKishituWorkName);
  bool missing = false;
  std::string why;
  if (!work_host.empty() && Proven(*ctx.Fs, f, work_host, missing, why)) {
    const std::string work = In(folder, kXKishituWorkName);
    const std::string table = In(folder, kXKishituName);
    if (FileExists(ctx, table)) return DeleteFile(ctx, work);
    return RenameFile(ctx, work, table);
  }
  return Status::Ok();
}

CommitStatus CommitPatternFiles(FileServices& ctx, const std::string& folder,
                                const std::vector<TableChange>& changes) {
  const auto failed = [](Status st, bool decided) {
    CommitStatus out{std::move(st)};
    out.decided = decided;
    return out;
  };
  if (changes.empty()) return {};
  std::vector<StagedReplacement> staged;
  auto discard = [&] {
    for (const StagedReplacement& s : staged) DiscardReplacement(ctx, s);
  };
  // The new tables and the marker are written first and made durable
  // together, by one sync of their file system: the first barrier.
  for (const TableChange& change : changes) {
    StagedReplacement s;
    if (Status st = StageReplacement(ctx, In(folder, change.name), change.bytes, s,
                                     ReplaceIn::kSharedFolder, /*synced=*/false);
        !st) {
      discard();
      return failed(st, false);
    }
    staged.push_back(std::move(s));
  }
  const std::string marker = In(folder, kCommitMarkerName);
  // Recovery under this lock has taken away every marker: one there now was
  // put there by someone else since, and is neither written through nor over.
  if (const ResolvedPath there = ResolvePath(ctx, marker);
      there.problem != PathProblem::kNone || there.kind != EntryKind::kMissing) {
    discard();
    if (there.problem != PathProblem::kNone) return failed(there.status, false);
    Folder f;
    bool missing = false;
    std::string why = Cp932Text(texts::kMarkerMalformed);
    if (FolderOf(ctx, folder, f)) (void)Proven(*ctx.Fs, f, there.host, missing, why);
    return failed(NotOurs(ShownIn(folder, HostBaseName(there.host)), why), false);
  }
  StagedReplacement marked;
  if (Status st = StageReplacement(ctx, marker, MarkerBytes(staged, changes), marked,
                                   ReplaceIn::kSharedFolder, /*synced=*/false);
      !st) {
    discard();
    return failed(st, false);
  }
  staged.push_back(marked);
  if (Status st = SyncStagedReplacements(ctx, In(folder, changes[0].name), staged); !st) {
    discard();
    return failed(st, false);
  }
  staged.pop_back();
  // The marker in place, durably: the second barrier. A marker in place but
  // not durable stops the commit before any table is replaced (a power loss
  // could take the marker away after some renames): it is taken away with the
  // new files, so that nothing has changed; one that cannot be removed stays
  // with them, for the next holder of the lock to complete the commit, or to
  // discard it when the marker is lost.
  if (Status st = InstallReplacement(ctx, marker, marked); !st) {
    DiscardReplacement(ctx, marked);
    discard();
    return failed(st, false);
  }
  if (Status st = SyncReplacement(ctx, marker, marked); !st) {
    if (DeleteFile(ctx, marker)) {
      discard();
      return failed(st, false);
    }
    return failed(st, true);
  }
  // From here on the commit is decided and rolled forward: a rename that
  // fails is tried once more, and only when that fails too is the rest left
  // to the next holder of the lock.
  for (std::size_t i = 0; i < staged.size(); ++i) {
    const std::string path = In(folder, changes[i].name);
    Status st = InstallReplacement(ctx, path, staged[i]);
    if (!st) st = InstallReplacement(ctx, path, staged[i]);
    if (!st && i == 0 && DeleteFile(ctx, marker)) {
      discard();  // nothing replaced yet: the commit is taken back
      return failed(st, false);
    }
    if (!st) return failed(st, true);
  }
  // Each folder synced once. A sync that fails undoes nothing: the tables
  // hold the new bytes, and the commit says that they may not survive a
  // power loss.
  CommitStatus done;
  done.decided = true;
  std::vector<std::string> synced;
  for (std::size_t i = 0; i < staged.size(); ++i) {
    const std::string where = HostParent(staged[i].target);
    if (std::find(synced.begin(), synced.end(), where) != synced.end()) continue;
    if (Status st = SyncReplacement(ctx, In(folder, changes[i].name), staged[i]);
        !st && done.durable) {
      done.durable = false;
      done.text = std::move(st.text);
    }
    synced.push_back(where);
  }
  // A marker that stays names only tables already replaced: the next holder
  // of the lock removes it.
  if (!DeleteFile(ctx, marker)) (void)DeleteFile(ctx, marker);
  return done;
}

}  // namespace ver4
