#pragma once
// Paths and listings of the file services: drive-letter paths (code page 932 text such as
// C:\DATA\B-1\N1A.TXT), resolved on the host through the drive map of the
// context and its HostFs.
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

#include <cstdint>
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

// The folder listings of one run, switched on for the lifetime of this object:
// path resolution lists each folder once and answers from that listing; the
// creates, removes and renames of the file services keep it true, and a lock
// taken on a folder (which other processes change only under that lock) makes
// its next use list it afresh. ListFolder always lists the disk. Where one is
// already switched on (a run inside a run), this object changes nothing.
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

// Host folders were changed behind the file services (the staging of a
// destination works on host paths): during a run, every folder is listed
// afresh at its next use. Outside a run it does nothing.
void ForgetRunListings(FileServices& ctx);

}  // namespace ver4
