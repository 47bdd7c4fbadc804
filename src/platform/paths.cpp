/*
 * Turns drive-letter paths in code page 932 into host paths, and answers questions about kind,
 * length and folder contents on top of that. ResolvePath is the centre: it splits the text into
 * names, takes the drive's root, and lets MatchName find each name in the folder reached so far,
 * first as spelled and then by its folded key. The shared state is ctx.Listings, a memory of
 * folder contents that a RunListings object installs for its lifetime; without it the disk is
 * asked each time. Code that changes the disk reports the result through Changed, or later lookups
 * may answer from stale names. Failures travel as a Status whose text Fail builds.
 */
#include "platform/paths.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/files_internal.h"
#include "platform/folder_listings.h"
#include "platform/host_names.h"
#include "platform/host_path.h"
#include "platform/texts.h"

namespace ver4 {

using files_internal::Fail;

// Drops all remembered folder contents but leaves the memory installed, so the run goes on
// remembering from here. Does nothing when no RunListings is in force.
void ForgetRunListings(FileServices& ctx) {
  if (ctx.Listings != nullptr) ctx.Listings->Clear();
}

// Only the outermost object installs a memory: a nested one finds ctx.Listings set, leaves own_
// empty and shares what is there.
RunListings::RunListings(FileServices& ctx) : ctx_(ctx) {
  if (ctx_.Listings != nullptr) return;
  own_ = std::make_unique<FolderListings>();
  ctx_.Listings = own_.get();
}

// An empty own_ means the memory belongs to an outer object, which still needs the pointer. The
// owner clears it here, before own_ itself is destroyed, so that ctx never points at freed
// listings.
RunListings::~RunListings() {
  if (own_) ctx_.Listings = nullptr;
}

namespace {

// Why a host call failed, as a short addition to a failure text.
std::string Reason(int err) {
  // Host calls report failure as -errno, so zero or more means there is no reason to add.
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
  // The call gives null for a number it does not know, and then the number stands alone. Its words
  // are not translated, so no text in the locale's encoding gets into a code page 932 message.
  if (const char* words = ::strerrordesc_np(-err)) text += std::string(": ") + words;
  return text + Cp932Text(texts::kReasonOtherEnd);
}

// Whether a listing that failed with err leaves the names of the folder to be
// examined one by one (a folder that may be searched but not read, or one that
// has just gone), rather than being a failure.
bool ListingMayFail(int err) {
  return err == -EACCES || err == -EPERM || err == -ENOENT || err == -ENOTDIR;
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
  // A host call that takes a C string would end at the NUL and reach a different, shorter path.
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
    // There is no current folder for a drive: "C:DATA" and "C:\DATA" both give the single name
    // DATA.
    rest = path.substr(2);
  } else if (!path.empty() && path[0] == '\\') {
    out.letter = ctx.CurrentDrive;
    rest = path;
  } else {
    return false;
  }
  std::size_t pos = 0;
  // Running up to and including size() lets an empty rest pass once and end. For "C:\A\..\B" the
  // pieces are "", "A", ".." and "B", which leave just B.
  while (pos <= rest.size()) {
    // The second byte of a two-byte character in code page 932 can have the value of "\", so a
    // plain byte search could cut a character in half. "/" is never such a second byte, which is
    // why the search for it below may go by bytes.
    std::size_t end = FindChar(rest, '\\', pos);
    if (end == kNoPos) end = rest.size();
    const std::string_view name = rest.substr(pos, end - pos);
    if (name.find('/') != std::string_view::npos) return false;
    if (name == "..") {
      // This works on the text alone, before any lookup: "C:\NONE\..\A" resolves like "C:\A" even
      // when NONE does not exist.
      if (!out.names.empty()) out.names.pop_back();
    } else if (!name.empty() && name != ".") {
      out.names.emplace_back(name);
    }
    pos = end + 1;
  }
  return true;
}

// Fills in just the problem and its status, so callers must test problem before they use host or
// kind.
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

}  // namespace

namespace files_internal {

// The path is appended byte for byte, so it has to be in code page 932 already, like the text
// around it.
Status Fail(std::u8string_view text, std::string_view path, int err) {
  return Status::Fail(Cp932Text(text) + std::string(path) + Reason(err));
}

// Keeps "nothing is there" (0 with kMissing) apart from "could not be examined" (a negative
// error), so that an unreadable disk is not taken for an absent file.
int KindAt(HostFs& fs, const std::string& path, EntryKind& kind) {
  kind = EntryKind::kMissing;
  HostStat st;
  const int err = fs.Stat(path, /*follow=*/true, st);
  if (err == 0) {
    kind = st.kind;
    return 0;
  }
  if (!NothingThere(err) && err != -ELOOP) return err;
  // Following a link to a missing target fails just like a missing name. A second look at the
  // entry itself tells them apart, so that a dangling link counts as occupying its name.
  HostStat link;
  const int own = fs.Stat(path, /*follow=*/false, link);
  if (own == 0) {
    kind = EntryKind::kOther;  // a link that leads nowhere, or a loop of links
    return 0;
  }
  return NothingThere(own) ? 0 : own;
}

// The name as it stands comes first, since MatchName takes the first spelling for its folded key
// and as its default choice.
std::vector<std::string> SpellingsOfHostName(const std::string& host_name) {
  std::vector<std::string> spellings{host_name};
  if (SpellingOf(host_name) == HostSpelling::kCp932) {
    spellings.push_back(Cp932ToUtf8(host_name).value_or(std::string()));
  }
  return spellings;
}

void ClashNames(const std::string& host_a, const std::string& host_b, std::string& a,
                std::string& b) {
  a = HostNameForDisplay(host_a);
  b = HostNameForDisplay(host_b);
  const HostSpelling spelling_a = SpellingOf(host_a), spelling_b = SpellingOf(host_b);
  // Names stored in different encodings can look identical once converted for display, so each is
  // marked with its encoding in that case. With the same encoding the names themselves show the
  // difference.
  if (spelling_a == spelling_b) return;
  const auto mark = [](HostSpelling spelling) {
    return spelling == HostSpelling::kCp932 ? Cp932Text(texts::kSpelledCp932)
                                            : Cp932Text(texts::kSpelledUtf8);
  };
  a += mark(spelling_a);
  b += mark(spelling_b);
}

// The prefix goes before both names: with "C:\DATA\" the message shows two full paths.
Status ClashStatus(const std::string& prefix, const std::string& a, const std::string& b) {
  return Status::Fail(Cp932Text(texts::kNameClash) + prefix + a + Cp932Text(texts::kNameClashAnd) +
                      prefix + b);
}

// Finds the entry of folder that a written name means. An exact spelling wins over a folded match,
// and two candidates of the same rank are a clash, never a silent choice. spellings must not be
// empty. On kNone, chosen keeps the first spelling, so the caller can still build the path of a
// file to be created; err is nonzero only with kUnreadable.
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
      // Both encodings of one name exist side by side, and nothing in the written path says which
      // is meant.
      if (exact != nullptr) return clash(*exact, spelling);
      exact = &spelling;
    }
    if (exact != nullptr) {
      chosen = *exact;
      kind = listing->kinds.at(chosen);
      return Match::kExact;
    }
    // Reached only without an exact match. If "DATA.TXT" and "Data.txt" share a key, asking for
    // "data.txt" is a clash, while asking for "DATA.TXT" has already been answered above.
    auto it = listing->folded.find(HostNameKey(spellings.front()));
    if (it == listing->folded.end() || it->second.empty()) return Match::kNone;
    if (it->second.size() > 1) return clash(it->second[0], it->second[1]);
    chosen = it->second[0];
    kind = listing->kinds.at(chosen);
    return Match::kFolded;
  }

  // No usable listing: each spelling is examined directly, which also works in a folder that may
  // be searched but not read.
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
  // The loop goes on after a match, because a second entry with the same key makes the name
  // ambiguous.
  for (const HostEntry& entry : entries) {
    if (HostNameKey(entry.name) != key) continue;
    if (found != nullptr) return clash(found->name, entry.name);
    found = &entry;
  }
  if (found == nullptr) return Match::kNone;
  chosen = found->name;
  // The entry may vanish after the listing; kind is then kMissing although the match is kFolded,
  // so callers have to go by kind.
  if ((err = KindAt(fs, JoinHostPath(folder, chosen), kind)) != 0) return Match::kUnreadable;
  return Match::kFolded;
}

// To be called after a change to a host path, with the result of that change. Success is noted as
// the new kind at the path; after a failure the state of the disk is uncertain, so what is
// remembered of the parent folder is dropped.
void Changed(FileServices& ctx, const std::string& path, int err, EntryKind now) {
  if (ctx.Listings == nullptr) return;
  if (err == 0) {
    ctx.Listings->Note(path, now);
  } else {
    ctx.Listings->Forget(HostParent(path));
  }
}

// Takes the last name from the text without touching the disk, so its case stays as written.
// "C:\A\.\b.TXT" gives "b.TXT"; a drive root or a malformed path gives an empty string.
std::string WrittenName(const FileServices& ctx, std::string_view path) {
  DrivePath parts;
  if (!SplitDrivePath(ctx, path, parts) || parts.names.empty()) return {};
  return parts.names.back();
}

// r is filled in on failure too, but names a usable folder only when the status is Ok.
Status CheckFolder(FileServices& ctx, std::string_view folder, ResolvedPath& r) {
  r = ResolvePath(ctx, folder);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind == EntryKind::kMissing) return Fail(texts::kFolderMissing, folder);
  if (r.kind != EntryKind::kFolder) return Fail(texts::kNotAFolder, folder);
  return Status::Ok();
}

}  // namespace files_internal

using namespace files_internal;

// ---------------------------------------------------------------------------
// Resolution.

ResolvedPath ResolvePath(FileServices& ctx, std::string_view path) {
  // A missing end is not a problem: the result has kind kMissing and the host path where the entry
  // would be. If the disk has DATA but no New in it, "C:\data\New\x.txt" gives
  // root/DATA/New/x.txt.
  DrivePath parts;
  if (!SplitDrivePath(ctx, path, parts)) {
    return Problem(PathProblem::kMalformed, Fail(texts::kPathInvalid, path));
  }
  Status status;
  const auto root = ctx.Drives.Root(parts.letter);
  if (!root) return Problem(PathProblem::kNoSuchDrive, Fail(texts::kNoSuchDrive, path));
  // A root already in the memory was found before, which spares one examination of the disk per
  // resolved path.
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
    // Tested when a further name follows, so a path may end at a file but not pass through one.
    // For "C:\A.TXT\B" the message names "C:\A.TXT", the level at fault.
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
    // The name found on disk is used here, not the written one; with no match, chosen is the first
    // spelling and kind is kMissing.
    r.host = JoinHostPath(r.host, chosen);
    r.kind = kind;
  }
  return r;
}

Status MakeDriveCurrent(FileServices& ctx, char letter) {
  Status status;
  if (!DriveRoot(ctx, letter, status)) return status;
  // Stored in upper case because SplitDrivePath copies CurrentDrive as it is. A failed check
  // returns earlier and leaves the current drive unchanged.
  ctx.CurrentDrive =
      (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  return Status::Ok();
}

// Every failure becomes -1, whether the file is absent or unreadable; MeasureFile tells these
// apart.
int64_t FileLength(FileServices& ctx, std::string_view path) {
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem != PathProblem::kNone || r.kind != EntryKind::kFile) return -1;
  const int64_t size = ctx.Fs->Size(r.host);
  return size < 0 ? -1 : size;
}

// Ok with length -1 means that there is no file to measure, which includes folders, malformed
// paths and name clashes. Only a failure to read gives a failing status. kind may be null.
Status MeasureFile(FileServices& ctx, std::string_view path, int64_t& length, EntryKind* kind) {
  length = -1;
  if (kind != nullptr) *kind = EntryKind::kMissing;
  const ResolvedPath r = ResolvePath(ctx, path);
  if (r.problem == PathProblem::kUnreadable) return r.status;
  if (r.problem != PathProblem::kNone) return Status::Ok();
  if (kind != nullptr) *kind = r.kind;
  if (r.kind != EntryKind::kFile) return Status::Ok();
  const int64_t size = ctx.Fs->Size(r.host);
  if (NothingThere(static_cast<int>(size))) {
    if (kind != nullptr) *kind = EntryKind::kMissing;  // gone since it was found
    return Status::Ok();
  }
  if (size < 0) return Fail(texts::kCannotRead, path, static_cast<int>(size));
  length = size;
  return Status::Ok();
}

// False also when the path could not be examined, so it does not prove that the name is free.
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
  // Reads the disk even when the folder is remembered, and the fresh entries then replace the
  // memory.
  if (const int err = ctx.Fs->List(r.host, entries); err != 0) {
    return Fail(texts::kCannotRead, folder, err);
  }
  // Has to come before the loop, which moves the names out of entries.
  if (ctx.Listings != nullptr) ctx.Listings->Refresh(*ctx.Fs, r.host, entries);
  out.reserve(entries.size());
  for (HostEntry& entry : entries) {
    FolderEntry e;
    if (auto name = Cp932NameOf(entry.name)) {
      e.name = std::move(*name);
    } else {
      // A name with no form in code page 932 is still listed, with a text for display only;
      // host_name keeps the real one.
      e.has_name = false;
      e.name = HostNameForDisplay(entry.name);
    }
    e.host_name = std::move(entry.name);
    e.kind = entry.kind;
    out.push_back(std::move(e));
  }
  return Status::Ok();
}

// Entries whose host name starts with a dot are left out here, whereas ListSubFolders keeps them.
// When the listing fails, out is empty.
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

// Fails only when reading fails: a missing folder, a file in its place or a path with another
// problem is Ok here.
Status CheckFolderReadable(FileServices& ctx, std::string_view folder) {
  const ResolvedPath r = ResolvePath(ctx, folder);
  if (r.problem == PathProblem::kUnreadable) return r.status;
  if (r.problem != PathProblem::kNone) return Status::Ok();
  if (r.kind != EntryKind::kFolder && r.kind != EntryKind::kMissing) return Status::Ok();
  // A folder that cannot be examined at all (a level above it that may not be
  // searched) resolves as missing: its listing tells why.
  std::vector<HostEntry> entries;
  const int err = ctx.Fs->List(r.host, entries);
  if (NothingThere(err)) return Status::Ok();
  if (err != 0) return Fail(texts::kCannotReadFolder, folder, err);
  if (ctx.Listings != nullptr) ctx.Listings->Refresh(*ctx.Fs, r.host, entries);
  return Status::Ok();
}

// Reports the first clash in listing order. With A.TXT, b.txt and a.txt, where the first and last
// share a key, the third insertion fails and finds index 0. A folder that cannot be listed also
// gives false.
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

std::string FailureReason(int err) {
  return Reason(err);
}

}  // namespace ver4
