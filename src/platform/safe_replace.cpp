#include "platform/safe_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/files_internal.h"
#include "platform/host_io.h"
#include "platform/host_names.h"
#include "platform/host_path.h"
#include "platform/texts.h"

namespace ver4 {

using namespace files_internal;

bool OwnedByUserOrFolderOwner(uint32_t uid, uint32_t folder_owner) {
  return uid == ::geteuid() || uid == folder_owner;
}

bool MayGiveGroup(uint32_t gid) {
  if (::geteuid() == 0 || gid == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = ::getgroups(n, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

uint32_t SharedFileMode(uint32_t folder_mode) {
  return 0600 | (folder_mode & 066);
}

bool files_internal::GiveAttributes(HostFs& fs, int fd, int64_t uid, uint32_t gid, uint32_t mode) {
  HostStat now;
  if (fs.StatOpen(fd, now) != 0) return false;
  if ((uid >= 0 && now.uid != uid) || now.gid != gid) {
    if (fs.ChangeOwner(fd, uid, gid) != 0 && now.gid != gid) (void)fs.ChangeOwner(fd, -1, gid);
    if (fs.StatOpen(fd, now) != 0) return false;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (now.mode != mode) {
    (void)fs.ChangeMode(fd, mode);
    if (fs.StatOpen(fd, now) != 0) return false;
  }
  return now.gid == gid && now.mode == mode;
}

namespace {

// A failure of ReplaceFileSafely that leaves the file as it was.
ReplaceStatus NotReplaced(Status failure) {
  return ReplaceStatus{std::move(failure), false};
}

// The failure of a replace refused because path is a link that is not to be
// followed into target.
Status UntrustedLink(std::string_view path, const std::string& target) {
  return Status::Fail(Cp932Text(texts::kUntrustedLink) + std::string(path) +
                      Cp932Text(texts::kLinkTargetBefore) + Utf8ToCp932ForDisplay(target) +
                      Cp932Text(texts::kNoteAfter));
}

}  // namespace

Status StageReplacement(FileServices& ctx, std::string_view path, std::string_view bytes,
                        StagedReplacement& staged, ReplaceIn where, bool synced) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind != EntryKind::kFile && r.kind != EntryKind::kMissing) {
    return Fail(texts::kCannotWrite, path, -EISDIR);
  }
  HostFs& fs = *ctx.Fs;
  const bool shared = where == ReplaceIn::kSharedFolder;
  HostStat folder;
  if (shared) {
    if (const int err = fs.Stat(HostParent(r.host), true, folder); err != 0) {
      return Fail(texts::kCannotWrite, path, err);
    }
  }
  staged.host = r.host;
  staged.target = r.host;
  // A symbolic link stays where it is: the file it points at is replaced, in
  // the folder of that file (the rename must stay within one folder to be
  // safe). In a shared folder only a link of the user or of the folder's
  // owner to a file of theirs is followed: a link to a colleague's file would
  // have it rewritten in a place of theirs.
  HostStat old;
  bool have_old = false;
  if (r.kind == EntryKind::kFile) {
    std::string canonical;
    if (fs.CanonicalPath(r.host, canonical) == 0) staged.target = std::move(canonical);
    have_old = fs.Stat(staged.target, true, old) == 0 && old.kind == EntryKind::kFile;
    if (shared) {
      HostStat link;
      if (fs.Stat(r.host, false, link) != 0 || !have_old) {
        return Fail(texts::kCannotWrite, path, -ENOENT);
      }
      if (link.link && (!OwnedByUserOrFolderOwner(link.uid, folder.uid) ||
                        !OwnedByUserOrFolderOwner(old.uid, folder.uid))) {
        return UntrustedLink(path, staged.target);
      }
    }
  }
  const std::string into = HostParent(staged.target);
  // A dot name, so that a temporary file left by a killed process is never
  // taken for a plain file of the folder. The process id keeps two processes
  // apart; a file of our own id can only be left over from an earlier process.
  staged.temp = JoinHostPath(
      into, "." + HostBaseName(staged.target) + "." + std::to_string(::getpid()) + ".tmp");
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  int fd = fs.Open(staged.temp, kCreate, 0666);
  if (fd == -EEXIST) {
    // In a shared folder what stands there is removed only when it is a
    // plain file of the user or of the folder's owner.
    HostStat left;
    if (shared && (fs.Stat(staged.temp, false, left) != 0 || left.kind != EntryKind::kFile ||
                   !OwnedByUserOrFolderOwner(left.uid, folder.uid))) {
      return Fail(texts::kCannotWrite, Utf8ToCp932ForDisplay(staged.temp), -EEXIST);
    }
    // Should it stay, the exclusive open below fails and says so.
    (void)fs.Remove(staged.temp);
    fd = fs.Open(staged.temp, kCreate, 0666);
  }
  if (fd < 0) return Fail(texts::kCannotWrite, path, fd);
  // The new file keeps the mode, group and owner of the old one. In a folder
  // of the user one that cannot be kept is no reason to fail; in a shared
  // folder it would lock the next member out, so the replace stops here.
  bool kept = true;
  if (have_old) {
    kept = GiveAttributes(fs, fd, old.uid, old.gid, old.mode);
  } else if (shared) {
    (void)GiveAttributes(fs, fd, -1, folder.gid, SharedFileMode(folder.mode));
  }
  int err = 0;
  if (!kept && shared) err = -EPERM;
  if (err == 0) err = WriteAll(fs, fd, bytes);
  if (err == 0 && synced) err = fs.Sync(fd);
  const int closed = fs.Close(fd);
  if (err == 0) err = closed;
  if (err != 0) {
    // The failure to write is what is told; a temporary file that stays is
    // removed by the next holder of the folder's lock.
    (void)fs.Remove(staged.temp);
    Changed(ctx, staged.temp, err, EntryKind::kMissing);
    if (!kept && shared) return Fail(texts::kCannotKeepGroup, path);
    return Fail(texts::kCannotWrite, path, err);
  }
  Changed(ctx, staged.temp, 0, EntryKind::kFile);
  return Status::Ok();
}

Status InstallReplacement(FileServices& ctx, std::string_view path,
                          const StagedReplacement& staged) {
  const int err = ctx.Fs->Rename(staged.temp, staged.target);
  Changed(ctx, staged.temp, err, EntryKind::kMissing);
  Changed(ctx, staged.target, err, EntryKind::kFile);
  if (err != 0) return Fail(texts::kCannotWrite, path, err);
  return Status::Ok();
}

Status SyncReplacement(FileServices& ctx, std::string_view path, const StagedReplacement& staged) {
  if (const int synced = ctx.Fs->SyncFolder(HostParent(staged.target)); synced != 0) {
    return Fail(texts::kReplacedNotDurable, path, synced);
  }
  return Status::Ok();
}

void DiscardReplacement(FileServices& ctx, const StagedReplacement& staged) {
  Changed(ctx, staged.temp, ctx.Fs->Remove(staged.temp), EntryKind::kMissing);
}

Status SyncStagedReplacements(FileServices& ctx, std::string_view path,
                              const std::vector<StagedReplacement>& staged) {
  // One sync for each file system: folders on one device share it.
  std::vector<std::string> folders;
  std::vector<uint64_t> devices;
  for (const StagedReplacement& s : staged) {
    const std::string folder = HostParent(s.temp);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    uint64_t dev = 0, ino = 0;
    if (ctx.Fs->Identity(folder, dev, ino) == 0) {
      if (std::find(devices.begin(), devices.end(), dev) != devices.end()) continue;
      devices.push_back(dev);
    }
    if (const int err = ctx.Fs->SyncFileSystem(folder); err != 0) {
      return Fail(texts::kCannotWrite, path, err);
    }
  }
  return Status::Ok();
}

ReplaceStatus ReplaceFileSafely(FileServices& ctx, std::string_view path, std::string_view bytes,
                                ReplaceIn where) {
  StagedReplacement staged;
  if (Status s = StageReplacement(ctx, path, bytes, staged, where); !s) return NotReplaced(s);
  if (Status s = InstallReplacement(ctx, path, staged); !s) {
    DiscardReplacement(ctx, staged);
    return NotReplaced(s);
  }
  // The rename is done: whatever the folder sync says, path holds the new
  // bytes now, and only their surviving a power loss is in doubt.
  return ReplaceStatus{SyncReplacement(ctx, path, staged), true};
}

}  // namespace ver4
