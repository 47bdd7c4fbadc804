#include "run/staged_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host_io.h"
#include "platform/host_path.h"
#include "platform/lock_holder.h"
#include "platform/sealed_fields.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

const std::string& Text(std::u8string_view text) {
  return Cp932Text(text);
}

// The journal, and the mark that makes a staging folder this program's own.
//
// Both are sealed fields (see sealed_fields.h) after a heading line: a key
// byte, then its value.
// The mark, a file beside the staging folder, names the staging folder (its
// device and inode), the folder it sits in, the destination (its device and
// inode, "-" while it is missing) and its host name, and carries a random id.
// The journal names the destination in the same way and carries the id of
// its staging folder's mark, then "M" and the host name of each file moved
// in, "R" and that of each file removed. Each is sealed by "S" and the
// checksum of the bytes before it. What proves a leftover to be an earlier
// run's is its form together with its owner (see Examine below); the seal only
// tells damage.
constexpr std::string_view kJournalHeading = "ver4conv-journal 2\n";
// The journal of the previous version of the program: its entries only.
constexpr std::string_view kJournalHeadingV1 = "ver4conv-journal 1\n";
constexpr std::string_view kMarkHeading = "ver4conv-staging 1\n";
constexpr std::string_view kSealKey = "S";
constexpr std::size_t kNameMax = 255;  // bytes of one name on the host
// No mark or journal of this program comes near these sizes.
constexpr int64_t kMarkMaxBytes = 4096;
constexpr int64_t kJournalMaxBytes = int64_t{256} << 20;

// The device and inode of a folder.
struct Id {
  uint64_t dev = 0, ino = 0;
  bool operator==(const Id&) const = default;
};

std::string IdText(const Id& id) {
  return std::to_string(id.dev) + ":" + std::to_string(id.ino);
}

bool ParseId(std::string_view text, Id& id) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  auto number = [](std::string_view digits, uint64_t& out) {
    if (digits.size() > 20) return false;
    out = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
  };
  return number(text.substr(0, colon), id.dev) && number(text.substr(colon + 1), id.ino);
}

std::string RandomId() {
  std::random_device random;
  std::string id;
  for (int i = 0; i < 4; ++i) {
    const uint64_t word = (static_cast<uint64_t>(random()) << 32) ^ random();
    id += Hex64(word).substr(8);
  }
  return id;
}

// One name of a folder: no "/", not "." or "..", not empty, no NUL.
bool PlainName(std::string_view name) {
  return !name.empty() && name.size() <= kNameMax && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

struct Mark {
  std::string id;
  Id folder;  // the staging folder
  Id place;   // the folder it sits in
  bool destination_missing = false;
  Id destination;
  std::string name;  // the destination's host name
};

std::string EncodeMark(const Mark& mark) {
  SealedFieldsWriter out(kMarkHeading);
  out.Add('I', mark.id);
  out.Add('F', IdText(mark.folder));
  out.Add('P', IdText(mark.place));
  out.Add('D', mark.destination_missing ? std::string("-") : IdText(mark.destination));
  out.Add('N', mark.name);
  return std::move(out).Seal(kSealKey);
}

bool DecodeMark(std::string_view bytes, Mark& mark) {
  std::vector<std::string_view> fields;
  if (!SplitSealedFields(bytes, kMarkHeading, kSealKey, fields) || fields.size() != 5) return false;
  const std::string_view keys = "IFPDN";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i][0] != keys[i]) return false;
    fields[i].remove_prefix(1);
  }
  mark.id = std::string(fields[0]);
  mark.destination_missing = fields[3] == "-";
  mark.name = std::string(fields[4]);
  return mark.id.size() == 32 && ParseId(fields[1], mark.folder) &&
         ParseId(fields[2], mark.place) &&
         (mark.destination_missing || ParseId(fields[3], mark.destination)) && PlainName(mark.name);
}

struct Journal {
  int version = 2;
  std::string id;  // of the mark of its staging folder (version 2)
  Id destination;
  std::string name;
  std::vector<std::string> moves, removes;
};

std::string EncodeJournal(const Journal& journal) {
  SealedFieldsWriter out(kJournalHeading);
  out.Add('I', journal.id);
  out.Add('D', IdText(journal.destination));
  out.Add('N', journal.name);
  for (const std::string& name : journal.moves) out.Add('M', name);
  for (const std::string& name : journal.removes) out.Add('R', name);
  return std::move(out).Seal(kSealKey);
}

// The journal's fields; entries whose names are no plain names go to bad.
bool DecodeJournal(std::string_view bytes, Journal& journal, std::string& bad) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  if (bytes.starts_with(kJournalHeadingV1)) {
    journal.version = 1;
    if (!SplitFields(bytes, kJournalHeadingV1, fields)) return false;
  } else {
    journal.version = 2;
    if (!SplitSealedFields(bytes, kJournalHeading, kSealKey, fields) || fields.size() < 3) {
      return false;
    }
    if (fields[0][0] != 'I' || fields[1][0] != 'D' || fields[2][0] != 'N') return false;
    journal.id = std::string(fields[0].substr(1));
    journal.name = std::string(fields[2].substr(1));
    if (!ParseId(fields[1].substr(1), journal.destination)) return false;
    at = 3;
  }
  for (; at < fields.size(); ++at) {
    const std::string name(fields[at].substr(1));
    if (fields[at][0] != 'M' && fields[at][0] != 'R') return false;
    if (!PlainName(name) && bad.empty()) bad = std::string(fields[at]);
    (fields[at][0] == 'M' ? journal.moves : journal.removes).push_back(name);
  }
  return true;
}

// Removes a file, a link or a folder with everything in it. A link is removed
// itself and never followed: only what unlink refuses as a folder is entered.
int RemoveEntry(HostFs& fs, const std::string& path) {
  const int removed = fs.Remove(path);
  if (removed == 0 || removed == -ENOENT) return 0;
  if (removed != -EISDIR) return removed;
  std::vector<HostEntry> entries;
  if (const int err = fs.List(path, entries); err != 0) return err == -ENOENT ? 0 : err;
  int first_error = 0;
  for (const HostEntry& entry : entries) {
    const int err = RemoveEntry(fs, JoinHostPath(path, entry.name));
    if (first_error == 0) first_error = err;
  }
  const int err = fs.RemoveFolder(path);
  if (first_error != 0) return first_error;
  return err == -ENOENT ? 0 : err;
}

// Tries twice: a second attempt takes what the first left.
int RemoveEntryRetried(HostFs& fs, const std::string& path) {
  const int err = RemoveEntry(fs, path);
  return err == 0 ? 0 : RemoveEntry(fs, path);
}

// Applies a committed journal; applying it again does nothing more. failed
// names the entry that failed (empty for the sync of the folder).
// sync false leaves the sync of the destination to the caller.
int ApplyJournal(HostFs& fs, const std::string& destination, const std::string& staging,
                 const std::vector<std::string>& moves, const std::vector<std::string>& removes,
                 std::string& failed, bool sync = true) {
  for (const std::string& name : moves) {
    const std::string from = JoinHostPath(staging, name);
    const int err = fs.Rename(from, JoinHostPath(destination, name));
    if (err == -ENOENT && fs.Kind(from) == EntryKind::kMissing) continue;  // moved already
    if (err != 0) {
      failed = name;
      return err;
    }
  }
  for (const std::string& name : removes) {
    const int err = fs.Remove(JoinHostPath(destination, name));
    if (err != 0 && err != -ENOENT) {
      failed = name;
      return err;
    }
  }
  failed.clear();
  return sync ? fs.SyncFolder(destination) : 0;
}

// The reads of what an earlier run left. A mark or journal is read without
// following a link: it must be a plain file owned by the running user or by
// owner (the owner of the folder it sits in), of at most max bytes. 0 and the
// bytes; -ENOENT when it is missing; 1 with why set when it is not this
// program's; another -errno when it cannot be read.
int ReadOwnFile(HostFs& fs, const std::string& path, uint32_t owner, int64_t max, std::string& out,
                std::u8string_view& why) {
  out.clear();
  HostStat st;
  if (const int err = fs.Stat(path, false, st); err != 0) return err;
  const uint32_t self = ::geteuid();
  if (st.link) {
    why = texts::kLeftoverIsLink;
    return 1;
  }
  if (st.kind != EntryKind::kFile) {
    why = texts::kLeftoverNotPlain;
    return 1;
  }
  if (st.uid != self && st.uid != owner) {
    why = texts::kLeftoverOtherOwner;
    return 1;
  }
  if (st.size > max) {
    why = texts::kLeftoverDamaged;
    return 1;
  }
  const int fd = fs.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd == -ELOOP) {
    why = texts::kLeftoverIsLink;
    return 1;
  }
  if (fd < 0) return fd;
  HostStat opened;
  int err = fs.StatOpen(fd, opened);
  if (err == 0 && (opened.kind != EntryKind::kFile || opened.dev != st.dev ||
                   opened.ino != st.ino || (opened.uid != self && opened.uid != owner))) {
    why = texts::kLeftoverNotPlain;
    err = 1;
  }
  // One byte more than max tells a file that has grown since it was looked at.
  if (err == 0) err = ReadAtMost(fs, fd, static_cast<std::size_t>(max) + 1, out);
  if (err == 0 && static_cast<int64_t>(out.size()) > max) {
    why = texts::kLeftoverDamaged;
    err = 1;
  }
  (void)fs.Close(fd);  // only read: closing it can lose nothing
  return err;
}

// What is found at one of the names a staging folder may take.
struct Leftover {
  enum Kind {
    kFree,     // nothing there: the run may stage under this name
    kOurs,     // an earlier run's staging folder: completed, then removed
    kForeign,  // something else: left as it is, and the name not used
    kRefused,  // it claims to be an earlier run's and does not prove it
  } kind = kFree;
  bool folder = false;   // kOurs: the staging folder is there
  bool mark = false;     // kOurs: its mark is there
  bool journal = false;  // kOurs: a committed journal to complete
  Journal entries;
  std::string shown;       // kRefused: the entry concerned
  std::u8string_view why;  // kRefused: why it is not this program's
  std::string detail;      // kRefused: the entry of a journal concerned
};

}  // namespace

// A staging folder's place: the folder that holds it and the destination.
struct StagingPlace {
  std::string host;   // the folder the staging folder sits in
  std::string shown;  // the same in drive-letter form
  HostStat st;        // that folder, as the system describes it
  std::string destination_host;
  bool destination_exists = false;
  Id destination;
  std::string destination_name;  // host name
};

// One of the names: the staging folder and its mark beside it.
struct StagingName {
  std::string host, mark_host;
  std::string shown, mark_shown;
};

namespace {

Leftover Refused(std::string shown, std::u8string_view why, std::string detail = {}) {
  Leftover found;
  found.kind = Leftover::kRefused;
  found.shown = std::move(shown);
  found.why = why;
  found.detail = std::move(detail);
  return found;
}

// Looks at a staging folder's name without changing anything. A leftover is
// an earlier run's own only when its form proves it:
// - the staging folder is a folder (not a link), owned by the running user
//   or by the owner of the folder it sits in;
// - its mark beside it is a plain file with the same owners, whose checksum
//   holds, naming this staging folder, the folder it sits in and this
//   destination (a missing destination: any, since a renamed staging folder
//   became it);
// - a journal in it is a plain file owned by the running user or the staging
//   folder's owner, its checksum holds, it names this destination and the
//   mark's id; every entry is one plain name; the file an "M" entry moves is
//   a plain file of the staging folder (or gone: moved already), the file an
//   "R" entry removes no folder (a link is removed itself);
// - the temporary journal is a plain file with the journal's owners.
// A journal of the previous version ("ver4conv-journal 1") has neither mark
// nor destination: its folder and entries must pass all the same. A folder
// without mark or journal is an earlier run's only when it is empty (a run
// killed as it made it); otherwise it is someone's folder of that name.
// A failure to look (other than a missing entry) is returned in err.
Leftover Examine(HostFs& fs, const StagingPlace& place, const StagingName& name, int& err) {
  err = 0;
  const uint32_t self = ::geteuid();
  Leftover found;
  HostStat folder, mark_st;
  int folder_err = fs.Stat(name.host, false, folder);
  int mark_err = fs.Stat(name.mark_host, false, mark_st);
  if (folder_err != 0 && folder_err != -ENOENT) {
    err = folder_err;
    return found;
  }
  if (mark_err != 0 && mark_err != -ENOENT) {
    err = mark_err;
    return found;
  }
  const bool has_folder = folder_err == 0;
  const bool has_mark = mark_err == 0;
  if (!has_folder && !has_mark) return found;

  // The mark, where there is one.
  Mark mark;
  bool mark_ok = false;
  std::u8string_view mark_why;
  if (has_mark) {
    std::string bytes;
    const int read = ReadOwnFile(fs, name.mark_host, place.st.uid, kMarkMaxBytes, bytes, mark_why);
    if (read < 0) {
      err = read;
      return found;
    }
    mark_ok = read == 0 && DecodeMark(bytes, mark);
    if (read == 0 && !mark_ok) mark_why = texts::kLeftoverDamaged;
    if (mark_ok &&
        (mark.name != place.destination_name || mark.place != Id{place.st.dev, place.st.ino} ||
         (!mark.destination_missing &&
          (!place.destination_exists || mark.destination != place.destination)))) {
      mark_ok = false;
      mark_why = texts::kLeftoverOtherDestination;
    }
  }

  if (!has_folder) {
    // A mark whose staging folder is gone: the folder became the destination,
    // or was removed, before the mark went. Anything else holding the name is
    // someone's file.
    if (!mark_ok) {
      found.kind = Leftover::kForeign;
      return found;
    }
    found.kind = Leftover::kOurs;
    found.mark = true;
    return found;
  }

  if (folder.link || folder.kind != EntryKind::kFolder) {
    found.kind = Leftover::kForeign;
    return found;
  }
  const std::string journal_host = JoinHostPath(name.host, kJournalName);
  const std::string journal_shown = name.shown + "\\" + std::string(kJournalName);
  if (folder.uid != self && folder.uid != place.st.uid) {
    // Another user's folder: left as it is. One that holds a journal is
    // another user's run that stopped half way, or planted: the destination
    // may be half moved in, and only a person can tell.
    HostStat journal_st;
    if (fs.Stat(journal_host, false, journal_st) == 0) {
      return Refused(journal_shown, texts::kLeftoverOtherOwner);
    }
    found.kind = Leftover::kForeign;
    return found;
  }
  if (has_mark && !mark_ok) {
    // A run killed as it wrote the mark leaves it short, beside its staging
    // folder still empty: then both are that run's.
    std::vector<HostEntry> entries;
    if (mark_why == texts::kLeftoverDamaged && mark_st.size < kMarkMaxBytes) {
      if (const int listed = fs.List(name.host, entries); listed != 0) {
        err = listed;
        return found;
      }
      if (entries.empty()) {
        found.kind = Leftover::kOurs;
        found.folder = found.mark = true;
        return found;
      }
    }
    return Refused(name.mark_shown, mark_why);
  }
  if (mark_ok && mark.folder != Id{folder.dev, folder.ino}) {
    return Refused(name.mark_shown, texts::kLeftoverOtherDestination);
  }

  // The temporary journal of a run killed as it wrote it.
  const std::string temp_host = JoinHostPath(name.host, kJournalTempName);
  HostStat temp;
  if (const int temp_err = fs.Stat(temp_host, false, temp); temp_err == 0) {
    if (temp.link || temp.kind != EntryKind::kFile ||
        (temp.uid != self && temp.uid != folder.uid)) {
      return Refused(name.shown + "\\" + std::string(kJournalTempName),
                     temp.link                       ? texts::kLeftoverIsLink
                     : temp.kind != EntryKind::kFile ? texts::kLeftoverNotPlain
                                                     : texts::kLeftoverOtherOwner);
    }
  } else if (temp_err != -ENOENT) {
    err = temp_err;
    return found;
  }

  // The journal.
  std::string bytes;
  std::u8string_view why;
  const int read = ReadOwnFile(fs, journal_host, folder.uid, kJournalMaxBytes, bytes, why);
  if (read < 0 && read != -ENOENT) {
    err = read;
    return found;
  }
  if (read > 0) return Refused(journal_shown, why);
  if (read == -ENOENT) {
    if (!mark_ok) {
      // No mark, no journal: an earlier run's only while it is empty.
      std::vector<HostEntry> entries;
      if (const int listed = fs.List(name.host, entries); listed != 0) {
        err = listed;
        return found;
      }
      if (!entries.empty()) {
        found.kind = Leftover::kForeign;
        return found;
      }
    }
    found.kind = Leftover::kOurs;
    found.folder = true;
    found.mark = has_mark;
    return found;
  }
  std::string bad;
  Journal& journal = found.entries;
  if (!DecodeJournal(bytes, journal, bad)) return Refused(journal_shown, texts::kLeftoverDamaged);
  if (journal.version == 1 ? has_mark : !mark_ok || journal.id != mark.id) {
    return Refused(journal_shown, texts::kLeftoverDamaged);
  }
  if (journal.version == 2 &&
      (!place.destination_exists || journal.destination != place.destination ||
       journal.name != place.destination_name)) {
    return Refused(journal_shown, texts::kLeftoverOtherDestination);
  }
  if (!bad.empty()) {
    return Refused(journal_shown, texts::kLeftoverBadEntry, Utf8ToCp932ForDisplay(bad));
  }
  for (const std::string& entry : journal.moves) {
    HostStat staged;
    const int staged_err = fs.Stat(JoinHostPath(name.host, entry), false, staged);
    if (staged_err == -ENOENT) continue;  // moved in already
    if (staged_err != 0) {
      err = staged_err;
      return found;
    }
    if (staged.link || staged.kind != EntryKind::kFile) {
      return Refused(journal_shown, texts::kLeftoverBadEntry, Utf8ToCp932ForDisplay("M" + entry));
    }
  }
  for (const std::string& entry : journal.removes) {
    HostStat removed;
    const int removed_err = fs.Stat(JoinHostPath(place.destination_host, entry), false, removed);
    if (removed_err == -ENOENT) continue;  // removed already
    if (removed_err != 0) {
      err = removed_err;
      return found;
    }
    if (!removed.link && removed.kind != EntryKind::kFile) {
      return Refused(journal_shown, texts::kLeftoverBadEntry, Utf8ToCp932ForDisplay("R" + entry));
    }
  }
  if (!place.destination_exists) return Refused(journal_shown, texts::kLeftoverOtherDestination);
  found.kind = Leftover::kOurs;
  found.folder = true;
  found.mark = has_mark;
  found.journal = true;
  return found;
}

// Completes and removes an earlier run's leftover (see Examine): its journal
// applied, its staging folder removed, then its mark.
int ClearLeftover(HostFs& fs, const StagingPlace& place, const StagingName& name,
                  const Leftover& found) {
  if (found.journal) {
    std::string failed;
    if (const int err = ApplyJournal(fs, place.destination_host, name.host, found.entries.moves,
                                     found.entries.removes, failed)) {
      return err;
    }
  }
  if (found.folder) {
    if (const int err = RemoveEntryRetried(fs, name.host); err != 0) return err;
  }
  if (found.mark) {
    const int err = fs.Remove(name.mark_host);
    if (err != 0 && err != -ENOENT && fs.Remove(name.mark_host) != 0) return err;
  }
  return 0;
}

// True for a drive root in normalized form ("C:\").
bool IsDriveRoot(const std::string& normalized) {
  return CharCount(normalized) == 3 && normalized.ends_with(":\\");
}

// The part of a drive-letter path before its last "\" (walking characters).
std::string ParentOf(const std::string& path) {
  std::size_t last = kNoPos;
  for (std::size_t p = FindChar(path, '\\'); p != kNoPos; p = FindChar(path, '\\', p + 1)) last = p;
  return last == kNoPos ? std::string() : path.substr(0, last);
}

// Gives the folder at host the group gid and the setgid bit, so that files
// made in it take that group. False where the system refuses it.
bool GiveGroup(HostFs& fs, const std::string& host, uint32_t gid) {
  const int fd = fs.Open(host, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  HostStat st;
  bool given = fs.StatOpen(fd, st) == 0;
  if (given && st.gid != gid) given = fs.ChangeOwner(fd, -1, gid) == 0;
  if (given && (st.mode & S_ISGID) == 0) given = fs.ChangeMode(fd, st.mode | S_ISGID) == 0;
  if (given) given = fs.StatOpen(fd, st) == 0 && st.gid == gid && (st.mode & S_ISGID) != 0;
  (void)fs.Close(fd);  // a folder: its owner and mode are set at once, not on close
  return given;
}

// "-k" after the first name.
std::string Numbered(int k) {
  return k <= 1 ? std::string() : "-" + std::to_string(k);
}

Status Failure(std::u8string_view text, const std::string& path, int err) {
  return Status::Fail(Text(text) + path + FailureReason(err));
}

}  // namespace

std::string BesideStagingName(std::string_view name, int k) {
  // Room for the longest number and the mark's suffix.
  const std::size_t longest = 1 + name.size() + kBesideStagingSuffix.size() +
                              Numbered(kStagingNames).size() + kMarkSuffix.size();
  const std::string own = longest <= kNameMax ? std::string(name) : ChecksumText(name);
  return "." + own + std::string(kBesideStagingSuffix) + Numbered(k);
}

std::string InsideStagingName(int k) {
  return std::string(kStagingName) + Numbered(k);
}

StagedDestination::~StagedDestination() {
  if (locks_ != nullptr && lock_key_ >= 0) locks_->Release(lock_key_);
}

FolderLocks::~FolderLocks() {
  // The folders are only opened to be locked: closing them can lose nothing.
  for (const Held& held : held_) {
    if (held.fd >= 0) (void)fs_->Close(held.fd);
  }
}

int FolderLocks::TryAcquire(HostFs& fs, const std::string& host, int& fd) {
  const std::lock_guard<std::mutex> lock(mutex_);
  fs_ = &fs;
  uint64_t dev = 0, ino = 0;
  if (fs.Identity(host, dev, ino) != 0) return kNoLock;
  // A lock that another run of this process took meanwhile is shared.
  for (std::size_t i = 0; i < held_.size(); ++i) {
    Held& held = held_[i];
    if (held.fd >= 0 && held.dev == dev && held.ino == ino) {
      ++held.holders;
      if (fd >= 0) (void)fs.Close(fd);  // a folder opened to be locked
      fd = -1;
      return static_cast<int>(i);
    }
  }
  if (fd < 0) fd = fs.Open(host, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return kNoLock;
  const int err = fs.TryLock(fd);
  if (err == -EWOULDBLOCK || err == -EAGAIN) return kBusy;
  // Where the file system has no such locks the run goes on without.
  held_.push_back({dev, ino, fd, 1});
  fd = -1;
  return static_cast<int>(held_.size() - 1);
}

int FolderLocks::Acquire(HostFs& fs, const std::string& host, const std::string& shown) {
  // Tried again and again rather than waited for in the system, so that the
  // one waiting is told, and so that a run of this process that takes the
  // lock meanwhile shares it with this one.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int fd = -1;
  for (;;) {
    const int key = TryAcquire(fs, host, fd);
    if (key != kBusy) return key;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (waited >= 1000 && waiter_ && !waiter_(shown, LockWait{waited, LockHolderOf(fs, fd)})) {
      (void)fs.Close(fd);  // a folder opened to be locked
      return kStopped;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void FolderLocks::Release(int key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (key < 0 || static_cast<std::size_t>(key) >= held_.size()) return;
  Held& held = held_[static_cast<std::size_t>(key)];
  if (--held.holders > 0 || held.fd < 0) return;
  (void)fs_->Close(held.fd);  // a folder opened to be locked
  held.fd = -1;
}

namespace {

// The staging works on host paths, around the file services: once a step of it
// is over, the run's folder listings are taken afresh.
struct ListingsRetaken {
  FileServices& ctx;
  ~ListingsRetaken() { ForgetRunListings(ctx); }
};

}  // namespace

Status StagedDestination::Begin(FileServices& ctx, const std::string& destination,
                                FolderLocks* locks) {
  const ListingsRetaken retaken{ctx};
  HostFs& fs = *ctx.Fs;
  fs_ = &fs;
  destination_ = destination.substr(0, destination.size() - 1);
  ResolvedPath r = ResolvePath(ctx, destination);
  if (r.problem != PathProblem::kNone) return r.status;

  // What the destination is, is taken once the lock is held: a run that
  // waited may find it made by the run before.
  if (Status locked = LockParent(ctx, r.host, locks); !locked) return locked;
  r = ResolvePath(ctx, destination);
  if (r.problem != PathProblem::kNone) return r.status;
  if (r.kind != EntryKind::kFolder && r.kind != EntryKind::kMissing) {
    return Status::Fail(Text(texts::kNotAFolder) + destination_);
  }
  destination_host_ = r.host;
  exists_ = r.kind == EntryKind::kFolder;

  // The two places of a staging folder: beside the destination, where a
  // killed run leaves the destination itself as it was; inside it, where no
  // place beside it will do (a drive root, a folder beside it that cannot be
  // written, a destination on a file system of its own, every name beside it
  // taken). Each place has kStagingNames names; what an earlier run left
  // under them is looked at first, all of it before anything is changed.
  const bool root = IsDriveRoot(destination);
  StagingPlace beside, inside;
  std::vector<StagingName> beside_names, inside_names;
  HostStat destination_st;
  if (exists_) {
    if (const int err = fs.Stat(destination_host_, true, destination_st); err != 0) {
      return Failure(texts::kCannotCreateFolder, destination_, err);
    }
  }
  auto place_of = [&](StagingPlace& place, const std::string& host, const std::string& shown) {
    place.host = host;
    place.shown = shown;
    place.destination_host = destination_host_;
    place.destination_exists = exists_;
    place.destination = Id{destination_st.dev, destination_st.ino};
    place.destination_name = HostBaseName(destination_host_);
    return fs.Stat(host, true, place.st);
  };
  bool use_beside = !root;
  if (!root) {
    const std::string parent = ParentOf(destination_);
    if (const int err = place_of(beside, HostParent(destination_host_), parent); err != 0) {
      return Failure(texts::kCannotCreateFolder, destination_, err);
    }
    const std::string own_shown = destination_.substr(parent.size() + 1);
    for (int k = 1; k <= kStagingNames; ++k) {
      const std::string host_name = BesideStagingName(beside.destination_name, k);
      const std::string shown_name =
          host_name.starts_with("." + beside.destination_name + std::string(kBesideStagingSuffix))
              ? "." + own_shown + host_name.substr(1 + beside.destination_name.size())
              : host_name;
      beside_names.push_back({JoinHostPath(beside.host, host_name),
                              JoinHostPath(beside.host, host_name + std::string(kMarkSuffix)),
                              parent + "\\" + shown_name,
                              parent + "\\" + shown_name + std::string(kMarkSuffix)});
    }
    if (exists_) {
      use_beside = fs.IsWritable(beside.host) && beside.st.dev == destination_st.dev;
    }
  }
  if (exists_) {
    if (const int err = place_of(inside, destination_host_, destination_); err != 0) {
      return Failure(texts::kCannotCreateFolder, destination_, err);
    }
    for (int k = 1; k <= kStagingNames; ++k) {
      const std::string host_name = InsideStagingName(k);
      inside_names.push_back({JoinHostPath(inside.host, host_name),
                              JoinHostPath(inside.host, host_name + std::string(kMarkSuffix)),
                              destination_ + "\\" + host_name,
                              destination_ + "\\" + host_name + std::string(kMarkSuffix)});
    }
  }
  // What is found under each name, beside (first) and inside.
  struct Found {
    bool beside;
    std::size_t at;  // in the place's names
    Leftover leftover;
  };
  auto place_of_found = [&](const Found& f) -> const StagingPlace& {
    return f.beside ? beside : inside;
  };
  auto name_of_found = [&](const Found& f) -> const StagingName& {
    return (f.beside ? beside_names : inside_names)[f.at];
  };
  std::vector<Found> found;
  for (const bool at_beside : {true, false}) {
    const std::vector<StagingName>& names = at_beside ? beside_names : inside_names;
    for (std::size_t at = 0; at < names.size(); ++at) {
      int err = 0;
      Leftover leftover = Examine(fs, at_beside ? beside : inside, names[at], err);
      if (err != 0) return Failure(texts::kCannotRead, names[at].shown, err);
      if (leftover.kind == Leftover::kRefused) {
        refused_ = true;
        std::string text = Text(texts::kLeftoverNotOurs) + leftover.shown +
                           Text(texts::kNoteBefore) + Text(leftover.why) + leftover.detail +
                           Text(texts::kNoteAfter);
        return Status::Fail(std::move(text));
      }
      found.push_back({at_beside, at, std::move(leftover)});
    }
  }
  for (Found& f : found) {
    if (f.leftover.kind != Leftover::kOurs) continue;
    if (const int err = ClearLeftover(fs, place_of_found(f), name_of_found(f), f.leftover);
        err != 0) {
      return Failure(texts::kCannotDelete, name_of_found(f).shown, err);
    }
    f.leftover.kind = Leftover::kFree;
  }

  // The first free name: beside where it will do, else inside.
  auto first_free = [&](bool at_beside) -> const Found* {
    for (const Found& f : found) {
      if (f.beside == at_beside && f.leftover.kind == Leftover::kFree) return &f;
    }
    return nullptr;
  };
  const Found* chosen = use_beside ? first_free(true) : nullptr;
  if (chosen == nullptr && exists_) chosen = first_free(false);
  if (chosen == nullptr) return Failure(texts::kCannotCreateFolder, destination_, -EEXIST);
  // A name passed over because something not this program's holds it is told.
  for (const Found& f : found) {
    if (f.leftover.kind != Leftover::kForeign || f.beside != chosen->beside || f.at > chosen->at) {
      continue;
    }
    notes_.push_back(Text(texts::kStagingNameTaken) + name_of_found(f).shown +
                     Text(texts::kStagingNameUsed) + name_of_found(*chosen).shown);
  }

  Status made = MakeStaging(ctx, place_of_found(*chosen), name_of_found(*chosen));
  if (made && chosen->beside && exists_ && (destination_st.mode & S_ISGID) != 0) {
    // Files made in a staging folder beside a setgid destination would take
    // the group of the folder beside it: the staging folder takes the
    // destination's group and its setgid bit, so that every file made in it
    // has the group the destination gives its files. Where the group cannot
    // be given, the run stages inside, where the system gives it.
    if (!GiveGroup(fs, staging_host_, destination_st.gid)) {
      Discard(ctx);
      staging_.clear();
      staging_host_.clear();
      mark_host_.clear();
      chosen = first_free(false);
      if (chosen == nullptr) return Failure(texts::kCannotCreateFolder, destination_, -EEXIST);
      made = MakeStaging(ctx, inside, name_of_found(*chosen));
    }
  }
  if (!made) return made;
  // The listings taken so far know nothing of the staging folder.
  ForgetRunListings(ctx);
  if (!exists_) return Status::Ok();

  // The seeds: every plain file of the destination, under its own name: a
  // hard link, else (no hard links on the file system, a link refused, as
  // to another user's file where links are protected) a copy.
  std::vector<FolderEntry> files;
  if (Status listed = ListPlainFiles(ctx, destination, files); !listed) return listed;
  for (const FolderEntry& file : files) {
    // A symbolic link among them is not seeded: the converters would read
    // through it whatever it points at (another member's file, or any file
    // at all for the super-user). It stays in the destination as it is, and a
    // file the run writes under its name replaces the link itself.
    HostStat own;
    const int examined = fs.Stat(JoinHostPath(destination_host_, file.host_name), false, own);
    if ((examined == 0 && own.link) || examined == -ENOENT) continue;  // or gone meanwhile
    if (examined != 0) {
      return Failure(texts::kCannotRead, destination_ + "\\" + file.name, examined);
    }
    Seed seed;
    seed.host_name = file.host_name;
    const std::string to = JoinHostPath(staging_host_, file.host_name);
    if (fs.Link(JoinHostPath(destination_host_, file.host_name), to) == 0) {
      seed.linked = fs.Identity(to, seed.dev, seed.ino) == 0;
    } else {
      Status copied = CopyHostFile(ctx, destination, file, staging_ + "\\");
      if (!copied) return Status::Fail(Shown(copied.text));
    }
    seeds_.push_back(std::move(seed));
  }
  return Status::Ok();
}

Status StagedDestination::MakeStaging(FileServices& ctx, const StagingPlace& place,
                                      const StagingName& name) {
  HostFs& fs = *ctx.Fs;
  staging_ = name.shown;
  if (const int err = fs.MakeFolder(name.host); err != 0) {
    staging_.clear();  // not ours to remove
    return Failure(texts::kCannotCreateFolder, destination_, err);
  }
  staging_host_ = name.host;
  // The mark beside it, made only where nothing is.
  HostStat made;
  if (const int err = fs.Stat(name.host, false, made); err != 0) {
    return Failure(texts::kCannotCreateFolder, destination_, err);
  }
  Mark mark;
  mark.id = RandomId();
  mark.folder = Id{made.dev, made.ino};
  mark.place = Id{place.st.dev, place.st.ino};
  mark.destination_missing = !place.destination_exists;
  mark.destination = place.destination;
  mark.name = place.destination_name;
  const int fd = fs.Open(name.mark_host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) return Failure(texts::kCannotCreateFolder, destination_, fd);
  mark_host_ = name.mark_host;
  mark_id_ = mark.id;
  const std::string bytes = EncodeMark(mark);
  int err = WriteAll(fs, fd, bytes);
  const int closed = fs.Close(fd);
  if (err == 0) err = closed;
  if (err != 0) return Failure(texts::kCannotCreateFolder, destination_, err);
  place_host_ = place.host;
  destination_dev_ = place.destination.dev;
  destination_ino_ = place.destination.ino;
  return Status::Ok();
}

Status StagedDestination::LockParent(FileServices& ctx, const std::string& host,
                                     FolderLocks* locks) {
  // An advisory lock of the folder that holds the destination. Where the file
  // system has no such locks the run goes on without.
  if (locks == nullptr) {
    own_locks_ = std::make_unique<FolderLocks>();
    locks = own_locks_.get();
  }
  // Shown as the user names it: a drive root as "C:\".
  std::string parent = ParentOf(destination_);
  if (parent.empty()) parent = destination_;
  if (CharCount(parent) == 2 && parent.ends_with(':')) parent += "\\";
  locks_ = locks;
  lock_key_ = locks->Acquire(*ctx.Fs, HostParent(host), parent);
  if (lock_key_ == FolderLocks::kStopped) return Status::Fail(Text(texts::kCannotLock) + parent);
  // Other runs change the folder only under its lock: what the run's listings
  // hold of it may be out of date until now.
  ForgetRunListings(ctx);
  return Status::Ok();
}

std::string StagedDestination::Shown(std::string text) const {
  if (staging_.empty()) return text;
  for (std::size_t at = FindText(text, staging_); at != kNoPos;
       at = FindText(text, staging_, at + destination_.size())) {
    text.replace(at, staging_.size(), destination_);
  }
  return text;
}

Status StagedDestination::Prepare(FileServices& ctx, bool sync_files) {
  const ListingsRetaken retaken{ctx};
  HostFs& fs = *ctx.Fs;
  std::vector<FolderEntry> staged;
  if (Status listed = ListFolder(ctx, staging_, staged); !listed) {
    return Status::Fail(Shown(listed.text));
  }
  std::unordered_map<std::string, const Seed*> seeds;
  for (const Seed& seed : seeds_) seeds.emplace(seed.host_name, &seed);
  std::set<std::string> staged_names;
  moves_.clear();
  removes_.clear();
  for (const FolderEntry& entry : staged) {
    // The journal and temporary files are the run's own; converters make no folders.
    if (entry.host_name.starts_with('.') || entry.kind != EntryKind::kFile) continue;
    staged_names.insert(entry.host_name);
    const std::string from = JoinHostPath(staging_host_, entry.host_name);
    const std::string target = JoinHostPath(destination_host_, entry.host_name);
    const std::string shown = destination_ + "\\" + entry.name;
    // A file that is still a second name of another (a file of the source
    // folder linked in and never rewritten) is made a file of its own before
    // it joins the destination, which must never share a file with the
    // source: a later write in place there would change the source. A seed
    // that is still the destination's own file is left as it is.
    if (fs.IsLinked(from)) {
      auto seed = seeds.find(entry.host_name);
      uint64_t dev = 0, ino = 0;
      const bool own_seed = exists_ && seed != seeds.end() && seed->second->linked &&
                            fs.Identity(from, dev, ino) == 0 && dev == seed->second->dev &&
                            ino == seed->second->ino;
      if (!own_seed) {
        if (const int err = MakeFileOfItsOwn(fs, from); err != 0) {
          return Failure(texts::kCannotWrite, shown, err);
        }
      }
    }
    bool keep_mode = false;
    if (exists_) {
      auto seed = seeds.find(entry.host_name);
      if (seed != seeds.end()) {
        // A linked seed is unchanged while it is the same file; a copied one
        // while it holds the same bytes.
        const Seed& s = *seed->second;
        uint64_t dev = 0, ino = 0;
        if (s.linked) {
          if (fs.Identity(from, dev, ino) == 0 && dev == s.dev && ino == s.ino) continue;
        } else {
          std::string staged_bytes, own_bytes;
          if (ReadHostFile(fs, from, staged_bytes) == 0 &&
              ReadHostFile(fs, target, own_bytes) == 0 && staged_bytes == own_bytes) {
            continue;
          }
        }
      }
      // What the run would have written over in place: a folder stops it, a
      // read-only file too, as an open for writing would have refused it; a
      // link is replaced, as a write there replaces it.
      const EntryKind kind = fs.Kind(target);
      if (kind == EntryKind::kFolder) return Failure(texts::kCannotWrite, shown, -EISDIR);
      if (kind == EntryKind::kFile && !fs.IsLinked(target)) {
        if (!fs.IsWritable(target)) return Failure(texts::kCannotWrite, shown, -EACCES);
        keep_mode = true;
      }
      moves_.push_back(entry.host_name);
    }
    // A file written over in place keeps its mode: so does its replacement.
    if (keep_mode) {
      const int fd = fs.Open(from, O_RDONLY, 0);
      if (fd < 0) return Failure(texts::kCannotWrite, shown, fd);
      (void)fs.CopyMode(target, fd);
      if (const int closed = fs.Close(fd); closed != 0) {
        return Failure(texts::kCannotWrite, shown, closed);
      }
    }
  }
  for (const Seed& seed : seeds_) {
    if (!staged_names.contains(seed.host_name)) removes_.push_back(seed.host_name);
  }
  if (exists_) {
    // The journal waits under its temporary name: all that is left for the
    // commit is to rename it into place.
    Journal entries;
    entries.id = mark_id_;
    entries.destination = Id{destination_dev_, destination_ino_};
    entries.name = HostBaseName(destination_host_);
    entries.moves = moves_;
    entries.removes = removes_;
    const std::string temp = JoinHostPath(staging_host_, kJournalTempName);
    if (const int err = WriteHostFile(fs, temp, EncodeJournal(entries), O_TRUNC, /*sync=*/false);
        err != 0) {
      (void)fs.Remove(temp);
      return Failure(texts::kCannotWrite, destination_, err);
    }
  }
  if (!sync_files) return Status::Ok();
  // Every file that will be the destination's, the journal waiting beside
  // them, the staging folder and the mark reach the disk before anything that
  // names them: the journal names the mark's id; the sync of the folder that
  // makes a missing destination's rename durable takes the mark's name with
  // it, and a mark durable by name but not by its bytes would be left there,
  // empty, by a loss of power before its removal, for no run to prove its
  // own. One sync of the file system makes all of them durable together, in
  // place of a sync of each.
  if (const int err = fs.SyncFileSystem(staging_host_); err != 0) {
    return Failure(texts::kCannotWrite, destination_, err);
  }
  return Status::Ok();
}

StagedDestination::SwapStatus StagedDestination::Commit(FileServices& ctx) {
  SwapStatus moved = MoveIn(ctx);
  if (!moved) return moved;
  return Settle(ctx, ctx.Fs->SyncFolder(DurableFolder()));
}

StagedDestination::SwapStatus StagedDestination::MoveIn(FileServices& ctx) {
  const ListingsRetaken retaken{ctx};
  HostFs& fs = *ctx.Fs;
  const auto not_swapped = [&](std::u8string_view text, int err) {
    SwapStatus out{Failure(text, destination_, err)};
    return out;
  };
  if (!exists_) {
    // The rename is the commit.
    int err = fs.Rename(staging_host_, destination_host_);
    if (err != 0) err = fs.Rename(staging_host_, destination_host_);
    if (err != 0) return not_swapped(texts::kCannotCreateFolder, err);
    committed_ = true;
    return {};
  }

  const std::string temp = JoinHostPath(staging_host_, kJournalTempName);
  const std::string journal = JoinHostPath(staging_host_, kJournalName);
  int renamed = fs.Rename(temp, journal);
  if (renamed != 0) renamed = fs.Rename(temp, journal);
  if (renamed != 0) return not_swapped(texts::kCannotWrite, renamed);
  // From here on the move-in is decided. The staging folder's sync is not
  // waited for: the destination's own sync confirms what the journal was
  // for, and a journal lost to a power loss before it leaves the destination
  // as it was (its sync is what says which).
  committed_ = true;
  (void)fs.SyncFolder(staging_host_);
  std::string failed;
  int err = ApplyJournal(fs, destination_host_, staging_host_, moves_, removes_, failed,
                         /*sync=*/false);
  if (err != 0) {
    err = ApplyJournal(fs, destination_host_, staging_host_, moves_, removes_, failed,
                       /*sync=*/false);
  }
  if (err != 0) {
    SwapStatus out{Status::Fail(Text(texts::kCannotRename) + destination_ + "\\" +
                                Utf8ToCp932ForDisplay(failed) + FailureReason(err) +
                                Text(texts::kCompletedByNextRun))};
    out.committed = true;
    return out;
  }
  return {};
}

std::string StagedDestination::DurableFolder() const {
  return exists_ ? destination_host_ : HostParent(destination_host_);
}

StagedDestination::SwapStatus StagedDestination::Settle(FileServices& ctx, int synced) {
  const ListingsRetaken retaken{ctx};
  HostFs& fs = *ctx.Fs;
  // In place, complete: only its reaching the disk is not confirmed.
  const auto not_durable = [&](int err) {
    SwapStatus out{Failure(texts::kConvertedNotDurable, destination_, err)};
    out.in_place = true;
    return out;
  };
  if (exists_) {
    // Every entry in place. What is left is only the staging folder; should
    // it stay, the next run removes it. The journal goes only once the
    // destination's entries are durable, so that a loss of power before
    // leaves it for the next run to complete.
    const std::string journal = JoinHostPath(staging_host_, kJournalName);
    if (fs.Remove(journal) != 0) (void)fs.Remove(journal);
    if (RemoveEntryRetried(fs, staging_host_) == 0) RemoveMark();
  } else {
    // Should the mark stay, the next run removes it.
    RemoveMark();
  }
  if (synced != 0) return not_durable(synced);
  return {};
}

void StagedDestination::Discard(FileServices& ctx) {
  const ListingsRetaken retaken{ctx};
  if (staging_host_.empty() || committed_) return;
  // The mark goes last: a staging folder is removed only while it proves to
  // be this program's.
  if (RemoveEntryRetried(*ctx.Fs, staging_host_) == 0) RemoveMark();
}

void StagedDestination::RemoveMark() {
  if (mark_host_.empty()) return;
  if (fs_->Remove(mark_host_) != 0) (void)fs_->Remove(mark_host_);
  mark_host_.clear();
}

void RemoveCreatedLevels(FileServices& ctx, const std::vector<std::string>& levels) {
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    const ResolvedPath r = ResolvePath(ctx, *level);
    if (r.problem != PathProblem::kNone || r.kind != EntryKind::kFolder) return;
    if (ctx.Fs->RemoveFolder(r.host) != 0) return;
  }
}

}  // namespace ver4
