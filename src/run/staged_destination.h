#pragma once
// The destination of a run as one transaction: the copy and every converter
// work in a staging folder, and only a run that has succeeded makes its result
// the destination's. A failed or killed run leaves the destination as it was;
// a missing destination stays missing.
//
// The staging folder is a hidden folder beside the destination, so that a
// killed run leaves the destination itself exactly as it was; where no folder
// beside it will do (a drive root, a parent that cannot be written, a
// destination that is a file system of its own) it is a hidden folder inside.
//
// An existing destination keeps its own folder, so that its permissions, its
// sub-folders, its hidden files and every file the run does not touch stay as
// they are: the staging folder is seeded with hard links of its plain files
// (copies where no link can be made), since the converters also read what the
// destination held. Every converter writes a file anew rather than into the
// linked one, so the destination's files never change while the run works. At
// the end the files the run wrote are moved in and the ones it deleted are
// removed, under a journal: the journal is written and synced first, and its
// rename into place decides the commit. The next run into the same
// destination completes a committed journal and removes a staging folder left
// without one: only where a mark beside the staging folder, the journal and
// their owners prove them an earlier run's of this program, for this
// destination. Whatever else holds a staging folder's name is never applied
// or removed: the run stages under the next name, or, where it claims to be an
// earlier run's and does not prove it, is refused.
//
// A missing destination is staged beside it, and the staging folder is renamed
// into its place.
//
// Runs into one destination wait for each other: the folder that holds it is
// locked from Begin to the end of the transaction. The lock order of the
// runs: the pattern-data folder's lock before the lock of any folder that
// holds a destination, and never the pattern-data folder's lock while one is
// held (see the single run in run_conversion.cpp and the batch's groups), so that runs,
// batches and windows on one machine never wait for each other in a circle.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "platform/files.h"
#include "platform/status.h"

namespace ver4 {

// The staging folder of destination NAME beside it: "." NAME and this suffix;
// inside it: this name. The journal is a file of the staging folder; the mark
// that proves a staging folder this program's is a file beside it, named as
// the folder and kMarkSuffix.
inline constexpr std::string_view kBesideStagingSuffix = ".ver4conv-staging";
inline constexpr std::string_view kStagingName = ".ver4conv-staging";
inline constexpr std::string_view kJournalName = ".ver4conv-journal";
inline constexpr std::string_view kJournalTempName = ".ver4conv-journal.tmp";
inline constexpr std::string_view kMarkSuffix = ".mark";

// The k-th name (from 1) a staging folder beside the destination of host name
// name may take: "." name kBesideStagingSuffix, then with "-2", "-3" ...;
// where that would be too long for the host, "." and a checksum of name in
// hex take name's place. A name that something not this program's holds is
// never used: the run takes the next.
std::string BesideStagingName(std::string_view name, int k);
// The same inside the destination: kStagingName, then with "-2", "-3" ...
std::string InsideStagingName(int k);
// How many names each place has.
inline constexpr int kStagingNames = 8;

// Told of a wait for the lock of a folder that holds a destination (folder in
// drive-letter form), first after about a second and then about twenty times
// a second while it lasts; returns false to stop waiting.
using FolderLockWaiter = std::function<bool(const std::string& folder, const LockWait&)>;

// The locks of the folders that hold destinations, for staged destinations
// that are pending at once in one process (a group of a batch): a folder is
// locked once however many of them lie in it, and unlocked when the last ends.
// (A second lock of the same folder from the same process would wait for the
// first for ever.) Runs on several threads share one: a call waiting for
// another process holds it only for each try.
class FolderLocks {
 public:
  explicit FolderLocks(FolderLockWaiter waiter = {}) : waiter_(std::move(waiter)) {}
  ~FolderLocks();
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

  // Locks the folder at host (shown: the same in drive-letter form), trying
  // again while another process holds it and telling the waiter of the wait,
  // or counts one more holder of a lock already held. Returns its key; kNoLock
  // when the folder cannot be opened (the run then goes on without a lock);
  // kStopped when the waiter ended the wait.
  static constexpr int kNoLock = -1;
  static constexpr int kStopped = -2;
  int Acquire(HostFs& fs, const std::string& host, const std::string& shown);
  void Release(int key);

 private:
  struct Held {
    uint64_t dev = 0, ino = 0;
    int fd = -1;
    int holders = 0;
  };
  // One try under mutex_: a key, kNoLock, or kBusy while another process
  // holds the lock of the folder opened at fd (opened at the first try).
  static constexpr int kBusy = -3;
  int TryAcquire(HostFs& fs, const std::string& host, int& fd);

  FolderLockWaiter waiter_;
  std::mutex mutex_;
  HostFs* fs_ = nullptr;
  std::vector<Held> held_;
};

struct StagingPlace;
struct StagingName;

class StagedDestination {
 public:
  StagedDestination() = default;
  ~StagedDestination();
  StagedDestination(const StagedDestination&) = delete;
  StagedDestination& operator=(const StagedDestination&) = delete;

  // destination is a normalized path (ending with "\") whose levels above it
  // exist. Takes the lock, clears what an earlier run left behind (completing
  // a committed journal), creates the staging folder and seeds it.
  // With locks, the lock of the folder that holds the destination is taken
  // through them.
  Status Begin(FileServices& ctx, const std::string& destination, FolderLocks* locks = nullptr);

  // After a failed Begin: true when the run was refused, having changed
  // nothing, because something at a staging folder's name claims to be an
  // earlier run's and does not prove it (the text names it).
  bool Refused() const { return refused_; }
  // What Begin found and left as it is (a staging folder's name held by
  // something else), for the run's warnings.
  const std::vector<std::string>& Notes() const { return notes_; }

  // The staging folder in drive-letter form, without a final "\": the folder
  // the converters work in.
  const std::string& Folder() const { return staging_; }

  // A failure text with each path of the staging folder shown as the
  // destination's, since that is where the user will look.
  std::string Shown(std::string text) const;

  // What can fail before the destination changes: decides which files move in
  // and which go (refusing a folder in the way or a read-only file that would
  // be replaced), gives a replaced file's permissions to its successor, writes
  // the journal of an existing destination under its temporary name, and
  // syncs every staged file, the journal and the staging folder. Changes
  // nothing of the destination, so that whatever a full disk or a bad one
  // makes fail fails here, before the pattern-data folder is committed.
  // sync_files false leaves the syncs to the caller, who syncs the whole file
  // system once (SyncFileSystem of Folder()) before Commit.
  Status Prepare(FileServices& ctx, bool sync_files = true);
  // The staging folder on the host (for that sync).
  const std::string& HostFolder() const { return staging_host_; }

  // The outcome of Commit: a Status, and where the destination stands.
  struct [[nodiscard]] SwapStatus : Status {
    // After a failure: true when the destination holds the staged result,
    // complete and in place, and only a sync that would confirm it on disk
    // failed (a power loss may bring back the old state; the text says so).
    bool in_place = false;
    // After a failure with in_place false: true when the commit point was
    // passed, so that the next run into the destination completes it (the
    // text says so); false when the destination is as it was.
    bool committed = false;
  };
  // After Prepare: the staged result becomes the destination's. Only renames
  // and syncs are left: the rename of the journal into place (of the staging
  // folder, for a missing destination) is the commit point; a rename that
  // fails is tried once more. A failure before the commit point leaves the
  // destination as it was (Discard then removes the staging folder); one
  // after it is retried once and otherwise completed by the next run; a sync
  // that fails after it undoes nothing (in_place).
  // MoveIn, the sync of DurableFolder, Settle.
  SwapStatus Commit(FileServices& ctx);
  // Commit in three parts, for a group of destinations whose renames are made
  // durable together: MoveIn makes the renames (the commit point included)
  // and syncs nothing of the destination; once the renames are durable
  // (synced: 0, or the -errno of the sync of DurableFolder, or of its file
  // system, that failed), Settle removes what is left of the staging folder
  // and its mark. A failure of MoveIn is Commit's; Settle fails only with
  // in_place.
  SwapStatus MoveIn(FileServices& ctx);
  // The folder whose sync makes the renames of MoveIn durable: the folder
  // that holds a missing destination, or an existing destination itself.
  std::string DurableFolder() const;
  SwapStatus Settle(FileServices& ctx, int synced);

  // After a failure before the commit: removes the staging folder.
  void Discard(FileServices& ctx);

 private:
  struct Seed {
    std::string host_name;
    bool linked = false;  // a hard link whose identity is below
    uint64_t dev = 0, ino = 0;
  };

  Status MakeStaging(FileServices& ctx, const StagingPlace& place, const StagingName& name);
  // Removes the staging folder's mark (twice when the first fails); once
  // the folder is gone, should it stay, the next run removes it.
  void RemoveMark();
  // Takes the lock of the folder that holds the destination (at host) through
  // locks, or through a set of its own when none is given; fails only when
  // the waiter of locks ended the wait.
  Status LockParent(FileServices& ctx, const std::string& host, FolderLocks* locks);

  HostFs* fs_ = nullptr;
  std::unique_ptr<FolderLocks> own_locks_;
  FolderLocks* locks_ = nullptr;
  int lock_key_ = -1;
  std::string destination_;  // drive-letter form without a final "\"
  std::string destination_host_;
  bool exists_ = false;
  std::string staging_;
  std::string staging_host_;
  std::vector<Seed> seeds_;
  std::vector<std::string> moves_;    // host names moved in
  std::vector<std::string> removes_;  // host names removed from the destination
  std::string mark_host_;             // the staging folder's mark, once made
  std::string mark_id_;               // its random id, which the journal repeats
  std::string place_host_;            // the folder the staging folder sits in
  uint64_t destination_dev_ = 0, destination_ino_ = 0;
  bool refused_ = false;
  std::vector<std::string> notes_;
  bool committed_ = false;
};

// Removes the given folders (drive-letter paths, outermost first) from the last
// one on, each only while it is empty: the levels that a failed run created.
void RemoveCreatedLevels(FileServices& ctx, const std::vector<std::string>& levels);

}  // namespace ver4
