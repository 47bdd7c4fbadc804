#include "platform/file_ops.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_tally.h"
#include "platform/files_internal.h"
#include "platform/folder_listings.h"
#include "platform/host_io.h"
#include "platform/host_names.h"
#include "platform/host_path.h"
#include "platform/texts.h"

namespace ver4 {

using namespace files_internal;

namespace {

// A file that is created anew where a link stands (a symbolic link, or one name
// of a file with several) replaces the link instead of writing through it into
// the file that the link shares, which may be one of the source folder.
int DetachLink(HostFs& fs, const std::string& host) {
  if (!fs.IsLinked(host)) return 0;
  const int removed = fs.Remove(host);
  return removed == -ENOENT ? 0 : removed;
}

// Writes bytes to the resolved file at host (present: whether anything stands
// there now).
int WriteResolved(HostFs& fs, const std::string& host, bool present, std::string_view bytes,
                  int flags) {
  if (present && (flags & O_TRUNC) != 0) {
    if (const int err = DetachLink(fs, host); err != 0) return err;
  }
  return WriteHostFile(fs, host, bytes, flags, /*sync=*/false);
}

// Copies the bytes of from over to (to_present: whether anything stands at to
// now); a partly written to is removed. On failure to_failed tells whether
// writing to failed (else reading from did).
//
// from is opened without following a symbolic link: a link there (one that has
// taken the place of the file since it was looked at) is refused with -ELOOP,
// so that nothing outside its folder is read through it. The copy gets the
// read, write and execute bits of from whatever the umask (so that a file
// kept from the group stays so, and one shared with it stays shared), never
// its owner, nor its set-id and sticky bits, which a copy that another user
// makes must not carry.
int CopyHostBytes(HostFs& fs, const std::string& from, const std::string& to, bool to_present,
                  bool& to_failed) {
  to_failed = false;
  uint64_t from_dev = 0, from_ino = 0, to_dev = 0, to_ino = 0;
  if (to_present && fs.Identity(from, from_dev, from_ino) == 0 &&
      fs.Identity(to, to_dev, to_ino) == 0 && from_dev == to_dev && from_ino == to_ino) {
    return 0;  // the same file: its bytes are already there
  }
  const int in = fs.Open(from, O_RDONLY | O_NOFOLLOW, 0);
  if (in < 0) return in;
  HostStat from_stat;
  if (const int err = fs.StatOpen(in, from_stat); err != 0) {
    (void)fs.Close(in);  // only read
    return err;
  }
  const uint32_t mode = from_stat.mode & 0777;
  if (const int err = to_present ? DetachLink(fs, to) : 0; err != 0) {
    (void)fs.Close(in);  // only read
    to_failed = true;
    return err;
  }
  // A new file is made with the bits of from, which the umask can only narrow;
  // then it is given them exactly. Where a file system cannot hold them (one
  // whose permissions are set for the whole medium) the copy keeps what the
  // system gave it: no reason to fail.
  const int out = fs.Open(to, O_WRONLY | O_CREAT | O_TRUNC, static_cast<int>(mode));
  if (out < 0) {
    (void)fs.Close(in);  // only read
    to_failed = true;
    return out;
  }
  (void)fs.ChangeMode(out, mode);
  int err = 0;
  char buffer[65536];
  for (;;) {
    const int64_t n = fs.Read(in, buffer, sizeof buffer);
    if (n < 0) err = static_cast<int>(n);
    if (n <= 0) break;
    err = WriteAll(fs, out, std::string_view(buffer, static_cast<std::size_t>(n)));
    if (err != 0) {
      to_failed = true;
      break;
    }
  }
  (void)fs.Close(in);  // only read: closing it can lose nothing
  const int closed = fs.Close(out);
  if (err == 0 && closed != 0) {
    err = closed;
    to_failed = true;
  }
  // The failure is what is told; a part copy that stays is a file of the
  // staging folder, which goes with it.
  if (err != 0) (void)fs.Remove(to);
  return err;
}

// Makes to (where nothing stands) a second name of the plain file from: false,
// with nothing left at to, where the file system refuses the link or from is
// no plain file of its own (a symbolic link, which the copy refuses to read
// through; or one that took its place meanwhile, found by the identity).
bool LinkHostFile(HostFs& fs, const std::string& from, const std::string& to) {
  HostStat st;
  if (fs.Stat(from, false, st) != 0 || st.link || st.kind != EntryKind::kFile) return false;
  if (fs.Link(from, to) != 0) return false;
  uint64_t dev = 0, ino = 0;
  if (fs.Identity(to, dev, ino) == 0 && dev == st.dev && ino == st.ino) return true;
  (void)fs.Remove(to);
  return false;
}

// CopyHostBytes, or the link of CopyBy::kLinkWhereAllowed where it can be made
// (what stands at to is removed first, as a copy replaces it).
int CopyOrLinkHostBytes(HostFs& fs, const std::string& from, const std::string& to, bool to_present,
                        CopyBy how, bool& to_failed) {
  if (how == CopyBy::kLinkWhereAllowed) {
    to_failed = false;
    if (!to_present || fs.Remove(to) == 0) {
      to_present = false;
      if (LinkHostFile(fs, from, to)) return 0;
    }
  }
  return CopyHostBytes(fs, from, to, to_present, to_failed);
}

Status WriteFile(FileServices& ctx, std::string_view path, std::string_view bytes, int flags) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kFolder) return Fail(texts::kCannotWrite, path, -EISDIR);
  const int err = WriteResolved(*ctx.Fs, r.host, r.kind != EntryKind::kMissing, bytes, flags);
  Changed(ctx, r.host, err, EntryKind::kFile);
  if (err != 0) return Fail(texts::kCannotWrite, path, err);
  return Status::Ok();
}

Status CheckWritable(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind != EntryKind::kFile && r.kind != EntryKind::kMissing) {
    return Fail(texts::kCannotWrite, path, -EISDIR);
  }
  return Status::Ok();
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole files.

Status ReadWholeFile(FileServices& ctx, std::string_view path, std::string& out) {
  out.clear();
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kMissing) return Fail(texts::kFileMissing, path);
  if (r.kind != EntryKind::kFile) return Fail(texts::kCannotRead, path, -EISDIR);
  if (const int err = ReadHostFile(*ctx.Fs, r.host, out); err != 0) {
    out.clear();
    return Fail(texts::kCannotRead, path, err);
  }
  return Status::Ok();
}

Status WriteWholeFile(FileServices& ctx, std::string_view path, std::string_view bytes) {
  Status written = WriteFile(ctx, path, bytes, O_TRUNC);
  if (written && ctx.Tally != nullptr) ctx.Tally->Written(path, ResolvePath(ctx, path).host, bytes);
  return written;
}

Status CreateIfMissing(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kFile) return Status::Ok();
  if (r.kind != EntryKind::kMissing) return Fail(texts::kCannotWrite, path, -EISDIR);
  const int fd = ctx.Fs->Open(r.host, O_WRONLY | O_CREAT | O_EXCL, 0666);
  // A file that has appeared since the path was resolved is left alone.
  Changed(ctx, r.host, fd < 0 ? fd : 0, EntryKind::kFile);
  if (fd == -EEXIST) return Status::Ok();
  if (fd < 0) return Fail(texts::kCannotWrite, path, fd);
  if (const int err = ctx.Fs->Close(fd); err != 0) return Fail(texts::kCannotWrite, path, err);
  return Status::Ok();
}

// ---------------------------------------------------------------------------
// Copy, delete, rename, folders.

int MakeFileOfItsOwn(HostFs& fs, const std::string& host) {
  // The file stays open for reading while its name is given to a new file:
  // the bytes are copied from the one to the other, as a copy of the file to
  // that name would write them (and fail where that write would).
  const int in = fs.Open(host, O_RDONLY | O_NOFOLLOW, 0);
  if (in < 0) return in;
  HostStat st;
  int err = fs.StatOpen(in, st);
  if (err == 0) err = fs.Remove(host);
  if (err != 0) {
    (void)fs.Close(in);  // only read
    return err;
  }
  const uint32_t mode = st.mode & 0777;
  const int out = fs.Open(host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, static_cast<int>(mode));
  if (out < 0) {
    (void)fs.Close(in);  // only read
    return out;
  }
  (void)fs.ChangeMode(out, mode);
  char buffer[65536];
  for (;;) {
    const int64_t n = fs.Read(in, buffer, sizeof buffer);
    if (n < 0) err = static_cast<int>(n);
    if (n <= 0) break;
    err = WriteAll(fs, out, std::string_view(buffer, static_cast<std::size_t>(n)));
    if (err != 0) break;
  }
  (void)fs.Close(in);  // only read: closing it can lose nothing
  const int closed = fs.Close(out);
  if (err == 0) err = closed;
  if (err != 0) (void)fs.Remove(host);
  return err;
}

Status CopyFile(FileServices& ctx, std::string_view from, std::string_view to, CopyBy how) {
  const ResolvedPath rf = ResolvePath(ctx, from);
  if (rf.problem != PathProblem::kNone) return rf.status;
  if (rf.kind != EntryKind::kFile) return Fail(texts::kCannotCopy, from, -ENOENT);
  const ResolvedPath rt = ResolvePath(ctx, to);
  if (rt.problem != PathProblem::kNone) return rt.status;
  if (rt.kind != EntryKind::kFile && rt.kind != EntryKind::kMissing) {
    return Fail(texts::kCannotCopy, to, -EISDIR);
  }
  // A copy under its own name, where nothing matches it, keeps the host bytes
  // of that name: a name spelled in code page 932 stays so.
  std::string target = rt.host;
  const std::string from_name = HostBaseName(rf.host);
  if (rt.kind == EntryKind::kMissing && SpellingOf(from_name) == HostSpelling::kCp932 &&
      WrittenName(ctx, to) == from_name) {
    target = JoinHostPath(HostParent(rt.host), from_name);
  }
  bool to_failed = false;
  const int err =
      CopyOrLinkHostBytes(*ctx.Fs, rf.host, target, rt.kind != EntryKind::kMissing, how, to_failed);
  Changed(ctx, target, err, EntryKind::kFile);
  if (err != 0) return Fail(texts::kCannotCopy, to_failed ? to : from, err);
  if (ctx.Tally != nullptr) ctx.Tally->Copied(from, to, rt.host);
  return Status::Ok();
}

Status CopyHostFile(FileServices& ctx, std::string_view from_folder, const FolderEntry& entry,
                    std::string_view to_folder, CopyBy how) {
  ResolvedPath rf, rt;
  if (Status s = CheckFolder(ctx, from_folder, rf); !s) return s;
  if (Status s = CheckFolder(ctx, to_folder, rt); !s) return s;
  const std::string shown = std::string(from_folder) + entry.name;
  if (entry.host_name.empty() || entry.host_name.find('/') != std::string::npos ||
      entry.host_name == "." || entry.host_name == "..") {
    return Fail(texts::kCannotCopy, shown, -EINVAL);
  }
  std::string chosen, a, b;
  EntryKind kind = EntryKind::kMissing;
  int looked = 0;
  const Match match =
      MatchName(ctx, rt.host, SpellingsOfHostName(entry.host_name), chosen, kind, a, b, looked);
  if (match == Match::kClash) {
    std::string shown_a, shown_b;
    ClashNames(a, b, shown_a, shown_b);
    return ClashStatus(std::string(to_folder), shown_a, shown_b);
  }
  if (match == Match::kUnreadable) {
    return Fail(texts::kCannotCopy, std::string(to_folder) + HostNameForDisplay(chosen), looked);
  }
  const std::string target = JoinHostPath(rt.host, chosen);
  if (kind != EntryKind::kFile && kind != EntryKind::kMissing) {
    return Fail(texts::kCannotCopy, std::string(to_folder) + HostNameForDisplay(chosen), -EISDIR);
  }
  bool to_failed = false;
  const int err = CopyOrLinkHostBytes(*ctx.Fs, JoinHostPath(rf.host, entry.host_name), target,
                                      kind != EntryKind::kMissing, how, to_failed);
  Changed(ctx, target, err, EntryKind::kFile);
  if (err != 0) {
    return Fail(texts::kCannotCopy,
                to_failed ? std::string(to_folder) + HostNameForDisplay(chosen) : shown, err);
  }
  return Status::Ok();
}

Status DeleteFile(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kMissing) return Fail(texts::kCannotDelete, path, -ENOENT);
  if (r.kind == EntryKind::kFolder) return Fail(texts::kCannotDelete, path, -EISDIR);
  const int err = ctx.Fs->Remove(r.host);
  Changed(ctx, r.host, err, EntryKind::kMissing);
  if (err != 0) return Fail(texts::kCannotDelete, path, err);
  if (ctx.Tally != nullptr) ctx.Tally->Deleted(path, r.host);
  return Status::Ok();
}

Status RenameFile(FileServices& ctx, std::string_view from, std::string_view to) {
  const ResolvedPath rf = ResolvePath(ctx, from);
  if (rf.problem != PathProblem::kNone) return rf.status;
  if (rf.kind == EntryKind::kMissing) return Fail(texts::kCannotRename, from, -ENOENT);
  const ResolvedPath rt = ResolvePath(ctx, to);
  if (rt.problem != PathProblem::kNone) return rt.status;
  std::string target = rt.host;
  if (rt.host == rf.host) {
    // The same entry under other letter case: the name takes the case as
    // written, in the spelling it has (UTF-8, or code page 932 bytes).
    const std::string written = WrittenName(ctx, to);
    const std::string from_name = HostBaseName(rf.host);
    const std::vector<std::string> spellings = HostSpellingsOf(written);
    if (spellings.empty() || Cp932NameOf(from_name) == written) return Status::Ok();
    const bool cp932 = SpellingOf(from_name) == HostSpelling::kCp932 && spellings.size() > 1;
    target = JoinHostPath(HostParent(rf.host), cp932 ? spellings.back() : spellings.front());
    if (target == rf.host) return Status::Ok();
  } else if (rt.kind == EntryKind::kFolder) {
    return Fail(texts::kCannotRename, to, -EISDIR);
  }
  const int err = ctx.Fs->Rename(rf.host, target);
  if (ctx.Listings != nullptr && err == 0 && rf.kind == EntryKind::kFolder) {
    ctx.Listings->Clear();  // the host paths of everything below it have changed
  } else {
    Changed(ctx, rf.host, err, EntryKind::kMissing);
    Changed(ctx, target, err, rf.kind);
  }
  if (err != 0) return Fail(texts::kCannotRename, from, err);
  return Status::Ok();
}

Status CreateFolder(FileServices& ctx, std::string_view path) {
  ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem == PathProblem::kNone && r.kind == EntryKind::kMissing && ctx.Listings != nullptr) {
    // Folders are few: the one above is looked at afresh, so that a folder
    // another process has made meanwhile, in whatever letter case, is used
    // rather than joined by a second one.
    ctx.Listings->Forget(HostParent(r.host));
    r = ResolvePath(ctx, path);
  }
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kFolder) return Status::Ok();
  if (r.kind != EntryKind::kMissing) return Fail(texts::kCannotCreateFolder, path, -EEXIST);
  int err = ctx.Fs->MakeFolder(r.host);
  // Another process may create the folder (or create and remove something of
  // that name) between the resolution and the mkdir: what stands there then is
  // looked at on the disk. A folder is what was asked for; something that has
  // gone again is tried once more.
  for (int tries = 0; err == -EEXIST && tries < 3; ++tries) {
    const EntryKind now = ctx.Fs->Kind(r.host);
    if (now == EntryKind::kFolder) {
      err = 0;
      break;
    }
    if (now != EntryKind::kMissing) break;
    err = ctx.Fs->MakeFolder(r.host);
  }
  Changed(ctx, r.host, err, EntryKind::kFolder);
  if (err != 0) return Fail(texts::kCannotCreateFolder, path, err);
  return Status::Ok();
}

bool SameFolder(FileServices& ctx, std::string_view a, std::string_view b) {
  const ResolvedPath ra = ResolvePath(ctx, a);
  const ResolvedPath rb = ResolvePath(ctx, b);
  if (ra.problem != PathProblem::kNone || rb.problem != PathProblem::kNone) return false;
  if (ra.kind != EntryKind::kFolder || rb.kind != EntryKind::kFolder) return false;
  uint64_t dev_a = 0, ino_a = 0, dev_b = 0, ino_b = 0;
  if (ctx.Fs->Identity(ra.host, dev_a, ino_a) != 0) return false;
  if (ctx.Fs->Identity(rb.host, dev_b, ino_b) != 0) return false;
  return dev_a == dev_b && ino_a == ino_b;
}

// ---------------------------------------------------------------------------
// OutputFile.

Status OutputFile::Create(FileServices& ctx, std::string_view path) {
  if (Status s = CheckWritable(ctx, path); !s) return s;
  ctx_ = &ctx;
  path_ = path;
  buffer_.clear();
  open_ = true;
  return Status::Ok();
}

Status OutputFile::Close() {
  if (!open_) return Status::Ok();
  open_ = false;
  Status s = WriteWholeFile(*ctx_, path_, buffer_);
  buffer_.clear();
  buffer_.shrink_to_fit();
  return s;
}

}  // namespace ver4
