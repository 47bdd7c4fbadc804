#pragma once
// The shared pattern-data folder: its lock, and the joint replacement of the
// tables that a run changes there.
//
// A conversion reads and changes the tables of the folder while it holds an
// advisory lock of the folder (a lock file beside the tables), so that
// conversions running at the same time against one folder lose nothing and
// never give a code twice.
//
// The tables that a run changes (KSPCNTL.DAT and KSPAT.DAT, which a new pattern
// changes together, XKISHITU.TXT, KISHITU.TXT, the title code tables) change
// together in one commit: every new file is written under a temporary name
// beside the file it replaces and synced, then one commit marker naming them
// all is written, the files are renamed over the tables and the marker is
// removed. Whoever takes the lock next completes a marked commit, or discards
// the temporary files of an unmarked one.

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"

namespace ver4 {

inline constexpr std::string_view kLockFileName = "PATTERN.LCK";
inline constexpr std::string_view kCommitMarkerName = "PATTERN.CMT";
inline constexpr std::string_view kKsControlName = "KSPCNTL.DAT";
inline constexpr std::string_view kKsDataName = "KSPAT.DAT";
inline constexpr std::string_view kKishituName = "KISHITU.TXT";
inline constexpr std::string_view kXKishituName = "XKISHITU.TXT";
inline constexpr std::string_view kXKishituWorkName = "XKISHITU.TMP";
// The title code tables that names are added to.
inline constexpr std::string_view kTitleCodeTableNames[] = {"L1.txt", "L2.txt", "L3.txt"};
// What a commit of the KS files alone, made by an earlier version of this
// system, left in the folder.
inline constexpr std::string_view kKsControlNewName = "KSPCNTL.NEW";
inline constexpr std::string_view kKsDataNewName = "KSPAT.NEW";
inline constexpr std::string_view kKsCommitMarkerName = "KSPAT.CMT";

// Takes the lock of folder (ending with its "\"), waiting while another process
// holds it (telling waiter, when given, of the wait), then recovers what a
// killed commit left behind.
Status LockPatternFolder(FileServices& ctx, const std::string& folder, FolderLock& lock,
                         const LockWaiter& waiter = {});

// With the lock held: completes a marked commit or discards the temporary files
// of an unmarked one (of every table, also beside the file that a table linked
// elsewhere points at), and puts right a working copy of XKISHITU.TXT left by a
// registration of the old program (renamed into place when XKISHITU.TXT is
// gone, else removed). Only what is proven this program's own is applied or
// removed (see CheckPatternFolderRecovery): a marker that is not fails the
// recovery before anything changes; a temporary file of another user stays.
Status RecoverPatternFolder(FileServices& ctx, const std::string& folder);

// Fails, naming the entry and what is wrong with it, when the folder holds a
// commit marker that recovery would refuse to apply: one whose form does not
// prove it this program's own (opened without following a link, a plain file
// of the user or of the folder's owner, naming only tables of the fixed set
// and their temporary files in the form the commit gives them, each a plain
// file of the same owners holding the bytes marked). Changes nothing, so that
// a run can be refused before anything is written.
Status CheckPatternFolderRecovery(FileServices& ctx, const std::string& folder);

// True when a commit is marked but not finished.
bool PatternCommitPending(FileServices& ctx, const std::string& folder);

// One table of the folder and its new bytes.
struct TableChange {
  std::string name;  // the file name in the folder, in any letter case
  std::string bytes;
};

// What a commit of the tables came to: a Status, and how far it went.
struct [[nodiscard]] CommitStatus : Status {
  // The marker was in place: the tables hold the new bytes, or will once the
  // next holder of the lock completes the commit (after a failure).
  bool decided = false;
  // On success: false when a sync after the marker failed, so that the new
  // tables may not survive a power loss (text, kReplacedNotDurable, says so).
  bool durable = true;
};

// With the lock held: replaces the tables of folder together. A failure
// before the marker is in place leaves the tables as they were, with nothing
// left beside them. Once it is in place the commit is rolled forward: a sync
// that fails stops nothing (the result is a success, not durable), a rename
// that fails is tried once more, and only when that fails too does the commit
// fail, decided, its marker left for the next holder of the lock to complete.
// A marker that cannot be removed is left for the next holder too.
CommitStatus CommitPatternFiles(FileServices& ctx, const std::string& folder,
                                const std::vector<TableChange>& changes);

}  // namespace ver4
