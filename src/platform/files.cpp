#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/file_tally.h"
#include "platform/host_names.h"
#include "platform/host_path.h"
#include "platform/texts.h"

namespace ver4 {

// ---------------------------------------------------------------------------
// The folder listings of a run.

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
      if (found != -ENOENT && found != -ENOTDIR) err = found;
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
        if (listed != -ENOENT && listed != -ENOTDIR) err = listed;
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

void ForgetRunListings(FileServices& ctx) {
  if (ctx.Listings != nullptr) ctx.Listings->Clear();
}

RunListings::RunListings(FileServices& ctx) : ctx_(ctx) {
  if (ctx_.Listings != nullptr) return;
  own_ = std::make_unique<FolderListings>();
  ctx_.Listings = own_.get();
}

RunListings::~RunListings() {
  if (own_) ctx_.Listings = nullptr;
}

namespace {

// ---------------------------------------------------------------------------
// Failure texts.

// Why a host call failed, as a short addition to a failure text.
std::string Reason(int err) {
  if (err >= 0) return {};
  switch (-err) {
    case ENOSPC:
    case EDQUOT:
      return Cp932Text(texts::kDiskFull);
    case EACCES:
    case EPERM:
      return Cp932Text(texts::kReasonAccessDenied);
    case EROFS:
      return Cp932Text(texts::kReasonReadOnly);
    case ENOENT:
      return Cp932Text(texts::kReasonNotFound);
    case EISDIR:
      return Cp932Text(texts::kReasonIsAFolder);
    case ENOTDIR:
      return Cp932Text(texts::kReasonNotAFolder);
    case ELOOP:
      return Cp932Text(texts::kReasonLinkLoop);
    case EIO:
      return Cp932Text(texts::kReasonIoError);
    case EBUSY:
    case ETXTBSY:
      return Cp932Text(texts::kReasonInUse);
    case ENAMETOOLONG:
      return Cp932Text(texts::kReasonNameTooLong);
    case EEXIST:
    case ENOTEMPTY:
      return Cp932Text(texts::kReasonExists);
    default:
      break;
  }
  // Anything rarer: its number, and the system's own words for it.
  std::string text = Cp932Text(texts::kReasonOther) + std::to_string(-err);
  if (const char* words = ::strerrordesc_np(-err)) text += std::string(": ") + words;
  return text + Cp932Text(texts::kReasonOtherEnd);
}

Status Fail(std::u8string_view text, std::string_view path, int err = 0) {
  return Status::Fail(Cp932Text(text) + std::string(path) + Reason(err));
}

// ---------------------------------------------------------------------------
// What stands at a host path.

// The kind of the entry at host path `path` (a symbolic link counts as what it
// points at; one that leads nowhere is kOther): 0, or the system's reason when
// the entry cannot be examined. kMissing only where the system says that
// nothing is there.
int KindAt(HostFs& fs, const std::string& path, EntryKind& kind) {
  kind = EntryKind::kMissing;
  HostStat st;
  const int err = fs.Stat(path, /*follow=*/true, st);
  if (err == 0) {
    kind = st.kind;
    return 0;
  }
  if (err != -ENOENT && err != -ENOTDIR && err != -ELOOP) return err;
  HostStat link;
  const int own = fs.Stat(path, /*follow=*/false, link);
  if (own == 0) {
    kind = EntryKind::kOther;  // a link that leads nowhere, or a loop of links
    return 0;
  }
  return own == -ENOENT || own == -ENOTDIR ? 0 : own;
}

// Whether a listing that failed with err leaves the names of the folder to be
// examined one by one (a folder that may be searched but not read, or one that
// has just gone), rather than being a failure.
bool ListingMayFail(int err) {
  return err == -EACCES || err == -EPERM || err == -ENOENT || err == -ENOTDIR;
}

// ---------------------------------------------------------------------------
// Names.

// The host spellings that a host name stands for besides itself: the UTF-8
// text of a name spelled in code page 932 (a copy of it matches either).
std::vector<std::string> SpellingsOfHostName(const std::string& host_name) {
  std::vector<std::string> spellings{host_name};
  if (SpellingOf(host_name) == HostSpelling::kCp932) {
    spellings.push_back(Cp932ToUtf8(host_name).value_or(std::string()));
  }
  return spellings;
}

// The two names of a clash as a message shows them (code page 932): each by
// its name, and where one is spelled in UTF-8 and the other in code page 932,
// each followed by its spelling, since the names may then look the same.
void ClashNames(const std::string& host_a, const std::string& host_b, std::string& a,
                std::string& b) {
  a = HostNameForDisplay(host_a);
  b = HostNameForDisplay(host_b);
  const HostSpelling spelling_a = SpellingOf(host_a), spelling_b = SpellingOf(host_b);
  if (spelling_a == spelling_b) return;
  const auto mark = [](HostSpelling spelling) {
    return spelling == HostSpelling::kCp932 ? Cp932Text(texts::kSpelledCp932)
                                            : Cp932Text(texts::kSpelledUtf8);
  };
  a += mark(spelling_a);
  b += mark(spelling_b);
}

// The failure text of a clash in the folder shown as prefix (its drive-letter
// path, ending with "\\").
Status ClashStatus(const std::string& prefix, const std::string& a, const std::string& b) {
  return Status::Fail(Cp932Text(texts::kNameClash) + prefix + a + Cp932Text(texts::kNameClashAnd) +
                      prefix + b);
}

enum class Match { kExact, kFolded, kNone, kClash, kUnreadable };

// Finds the entry of host folder `folder` that a name means, given as the host
// spellings it has (see HostSpellingsOf; all share one HostNameKey): an entry
// of exactly one of those spellings, else the one entry of the same key. An
// entry of each spelling, or several of the key and none exact, is a clash.
// chosen is the host name to use (the first spelling when nothing matches) and
// kind what stands there; clash_a and clash_b are the host names of a clash.
// kUnreadable when the folder or an entry could not be examined: err holds the
// system's reason.
Match MatchName(FileServices& ctx, const std::string& folder,
                const std::vector<std::string>& spellings, std::string& chosen, EntryKind& kind,
                std::string& clash_a, std::string& clash_b, int& err) {
  HostFs& fs = *ctx.Fs;
  chosen = spellings.front();
  kind = EntryKind::kMissing;
  err = 0;
  const auto clash = [&](const std::string& a, const std::string& b) {
    clash_a = a;
    clash_b = b;
    return Match::kClash;
  };
  const FolderListings::Folder* listing =
      ctx.Listings != nullptr ? ctx.Listings->Of(fs, folder, err) : nullptr;
  if (err != 0) return Match::kUnreadable;
  if (listing != nullptr && listing->listed) {
    const std::string* exact = nullptr;
    for (const std::string& spelling : spellings) {
      if (!listing->kinds.contains(spelling)) continue;
      if (exact != nullptr) return clash(*exact, spelling);
      exact = &spelling;
    }
    if (exact != nullptr) {
      chosen = *exact;
      kind = listing->kinds.at(chosen);
      return Match::kExact;
    }
    auto it = listing->folded.find(HostNameKey(spellings.front()));
    if (it == listing->folded.end() || it->second.empty()) return Match::kNone;
    if (it->second.size() > 1) return clash(it->second[0], it->second[1]);
    chosen = it->second[0];
    kind = listing->kinds.at(chosen);
    return Match::kFolded;
  }

  const std::string* exact = nullptr;
  for (const std::string& spelling : spellings) {
    EntryKind here = EntryKind::kMissing;
    if ((err = KindAt(fs, JoinHostPath(folder, spelling), here)) != 0) return Match::kUnreadable;
    if (here == EntryKind::kMissing) continue;
    if (exact != nullptr) return clash(*exact, spelling);
    exact = &spelling;
    kind = here;
  }
  if (exact != nullptr) {
    chosen = *exact;
    return Match::kExact;
  }
  // A folder that cannot be listed (nor, during a run, is tried again) has
  // only the names that match exactly.
  std::vector<HostEntry> entries;
  if (listing != nullptr) return Match::kNone;
  if (const int listed = fs.List(folder, entries); listed != 0) {
    if (ListingMayFail(listed)) return Match::kNone;
    err = listed;
    return Match::kUnreadable;
  }
  const std::string key = HostNameKey(spellings.front());
  const HostEntry* found = nullptr;
  for (const HostEntry& entry : entries) {
    if (HostNameKey(entry.name) != key) continue;
    if (found != nullptr) return clash(found->name, entry.name);
    found = &entry;
  }
  if (found == nullptr) return Match::kNone;
  chosen = found->name;
  if ((err = KindAt(fs, JoinHostPath(folder, chosen), kind)) != 0) return Match::kUnreadable;
  return Match::kFolded;
}

// What the run's listings learn from a change made at host path `path`: on
// success (err 0) the entry there is now of kind `now` (kMissing: gone); after
// a failure what the folder holds is uncertain, and it is listed again at its
// next use.
void Changed(FileServices& ctx, const std::string& path, int err, EntryKind now) {
  if (ctx.Listings == nullptr) return;
  if (err == 0) {
    ctx.Listings->Note(path, now);
  } else {
    ctx.Listings->Forget(HostParent(path));
  }
}

// A drive-letter path taken apart: the letter and its names (code page 932).
struct DrivePath {
  char letter = 0;
  std::vector<std::string> names;
};

// Splits at "\" walking characters; empty names and "." are dropped, ".." takes
// back one name (never above the drive root). False for a text that is not a
// drive-letter path, or that holds a NUL byte or a "/" in a name.
bool SplitDrivePath(const FileServices& ctx, std::string_view path, DrivePath& out) {
  if (path.find('\0') != std::string_view::npos) return false;
  std::string_view rest;
  if (path.size() >= 2 && path[1] == ':') {
    const char c = path[0];
    if (c >= 'a' && c <= 'z') {
      out.letter = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      out.letter = c;
    } else {
      return false;
    }
    rest = path.substr(2);
  } else if (!path.empty() && path[0] == '\\') {
    out.letter = ctx.CurrentDrive;
    rest = path;
  } else {
    return false;
  }
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = FindChar(rest, '\\', pos);
    if (end == kNoPos) end = rest.size();
    const std::string_view name = rest.substr(pos, end - pos);
    if (name.find('/') != std::string_view::npos) return false;
    if (name == "..") {
      if (!out.names.empty()) out.names.pop_back();
    } else if (!name.empty() && name != ".") {
      out.names.emplace_back(name);
    }
    pos = end + 1;
  }
  return true;
}

ResolvedPath Problem(PathProblem problem, Status status) {
  ResolvedPath r;
  r.problem = problem;
  r.status = std::move(status);
  return r;
}

// Resolves a drive root: no such drive, or not ready.
std::optional<std::string> DriveRoot(FileServices& ctx, char letter, Status& status) {
  const std::string shown = std::string(1, letter) + ":";
  const auto root = ctx.Drives.Root(letter);
  if (!root) {
    status = Fail(texts::kNoSuchDrive, shown);
    return std::nullopt;
  }
  if (ctx.Fs->Kind(*root) != EntryKind::kFolder) {
    status = Fail(texts::kDriveNotReady, shown);
    return std::nullopt;
  }
  return root;
}

// The written last name of a path (code page 932); empty when there is none.
std::string WrittenName(const FileServices& ctx, std::string_view path) {
  DrivePath parts;
  if (!SplitDrivePath(ctx, path, parts) || parts.names.empty()) return {};
  return parts.names.back();
}

// ---------------------------------------------------------------------------
// Whole reads and writes on host paths. Each returns 0 or -errno.

int WriteAll(HostFs& fs, int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int64_t n = fs.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) return static_cast<int>(n);
    if (n == 0) return -EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadAll(HostFs& fs, int fd, std::string& out) {
  out.clear();
  const int64_t size = fs.FileSize(fd);
  if (size > 0) out.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    const int64_t n = fs.Read(fd, buffer, sizeof buffer);
    if (n < 0) return static_cast<int>(n);
    if (n == 0) return 0;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// A file that is created anew where a link stands (a symbolic link, or one name
// of a file with several) replaces the link instead of writing through it into
// the file that the link shares, which may be one of the source folder.
int DetachLink(HostFs& fs, const std::string& host) {
  if (!fs.IsLinked(host)) return 0;
  const int removed = fs.Remove(host);
  return removed == -ENOENT ? 0 : removed;
}

// present: whether anything stands at host now.
int WriteHostFile(HostFs& fs, const std::string& host, bool present, std::string_view bytes,
                  int flags) {
  if (present && (flags & O_TRUNC) != 0) {
    if (const int err = DetachLink(fs, host); err != 0) return err;
  }
  const int fd = fs.Open(host, O_WRONLY | O_CREAT | flags, 0666);
  if (fd < 0) return fd;
  int err = WriteAll(fs, fd, bytes);
  const int closed = fs.Close(fd);
  if (err == 0) err = closed;
  return err;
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

Status CheckFolder(FileServices& ctx, std::string_view folder, ResolvedPath& r) {
  r = ResolvePath(ctx, folder);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kMissing) return Fail(texts::kFolderMissing, folder);
  if (r.kind != EntryKind::kFolder) return Fail(texts::kNotAFolder, folder);
  return Status::Ok();
}

}  // namespace

// ---------------------------------------------------------------------------
// Resolution.

ResolvedPath ResolvePath(FileServices& ctx, std::string_view path) {
  DrivePath parts;
  if (!SplitDrivePath(ctx, path, parts)) {
    return Problem(PathProblem::kMalformed, Fail(texts::kPathInvalid, path));
  }
  Status status;
  const auto root = ctx.Drives.Root(parts.letter);
  if (!root) return Problem(PathProblem::kNoSuchDrive, Fail(texts::kNoSuchDrive, path));
  const bool known_root = ctx.Listings != nullptr && ctx.Listings->Known(*root);
  if (!known_root) {
    EntryKind root_kind = EntryKind::kMissing;
    if (const int err = KindAt(*ctx.Fs, *root, root_kind); err != 0) {
      return Problem(PathProblem::kUnreadable, Fail(texts::kCannotRead, path, err));
    }
    if (root_kind != EntryKind::kFolder) {
      return Problem(PathProblem::kNotReady, Fail(texts::kDriveNotReady, path));
    }
  }

  ResolvedPath r;
  r.host = *root;
  r.kind = EntryKind::kFolder;
  std::string shown = std::string(1, parts.letter) + ":";  // the levels walked so far
  for (const std::string& name : parts.names) {
    const std::vector<std::string> spellings = HostSpellingsOf(name);
    if (spellings.empty()) {
      return Problem(PathProblem::kUnconvertible, Fail(texts::kPathInvalid, path));
    }
    const std::string folder_shown = shown;
    shown += '\\';
    shown += name;
    if (r.kind == EntryKind::kMissing) {
      // Below a missing folder every name stays as written, in UTF-8.
      r.host = JoinHostPath(r.host, spellings.front());
      continue;
    }
    if (r.kind != EntryKind::kFolder) {
      return Problem(PathProblem::kThroughFile, Fail(texts::kNotAFolder, folder_shown));
    }
    std::string chosen, a, b;
    EntryKind kind = EntryKind::kMissing;
    int err = 0;
    const Match match = MatchName(ctx, r.host, spellings, chosen, kind, a, b, err);
    if (match == Match::kUnreadable) {
      return Problem(PathProblem::kUnreadable, Fail(texts::kCannotRead, path, err));
    }
    if (match == Match::kClash) {
      std::string shown_a, shown_b;
      ClashNames(a, b, shown_a, shown_b);
      ResolvedPath clash =
          Problem(PathProblem::kCaseClash, ClashStatus(folder_shown + "\\", shown_a, shown_b));
      clash.clash_a = std::move(shown_a);
      clash.clash_b = std::move(shown_b);
      return clash;
    }
    r.host = JoinHostPath(r.host, chosen);
    r.kind = kind;
  }
  return r;
}

Status MakeDriveCurrent(FileServices& ctx, char letter) {
  Status status;
  if (!DriveRoot(ctx, letter, status)) return status;
  ctx.CurrentDrive =
      (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  return Status::Ok();
}

int64_t FileLength(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone || r.kind != EntryKind::kFile) return -1;
  const int64_t size = ctx.Fs->Size(r.host);
  return size < 0 ? -1 : size;
}

Status MeasureFile(FileServices& ctx, std::string_view path, int64_t& length, EntryKind* kind) {
  length = -1;
  if (kind != nullptr) *kind = EntryKind::kMissing;
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem == PathProblem::kUnreadable) return r.status;
  if (r.problem != PathProblem::kNone) return Status::Ok();
  if (kind != nullptr) *kind = r.kind;
  if (r.kind != EntryKind::kFile) return Status::Ok();
  const int64_t size = ctx.Fs->Size(r.host);
  if (size == -ENOENT || size == -ENOTDIR) {
    if (kind != nullptr) *kind = EntryKind::kMissing;  // gone since it was found
    return Status::Ok();
  }
  if (size < 0) return Fail(texts::kCannotRead, path, static_cast<int>(size));
  length = size;
  return Status::Ok();
}

bool FileExists(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  return r.problem == PathProblem::kNone && r.kind == EntryKind::kFile;
}

bool FolderExists(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  return r.problem == PathProblem::kNone && r.kind == EntryKind::kFolder;
}

// ---------------------------------------------------------------------------
// Listings.

Status ListFolder(FileServices& ctx, std::string_view folder, std::vector<FolderEntry>& out) {
  out.clear();
  ResolvedPath r;
  if (Status s = CheckFolder(ctx, folder, r); !s) return s;
  std::vector<HostEntry> entries;
  if (const int err = ctx.Fs->List(r.host, entries); err != 0) {
    return Fail(texts::kCannotRead, folder, err);
  }
  if (ctx.Listings != nullptr) ctx.Listings->Refresh(*ctx.Fs, r.host, entries);
  out.reserve(entries.size());
  for (HostEntry& entry : entries) {
    FolderEntry e;
    if (auto name = Cp932NameOf(entry.name)) {
      e.name = std::move(*name);
    } else {
      e.has_name = false;
      e.name = HostNameForDisplay(entry.name);
    }
    e.host_name = std::move(entry.name);
    e.kind = entry.kind;
    out.push_back(std::move(e));
  }
  return Status::Ok();
}

Status ListPlainFiles(FileServices& ctx, std::string_view folder, std::vector<FolderEntry>& out) {
  std::vector<FolderEntry> all;
  Status s = ListFolder(ctx, folder, all);
  out.clear();
  for (FolderEntry& e : all) {
    if (e.kind == EntryKind::kFile && !e.host_name.starts_with('.')) out.push_back(std::move(e));
  }
  return s;
}

Status ListSubFolders(FileServices& ctx, std::string_view folder, std::vector<FolderEntry>& out) {
  std::vector<FolderEntry> all;
  Status s = ListFolder(ctx, folder, all);
  out.clear();
  for (FolderEntry& e : all) {
    if (e.kind == EntryKind::kFolder) out.push_back(std::move(e));
  }
  return s;
}

Status CheckFolderReadable(FileServices& ctx, std::string_view folder) {
  const ResolvedPath r = ResolvePath(ctx, folder);
  if (r.problem == PathProblem::kUnreadable) return r.status;
  if (r.problem != PathProblem::kNone) return Status::Ok();
  if (r.kind != EntryKind::kFolder && r.kind != EntryKind::kMissing) return Status::Ok();
  // A folder that cannot be examined at all (a level above it that may not be
  // searched) resolves as missing: its listing tells why.
  std::vector<HostEntry> entries;
  const int err = ctx.Fs->List(r.host, entries);
  if (err == -ENOENT || err == -ENOTDIR) return Status::Ok();
  if (err != 0) return Fail(texts::kCannotReadFolder, folder, err);
  if (ctx.Listings != nullptr) ctx.Listings->Refresh(*ctx.Fs, r.host, entries);
  return Status::Ok();
}

bool FindCaseClash(FileServices& ctx, std::string_view folder, std::string& a, std::string& b) {
  std::vector<FolderEntry> files;
  if (!ListPlainFiles(ctx, folder, files)) return false;
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto [it, inserted] = seen.emplace(HostNameKey(files[i].host_name), i);
    if (!inserted) {
      ClashNames(files[it->second].host_name, files[i].host_name, a, b);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Whole files.

Status ReadWholeFile(FileServices& ctx, std::string_view path, std::string& out) {
  out.clear();
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kMissing) return Fail(texts::kFileMissing, path);
  if (r.kind != EntryKind::kFile) return Fail(texts::kCannotRead, path, -EISDIR);
  HostFs& fs = *ctx.Fs;
  const int fd = fs.Open(r.host, O_RDONLY, 0);
  if (fd < 0) return Fail(texts::kCannotRead, path, fd);
  const int err = ReadAll(fs, fd, out);
  (void)fs.Close(fd);  // only read: closing it can lose nothing
  if (err != 0) {
    out.clear();
    return Fail(texts::kCannotRead, path, err);
  }
  return Status::Ok();
}

namespace {

Status WriteFile(FileServices& ctx, std::string_view path, std::string_view bytes, int flags) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kFolder) return Fail(texts::kCannotWrite, path, -EISDIR);
  const int err = WriteHostFile(*ctx.Fs, r.host, r.kind != EntryKind::kMissing, bytes, flags);
  Changed(ctx, r.host, err, EntryKind::kFile);
  if (err != 0) return Fail(texts::kCannotWrite, path, err);
  return Status::Ok();
}

// A failure of ReplaceFileSafely that leaves the file as it was.
ReplaceStatus NotReplaced(Status failure) {
  return ReplaceStatus{std::move(failure), false};
}

}  // namespace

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

namespace {

// Gives the open file fd the owner uid (-1: any), the group gid and the
// permission bits mode, where the system allows it: the owner only for the
// super-user, the group only of the process's groups. True when the file has
// the group and mode asked for afterwards (or nothing can be known of it).
bool GiveAttributes(HostFs& fs, int fd, int64_t uid, uint32_t gid, uint32_t mode) {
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

// The failure of a replace refused because path is a link that is not to be
// followed into target.
Status UntrustedLink(std::string_view path, const std::string& target) {
  return Status::Fail(Cp932Text(texts::kUntrustedLink) + std::string(path) +
                      Cp932Text(texts::kLinkTargetBefore) + Utf8ToCp932ForDisplay(target) +
                      Cp932Text(texts::kNoteAfter));
}

}  // namespace

Status StageReplacement(FileServices& ctx, std::string_view path, std::string_view bytes,
                        StagedReplacement& staged, ReplaceIn where) {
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
  if (err == 0) err = fs.Sync(fd);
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

// ---------------------------------------------------------------------------
// Copy, delete, rename, folders.

Status CopyFile(FileServices& ctx, std::string_view from, std::string_view to) {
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
      CopyHostBytes(*ctx.Fs, rf.host, target, rt.kind != EntryKind::kMissing, to_failed);
  Changed(ctx, target, err, EntryKind::kFile);
  if (err != 0) return Fail(texts::kCannotCopy, to_failed ? to : from, err);
  if (ctx.Tally != nullptr) ctx.Tally->Copied(from, to, rt.host);
  return Status::Ok();
}

Status CopyHostFile(FileServices& ctx, std::string_view from_folder, const FolderEntry& entry,
                    std::string_view to_folder) {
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
  const int err = CopyHostBytes(*ctx.Fs, JoinHostPath(rf.host, entry.host_name), target,
                                kind != EntryKind::kMissing, to_failed);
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

namespace {

Status CheckWritable(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind != EntryKind::kFile && r.kind != EntryKind::kMissing) {
    return Fail(texts::kCannotWrite, path, -EISDIR);
  }
  return Status::Ok();
}

}  // namespace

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

// ---------------------------------------------------------------------------
// FolderLock.

FolderLock::~FolderLock() {
  // A lock file is only locked, never written through this descriptor.
  if (fd_ >= 0) (void)fs_->Close(fd_);
}

namespace {

// The lock file holds the process id of its holder, written by each holder in
// a fixed width, so that it never needs to be cut short.
constexpr std::size_t kHolderWidth = 12;

int64_t HolderOf(HostFs& fs, int fd) {
  char text[kHolderWidth] = {};
  const int64_t n = fs.PRead(fd, text, sizeof text, 0);
  int64_t pid = 0;
  for (int64_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && pid < (int64_t{1} << 40); ++i) {
    pid = pid * 10 + (text[i] - '0');
  }
  return pid;
}

// Opens the lock file at host path host without following a link: created
// with the folder's group and its permissions for group and others (so that
// every member of a team may lock it, whatever the creator's umask), opened
// read-only where it cannot be opened for writing (a lock needs no write
// access; writable is then false). -ELOOP for a link (symbolic or hard) or
// anything but a plain file, which is neither written nor locked.
int OpenLockFile(HostFs& fs, const std::string& host, bool& writable) {
  writable = true;
  HostStat st;
  const int seen = fs.Stat(host, false, st);
  // A second name of another file (a hard link) would have that file's
  // first bytes overwritten just as a symbolic link would.
  if (seen == 0 && (st.kind != EntryKind::kFile || st.links > 1)) return -ELOOP;
  int fd = -ENOENT;
  if (seen == -ENOENT) {
    fd = fs.Open(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      HostStat folder;
      if (fs.Stat(HostParent(host), true, folder) == 0) {
        (void)GiveAttributes(fs, fd, -1, folder.gid, SharedFileMode(folder.mode));
      }
      return fd;
    }
  }
  // A lock file another member has just created is theirs alone until they
  // have given it the folder's group and permissions, an instant later: a
  // refusal is tried again for about a second before it counts.
  for (int tries = 0;; ++tries) {
    if (fd == -ENOENT || fd == -EEXIST || fd == -EACCES) fd = fs.Open(host, O_RDWR | O_NOFOLLOW, 0);
    if (fd == -EACCES || fd == -EPERM || fd == -EROFS) {
      writable = false;
      fd = fs.Open(host, O_RDONLY | O_NOFOLLOW, 0);
    }
    if (fd != -EACCES || tries == 50) break;
    writable = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd < 0) return fd;
  // What was opened is what was looked at: a plain file.
  if (fs.StatOpen(fd, st) != 0 || st.kind != EntryKind::kFile || st.links > 1) {
    (void)fs.Close(fd);  // nothing written through it
    return -ELOOP;
  }
  return fd;
}

}  // namespace

Status FolderLock::Acquire(FileServices& ctx, std::string_view folder, std::string_view lock_name,
                           const LockWaiter& waiter) {
  if (fd_ >= 0) (void)fs_->Close(fd_);  // only locked, never written through
  fd_ = -1;
  const std::string path = std::string(folder) + std::string(lock_name);
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone) return r.status;
  HostFs& fs = *ctx.Fs;
  bool writable = true;
  const int fd = OpenLockFile(fs, r.host, writable);
  if (fd == -ELOOP) return Fail(texts::kLockFileNotPlain, path);
  if (fd < 0) return Fail(texts::kCannotLock, folder, fd);
  int err = 0;
  if (!waiter) {
    err = fs.Lock(fd);
  } else {
    // Tried again and again, so that the one waiting can be told, and can
    // stop waiting, while another process holds the lock.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while ((err = fs.TryLock(fd)) == -EWOULDBLOCK || err == -EAGAIN) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (waited >= 1000 && !waiter(LockWait{waited, HolderOf(fs, fd)})) {
        (void)fs.Close(fd);  // nothing written through it yet
        return Fail(texts::kCannotLock, folder);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (err != 0) {
    (void)fs.Close(fd);  // nothing written through it yet
    return Fail(texts::kCannotLock, folder, err);
  }
  std::string holder = std::to_string(::getpid());
  holder.resize(kHolderWidth - 1, ' ');
  holder += '\n';
  // At the start of the file, where the descriptor opened; only ever shown to
  // one who waits, so a failure is no failure of the lock (nor a lock file
  // opened read-only).
  if (writable) (void)fs.Write(fd, holder.data(), holder.size());
  fs_ = ctx.Fs;
  fd_ = fd;
  // Other processes change the folder only under its lock: what the run's
  // listing holds of it may be out of date until now.
  if (ctx.Listings != nullptr) ctx.Listings->Forget(HostParent(r.host));
  return Status::Ok();
}

std::string FailureReason(int err) {
  return Reason(err);
}

}  // namespace ver4
