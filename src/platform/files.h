#pragma once
// File services over drive-letter paths (code page 932 text such as
// C:\DATA\B-1\N1A.TXT), resolved on the host through the drive map of the
// file services and their HostFs.
//
// Resolution of a path: the drive letter (or the current drive when the path
// begins with "\") gives the host root; an unmapped letter is "no such drive",
// a mapped letter whose directory is missing is "not ready". Each component is
// matched within its folder: an exact match first, else the one entry whose name
// equals it with ASCII letters folded; two entries that differ only in letter
// case are a clash, reported, never guessed between. A component that matches
// nothing keeps its name as written (so a file the system creates takes the
// name as written only when no existing entry matches).
//
// During a run (while a RunListings lives) each folder is listed once: its
// names are then matched against that listing, which the run's own creates,
// removes and renames keep true. Outside a run every resolution looks at the
// disk afresh.
//
// Every function reports failure through its Status, whose text names the path.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"
#include "platform/host_fs.h"
#include "platform/status.h"

namespace ver4 {

enum class PathProblem {
  kNone,
  kNoSuchDrive,
  kNotReady,
  kCaseClash,      // two entries of one folder differ only in letter case
  kThroughFile,    // a folder level of the path is a plain file
  kUnconvertible,  // a name has no host form
  kMalformed,      // not a drive-letter path
  kUnreadable,     // a folder on the way, or the entry itself, could not be examined
};

struct ResolvedPath {
  PathProblem problem = PathProblem::kNone;
  std::string host;  // host path (valid when problem is kNone)
  EntryKind kind = EntryKind::kMissing;
  std::string clash_a, clash_b;  // code page 932 names of a clash
  Status status;                 // failure text when problem is not kNone
};

ResolvedPath ResolvePath(FileServices& ctx, std::string_view path);

// Why a host call failed (err is -errno), as the short addition in parentheses
// that follows the path in a failure text; empty for err >= 0.
std::string FailureReason(int err);

// Makes the drive of letter current. Fails for no such drive and not ready.
Status MakeDriveCurrent(FileServices& ctx, char letter);

// Length in bytes of a file; -1 when it is missing or not a file, and also
// when it cannot be examined (see MeasureFile, which tells these apart).
int64_t FileLength(FileServices& ctx, std::string_view path);
// The length of the file at path in length, -1 when no file is there (nothing
// of that name, something else of that name, a path that names no place on a
// drive: as FileLength); kind, when given, what stands there. Fails, naming
// path and the system's reason, when the path or a folder on the way cannot be
// examined, or the length cannot be taken: only the system's "not there" makes
// a file missing.
Status MeasureFile(FileServices& ctx, std::string_view path, int64_t& length,
                   EntryKind* kind = nullptr);
bool FileExists(FileServices& ctx, std::string_view path);
bool FolderExists(FileServices& ctx, std::string_view path);

// One entry of a folder listing. name is its code page 932 name; has_name is
// false when the host name has no code page 932 form that comes back to the
// same host name, or that form holds a "\" (such a file is still copied, by
// its host name; name then shows it with "?" for what has no form).
struct FolderEntry {
  std::string name;
  bool has_name = true;
  std::string host_name;
  EntryKind kind = EntryKind::kOther;
};

// Lists folder once, in the order the host returns, without "." and "..".
Status ListFolder(FileServices& ctx, std::string_view folder, std::vector<FolderEntry>& out);
// Names of the plain files of folder (regular files, or symlinks to one, whose
// names do not begin with a dot), in listing order.
Status ListPlainFiles(FileServices& ctx, std::string_view folder, std::vector<FolderEntry>& out);
// Names of the sub-folders of folder.
Status ListSubFolders(FileServices& ctx, std::string_view folder, std::vector<FolderEntry>& out);
// Fails, with the system's reason, when folder is there but cannot be listed
// (its permissions, a failing medium); passes for a folder that can be listed,
// and for one that is missing or is no folder, which the caller reports in
// words of its own.
Status CheckFolderReadable(FileServices& ctx, std::string_view folder);
// The first pair of plain files of folder whose names differ only in letter
// case; false when there is none.
bool FindCaseClash(FileServices& ctx, std::string_view folder, std::string& a, std::string& b);

// Reads every byte of a file; out is empty after a failure.
Status ReadWholeFile(FileServices& ctx, std::string_view path, std::string& out);
// Creates the file (replacing one of that name) and writes bytes.
Status WriteWholeFile(FileServices& ctx, std::string_view path, std::string_view bytes);
// Creates an empty file when none of that name exists (the side effect of an
// old open for reading and writing); an existing file is left alone.
Status CreateIfMissing(FileServices& ctx, std::string_view path);
// The outcome of ReplaceFileSafely: a Status, and whether path holds the new
// bytes. Used as a Status where that is all a caller needs.
struct [[nodiscard]] ReplaceStatus : Status {
  // True on success, and after a failure of the folder sync that follows the
  // rename: path then holds the new bytes, but a power loss may still bring
  // back the old ones. False after every other failure: path is as it was.
  bool replaced = false;
};

// Who wrote an entry of a folder that the system may act on without asking:
// the running user, or the owner of the folder it lies in. What another member
// of a team put into a shared folder is never followed, applied or removed.
bool OwnedByUserOrFolderOwner(uint32_t uid, uint32_t folder_owner);
// True when this process may give a file of its own the group gid: it is the
// super-user, or gid is its group or one of its supplementary groups.
bool MayGiveGroup(uint32_t gid);
// The permission bits of a file that a program creates in a folder that a team
// shares: read and write for its owner, and for group and others what the
// folder gives them (a group-writable folder gives a group-writable file),
// whatever the umask.
uint32_t SharedFileMode(uint32_t folder_mode);

// Where a file that is replaced lies.
enum class ReplaceIn {
  // A folder of the user: a symbolic link at the path is followed; the new
  // file keeps the mode, group and owner of the old one where the system
  // allows it.
  kOwnFolder,
  // A folder that a team shares (the pattern-data folder): a symbolic link is
  // followed only when the link and the file it points at belong to the user
  // or to the owner of the folder (kUntrustedLink otherwise); the new file
  // keeps the mode and group of the old one (and its owner where the system
  // allows it), else the replace fails (kCannotKeepGroup) before the old file
  // is touched; a file that is new takes the folder's group and SharedFileMode.
  kSharedFolder,
};

// Crash-safe replace: writes a temporary file in the same folder, flushes and
// syncs it, renames it over path, syncs the folder. A process killed at any
// instant leaves path either as it was or with bytes (and at worst a temporary
// file whose name begins with a dot). On success path holds bytes, durably.
// On failure no temporary file is left, and either path is as it was
// (replaced false) or, when only the folder sync failed, path holds bytes that
// may not survive a power loss (replaced true; the text, kReplacedNotDurable,
// says so). A symbolic link at path stays: the file it points at is replaced,
// the same way, in its own folder.
ReplaceStatus ReplaceFileSafely(FileServices& ctx, std::string_view path, std::string_view bytes,
                                ReplaceIn where = ReplaceIn::kOwnFolder);

// The replace in its two halves, for several files that are to change together:
// the new bytes staged beside each file and synced, then each renamed into place.
struct StagedReplacement {
  std::string host;    // host path of the path itself (of the link, when it is one)
  std::string target;  // host path of the file replaced (where a link at the path points)
  std::string temp;    // host path of the staged bytes: ".NAME.<process>.tmp" beside target
};
// Writes bytes to the temporary file beside the file at path (or the file that a
// symbolic link there points at, as where allows), with its mode, group and
// owner, and syncs it. A temporary file of that name left by an earlier process
// is replaced only when it is a plain file of the user or of the folder's owner
// (kSharedFolder). After a failure no temporary file is left.
Status StageReplacement(FileServices& ctx, std::string_view path, std::string_view bytes,
                        StagedReplacement& staged, ReplaceIn where = ReplaceIn::kOwnFolder);
// Renames the staged bytes over their file (path names it in a failure). The
// folder is not synced.
Status InstallReplacement(FileServices& ctx, std::string_view path,
                          const StagedReplacement& staged);
// Syncs the folder of an installed file, so that its rename survives a power
// loss; a failure (kReplacedNotDurable) says that path holds the new bytes,
// not durably.
Status SyncReplacement(FileServices& ctx, std::string_view path, const StagedReplacement& staged);
// Removes staged bytes that will not be installed.
void DiscardReplacement(FileServices& ctx, const StagedReplacement& staged);

// Copies the bytes of from over to (created or replaced; a copy onto the same
// file leaves it alone). After a failure no part-written to is left. The copy
// gets the permission bits of from (read, write, execute; not its owner, nor
// its set-id and sticky bits). A symbolic link at from is never followed: the
// copy fails (nothing outside the folder is read through it).
Status CopyFile(FileServices& ctx, std::string_view from, std::string_view to);
// Copies a file of a folder listing, addressed by its host name, into folder
// `to_folder` under the same host name (or the entry there that equals it with
// letter case folded), as CopyFile copies.
Status CopyHostFile(FileServices& ctx, std::string_view from_folder, const FolderEntry& entry,
                    std::string_view to_folder);
// Deletes a file; a missing file is a failure.
Status DeleteFile(FileServices& ctx, std::string_view path);
// Renames from to to, replacing a file at to. When to names from itself in
// other letter case, the name takes the case as written.
Status RenameFile(FileServices& ctx, std::string_view from, std::string_view to);
// Creates one folder in an existing one; a folder that exists already, also
// one that another process has just created, is no failure.
Status CreateFolder(FileServices& ctx, std::string_view path);
// True when a and b name the same host folder (also through other letter case
// or a link).
bool SameFolder(FileServices& ctx, std::string_view a, std::string_view b);

// A text file written line by line: bytes gather in memory and reach the file
// at Close, which reports any failure. Create replaces a file of that name and
// checks the path only; a file that is never closed is never written.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = default;
  OutputFile& operator=(OutputFile&&) = default;

  Status Create(FileServices& ctx, std::string_view path);
  void Write(std::string_view bytes) { buffer_.append(bytes); }
  void WriteLineEnd() { buffer_.append("\r\n"); }
  bool IsOpen() const { return open_; }
  Status Close();

 private:
  FileServices* ctx_ = nullptr;
  std::string path_;
  std::string buffer_;
  bool open_ = false;
};

// What is known of a wait for a lock: how long it has lasted, and the process
// that holds the lock (0 when that is not known).
struct LockWait {
  int64_t waited_ms = 0;
  int64_t holder = 0;
};
// Told of a wait for a lock, first after about a second and then about twenty
// times a second while it lasts; returns false to stop waiting.
using LockWaiter = std::function<bool(const LockWait&)>;

// An advisory lock of a folder (a lock file in it, left in place, holding the
// process id of its last holder), held until destruction. Acquire waits while
// another process holds it.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // folder ends with its "\"; the lock file is folder + lock_name. With a
  // waiter, a wait that it ends is a failure.
  Status Acquire(FileServices& ctx, std::string_view folder, std::string_view lock_name,
                 const LockWaiter& waiter = {});

 private:
  HostFs* fs_ = nullptr;
  int fd_ = -1;
};

// The folder listings of one run, switched on for the lifetime of this object:
// path resolution lists each folder once and answers from that listing; the
// creates, removes and renames of the file services keep it true, and a lock
// taken on a folder (which other processes change only under that lock) makes
// its next use list it afresh. ListFolder always lists the disk. Where one is
// already switched on (a run inside a run), this object changes nothing.
// Host folders were changed behind the file services (the staging of a
// destination works on host paths): during a run, every folder is listed
// afresh at its next use. Outside a run it does nothing.
void ForgetRunListings(FileServices& ctx);

class RunListings {
 public:
  explicit RunListings(FileServices& ctx);
  ~RunListings();
  RunListings(const RunListings&) = delete;
  RunListings& operator=(const RunListings&) = delete;

 private:
  FileServices& ctx_;
  std::unique_ptr<FolderListings> own_;
};

}  // namespace ver4
