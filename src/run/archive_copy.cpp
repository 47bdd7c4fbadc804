#include "run/archive_copy.h"

#include <fcntl.h>

#include <algorithm>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host_fs.h"
#include "platform/host_io.h"
#include "platform/host_path.h"
#include "platform/texts.h"
#include "run/staged_destination.h"

namespace ver4 {

namespace {

constexpr std::size_t kNone = ArchiveEntry::kNone;

std::string DestinationOf(const std::string& root, const std::string& relative) {
  return relative.empty() ? root : root + "\\" + relative;
}

// The folder that holds a drive-letter path ("C:" for one on a drive root).
std::string HolderOf(const std::string& path) {
  const std::size_t cut = FindLastChar(path, '\\');
  return cut == kNoPos ? path : path.substr(0, cut);
}

// Makes the levels above the missing folder `folder`, outermost first; false
// when one cannot be made.
bool MakeLevelsAbove(FileServices& ctx, const std::string& folder) {
  std::vector<std::string> missing;
  for (std::string level = HolderOf(folder); level.size() > 2 && !FolderExists(ctx, level);
       level = HolderOf(level)) {
    missing.push_back(level);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!CreateFolder(ctx, *it)) return false;
  }
  return true;
}

// The bytes of the plain file at host (not through a link); false when it
// cannot be read.
bool ReadPlain(HostFs& fs, const std::string& host, std::string& bytes) {
  return ReadHostFile(fs, host, bytes, O_NOFOLLOW | O_CLOEXEC) == 0;
}

// Whether the destination already holds the file at from as it is: a plain
// file (no link) of the same permission bits and the same bytes. Then it is
// left in place, so that a batch run again copies only what changed.
bool AlreadyThere(HostFs& fs, const std::string& from, const std::string& to) {
  HostStat a, b;
  if (fs.Stat(from, false, a) != 0 || fs.Stat(to, false, b) != 0) return false;
  if (a.link || b.link || a.kind != EntryKind::kFile || b.kind != EntryKind::kFile ||
      a.size != b.size || (a.mode & 0777) != (b.mode & 0777)) {
    return false;
  }
  std::string x, y;
  return ReadPlain(fs, from, x) && ReadPlain(fs, to, y) && x == y;
}

}  // namespace

void CopyArchiveEntries(FileServices& ctx, const std::vector<ArchiveEntry>& entries,
                        const std::string& destination_root, const std::function<Answer()>& ask,
                        const std::function<bool()>& stop_requested, BatchResult& result) {
  result.whole = true;
  HostFs& fs = *ctx.Fs;
  // Where each entry's outcome is (the root's own entry has none), and the
  // files each folder entry holds.
  std::vector<std::size_t> at(entries.size(), kNone);
  std::vector<std::vector<std::size_t>> files(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& e = entries[i];
    if (!(e.folder && e.relative.empty())) {
      at[i] = result.entries.size();
      result.entries.push_back({e, EntryFate::kCopied, {}});
    }
    if (!e.folder && e.holder != kNone) files[e.holder].push_back(i);
  }
  auto set = [&](std::size_t i, EntryFate fate, const std::string& message) {
    if (at[i] == kNone) return;
    EntryOutcome& o = result.entries[at[i]];
    o.fate = fate;
    if (!message.empty()) o.messages.push_back(message);
  };
  const std::string& not_carried = Cp932Text(texts::kArchiveParentNotCarried);

  // Folders copied, with their source's permission bits, given once
  // everything below them is in place (a folder without write permission
  // would refuse its own sub-folders).
  std::vector<std::pair<std::string, uint32_t>> modes;
  bool asked_root = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& folder = entries[i];
    if (!folder.folder) continue;
    if (stop_requested && stop_requested()) {
      for (std::size_t j = i; j < entries.size(); ++j) set(j, EntryFate::kLeft, "");
      result.interrupted = true;
      break;
    }
    const std::string destination = DestinationOf(destination_root, folder.relative);
    bool placed = true;
    if (folder.relative.empty()) {
      if (!FolderExists(ctx, destination) && !asked_root) {
        asked_root = true;
        placed = ask() == Answer::kYes && MakeLevelsAbove(ctx, destination);
      }
    } else {
      placed = FolderExists(ctx, HolderOf(destination));
    }
    if (!placed) {
      set(i, EntryFate::kSkipped, not_carried + folder.source);
      for (std::size_t f : files[i]) set(f, EntryFate::kSkipped, not_carried + entries[f].source);
      continue;
    }

    // A destination that is there already may hold some files as they are.
    const ResolvedPath from_host = ResolvePath(ctx, folder.source);
    const ResolvedPath to_host = ResolvePath(ctx, destination);
    const bool compare = from_host.problem == PathProblem::kNone &&
                         to_host.problem == PathProblem::kNone &&
                         to_host.kind == EntryKind::kFolder;
    StagedDestination staged;
    Status done = staged.Begin(ctx, destination + "\\");
    std::vector<std::size_t> copied;
    for (std::size_t f : files[i]) {
      const ArchiveEntry& file = entries[f];
      if (!done) break;
      if (file.kind == ArchiveEntry::Kind::kSkipped) {
        set(f, EntryFate::kSkipped, file.reason);
        continue;
      }
      if (compare && AlreadyThere(fs, JoinHostPath(from_host.host, file.entry.host_name),
                                  JoinHostPath(to_host.host, file.entry.host_name))) {
        copied.push_back(f);
        continue;
      }
      // A file that cannot be read fails alone; CopyHostFile leaves no part
      // of it behind.
      if (Status c = CopyHostFile(ctx, folder.source + "\\", file.entry, staged.Folder() + "\\");
          !c) {
        set(f, EntryFate::kFailed, staged.Shown(c.text));
      } else {
        copied.push_back(f);
      }
    }
    if (done) done = staged.Prepare(ctx);
    if (done) done = staged.Commit(ctx);
    if (!done) {
      staged.Discard(ctx);
      set(i, EntryFate::kFailed, done.text);
      for (std::size_t f : files[i]) {
        if (at[f] != kNone && result.entries[at[f]].fate == EntryFate::kCopied) {
          set(f, EntryFate::kFailed, done.text);
        }
      }
      continue;
    }
    set(i,
        folder.kind == ArchiveEntry::Kind::kAlreadyNew ? EntryFate::kAlreadyNew
                                                       : EntryFate::kCopied,
        "");
    const ResolvedPath from = ResolvePath(ctx, folder.source);
    const ResolvedPath to = ResolvePath(ctx, destination);
    HostStat st;
    if (!folder.relative.empty() && from.problem == PathProblem::kNone &&
        to.problem == PathProblem::kNone && fs.Stat(from.host, false, st) == 0) {
      modes.emplace_back(to.host, st.mode & 07777);
    }
  }
  std::sort(modes.begin(), modes.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [host, mode] : modes) {
    const int fd = fs.Open(host, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
    if (fd < 0) continue;
    (void)fs.ChangeMode(fd, mode);
    (void)fs.Close(fd);
  }

  for (const EntryOutcome& o : result.entries) {
    switch (o.fate) {
      case EntryFate::kCopied:
        ++result.copied;
        break;
      case EntryFate::kAlreadyNew:
        ++result.already_new;
        break;
      case EntryFate::kFailed:
        ++result.copy_failed;
        break;
      case EntryFate::kSkipped:
        ++result.skipped;
        break;
      case EntryFate::kLeft:
        ++result.entries_left;
        break;
    }
  }
}

}  // namespace ver4
