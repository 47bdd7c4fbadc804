#include "run/staged_destination.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host_path.h"
#include "platform/lock_holder.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

const std::string& Text(std::u8string_view text) {
  return Cp932Text(text);
}

constexpr std::string_view kJournalHeading = "ver4conv-journal 1\n";

// The journal: "M" and the host name of each file moved in, "R" and that of
// each file removed, every entry ended by a NUL (which no name holds).
std::string EncodeJournal(const std::vector<std::string>& moves,
                          const std::vector<std::string>& removes) {
  std::string out(kJournalHeading);
  for (const std::string& name : moves) out.append("M").append(name).push_back('\0');
  for (const std::string& name : removes) out.append("R").append(name).push_back('\0');
  return out;
}

bool DecodeJournal(std::string_view bytes, std::vector<std::string>& moves,
                   std::vector<std::string>& removes) {
  if (!bytes.starts_with(kJournalHeading)) return false;
  bytes.remove_prefix(kJournalHeading.size());
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos || end < 2) return false;
    const std::string name(bytes.substr(1, end - 1));
    if (bytes[0] == 'M') {
      moves.push_back(name);
    } else if (bytes[0] == 'R') {
      removes.push_back(name);
    } else {
      return false;
    }
    bytes.remove_prefix(end + 1);
  }
  return true;
}

// Whole reads and synced writes of host files; 0 or -errno.
int ReadHostFile(HostFs& fs, const std::string& path, std::string& out) {
  out.clear();
  const int fd = fs.Open(path, O_RDONLY, 0);
  if (fd < 0) return fd;
  char buffer[65536];
  int err = 0;
  for (;;) {
    const int64_t n = fs.Read(fd, buffer, sizeof buffer);
    if (n < 0) err = static_cast<int>(n);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  (void)fs.Close(fd);  // only read: closing it can lose nothing
  return err;
}

int WriteSyncedHostFile(HostFs& fs, const std::string& path, std::string_view bytes) {
  const int fd = fs.Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return fd;
  int err = 0;
  std::size_t done = 0;
  while (err == 0 && done < bytes.size()) {
    const int64_t n = fs.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      err = n < 0 ? static_cast<int>(n) : -EIO;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (err == 0) err = fs.Sync(fd);
  const int closed = fs.Close(fd);
  return err != 0 ? err : closed;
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
int ApplyJournal(HostFs& fs, const std::string& destination, const std::string& staging,
                 const std::vector<std::string>& moves, const std::vector<std::string>& removes,
                 std::string& failed) {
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
  return fs.SyncFolder(destination);
}

// What an earlier run left at staging: a committed journal is completed into
// destination (empty: a staging folder without journal), then the folder goes.
int ClearLeftover(HostFs& fs, const std::string& staging, const std::string& destination) {
  if (fs.Kind(staging) == EntryKind::kMissing && !fs.IsLinked(staging)) return 0;
  if (!destination.empty() && !fs.IsLinked(staging)) {
    std::string bytes;
    std::vector<std::string> moves, removes;
    if (ReadHostFile(fs, JoinHostPath(staging, kJournalName), bytes) == 0 &&
        DecodeJournal(bytes, moves, removes)) {
      std::string failed;
      if (const int err = ApplyJournal(fs, destination, staging, moves, removes, failed)) {
        return err;
      }
    }
  }
  return RemoveEntryRetried(fs, staging);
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

Status Failure(std::u8string_view text, const std::string& path, int err) {
  return Status::Fail(Text(text) + path + FailureReason(err));
}

}  // namespace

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
  // written, a destination on a file system of its own).
  const std::string inside = JoinHostPath(destination_host_, kStagingName);
  const std::string inside_shown = destination_ + "\\" + std::string(kStagingName);
  const bool root = IsDriveRoot(destination);
  std::string beside, beside_shown;
  bool use_beside = !root;
  if (!root) {
    const std::string parent = ParentOf(destination_);
    const std::string parent_host = HostParent(destination_host_);
    beside = JoinHostPath(
        parent_host, "." + HostBaseName(destination_host_) + std::string(kBesideStagingSuffix));
    beside_shown =
        parent + "\\." + destination_.substr(parent.size() + 1) + std::string(kBesideStagingSuffix);
    if (exists_) {
      uint64_t parent_dev = 0, own_dev = 0, ino = 0;
      use_beside = fs.IsWritable(parent_host) && fs.Identity(parent_host, parent_dev, ino) == 0 &&
                   fs.Identity(destination_host_, own_dev, ino) == 0 && parent_dev == own_dev;
    }
  }
  const std::string journal_target = exists_ ? destination_host_ : std::string();
  if (!root) {
    if (const int err = ClearLeftover(fs, beside, journal_target); err != 0) {
      return Failure(texts::kCannotDelete, beside_shown, err);
    }
  }
  if (exists_) {
    if (const int err = ClearLeftover(fs, inside, journal_target); err != 0) {
      return Failure(texts::kCannotDelete, inside_shown, err);
    }
  }

  staging_ = use_beside ? beside_shown : inside_shown;
  staging_host_ = use_beside ? beside : inside;
  if (const int err = fs.MakeFolder(staging_host_); err != 0) {
    staging_host_.clear();  // not ours to remove
    return Failure(texts::kCannotCreateFolder, destination_, err);
  }
  if (!exists_) return Status::Ok();

  // The seeds: every plain file of the destination, under its own name.
  std::vector<FolderEntry> files;
  if (Status listed = ListPlainFiles(ctx, destination, files); !listed) return listed;
  for (const FolderEntry& file : files) {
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
    // Every file that will be the destination's reaches the disk first.
    if (!sync_files) {
      if (keep_mode) {
        const int fd = fs.Open(from, O_RDONLY, 0);
        if (fd < 0) return Failure(texts::kCannotWrite, shown, fd);
        (void)fs.CopyMode(target, fd);
        if (const int closed = fs.Close(fd); closed != 0) {
          return Failure(texts::kCannotWrite, shown, closed);
        }
      }
      continue;
    }
    const int fd = fs.Open(from, O_RDONLY, 0);
    if (fd < 0) return Failure(texts::kCannotWrite, shown, fd);
    if (keep_mode) (void)fs.CopyMode(target, fd);
    const int synced = fs.Sync(fd);
    const int closed = fs.Close(fd);
    if (synced != 0 || closed != 0) {
      return Failure(texts::kCannotWrite, shown, synced != 0 ? synced : closed);
    }
  }
  for (const Seed& seed : seeds_) {
    if (!staged_names.contains(seed.host_name)) removes_.push_back(seed.host_name);
  }
  if (!sync_files) return Status::Ok();
  if (const int err = fs.SyncFolder(staging_host_); err != 0) {
    return Failure(texts::kCannotWrite, destination_, err);
  }
  return Status::Ok();
}

Status StagedDestination::Commit(FileServices& ctx) {
  const ListingsRetaken retaken{ctx};
  HostFs& fs = *ctx.Fs;
  if (!exists_) {
    // The rename is the commit.
    if (const int err = fs.Rename(staging_host_, destination_host_); err != 0) {
      return Failure(texts::kCannotCreateFolder, destination_, err);
    }
    committed_ = true;
    if (const int err = fs.SyncFolder(HostParent(destination_host_)); err != 0) {
      return Failure(texts::kCannotWrite, destination_, err);
    }
    return Status::Ok();
  }

  const std::string temp = JoinHostPath(staging_host_, kJournalTempName);
  const std::string journal = JoinHostPath(staging_host_, kJournalName);
  if (const int err = WriteSyncedHostFile(fs, temp, EncodeJournal(moves_, removes_)); err != 0) {
    return Failure(texts::kCannotWrite, destination_, err);
  }
  if (const int err = fs.Rename(temp, journal); err != 0) {
    return Failure(texts::kCannotWrite, destination_, err);
  }
  if (const int err = fs.SyncFolder(staging_host_); err != 0) {
    // The journal may not outlive a crash: it must not outlive this run either.
    if (fs.Remove(journal) == 0) return Failure(texts::kCannotWrite, destination_, err);
  }
  // From here on the move-in is decided.
  committed_ = true;
  std::string failed;
  int err = ApplyJournal(fs, destination_host_, staging_host_, moves_, removes_, failed);
  if (err != 0) err = ApplyJournal(fs, destination_host_, staging_host_, moves_, removes_, failed);
  if (err != 0) {
    std::string shown = destination_;
    if (!failed.empty()) {
      shown += "\\" + Utf8ToCp932ForDisplay(failed);
    }
    return Status::Fail(Text(texts::kCannotRename) + shown + FailureReason(err) +
                        Text(texts::kCompletedByNextRun));
  }
  // What is left is only the staging folder; should it stay, the next run
  // removes it.
  if (fs.Remove(journal) != 0) (void)fs.Remove(journal);
  (void)RemoveEntryRetried(fs, staging_host_);
  return Status::Ok();
}

void StagedDestination::Discard(FileServices& ctx) {
  const ListingsRetaken retaken{ctx};
  if (staging_host_.empty() || committed_) return;
  (void)RemoveEntryRetried(*ctx.Fs, staging_host_);
}

void RemoveCreatedLevels(FileServices& ctx, const std::vector<std::string>& levels) {
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    const ResolvedPath r = ResolvePath(ctx, *level);
    if (r.problem != PathProblem::kNone || r.kind != EntryKind::kFolder) return;
    if (ctx.Fs->RemoveFolder(r.host) != 0) return;
  }
}

}  // namespace ver4
