#pragma once
// The shared pattern-data folder: its lock, and the joint replacement of the KS
// control and data files.
//
// Every registration reads and writes the tables of the folder while it holds
// an advisory lock of the folder (a lock file beside the tables), so that
// conversions running at the same time against one folder lose nothing and
// never give a code twice.
//
// KSPCNTL.DAT and KSPAT.DAT must change together, since a new pattern moves the
// patterns numbered above it in both files. The commit writes both new files
// under temporary names (each synced), then a commit marker, renames both over
// the tables and removes the marker. Whoever takes the lock next completes a
// marked commit, or discards the temporary files of an unmarked one.

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"

namespace ver4 {

inline constexpr std::string_view kLockFileName = "PATTERN.LCK";
inline constexpr std::string_view kKsControlName = "KSPCNTL.DAT";
inline constexpr std::string_view kKsDataName = "KSPAT.DAT";
inline constexpr std::string_view kKsControlNewName = "KSPCNTL.NEW";
inline constexpr std::string_view kKsDataNewName = "KSPAT.NEW";
inline constexpr std::string_view kKsCommitMarkerName = "KSPAT.CMT";
inline constexpr std::string_view kKishituName = "KISHITU.TXT";
inline constexpr std::string_view kXKishituName = "XKISHITU.TXT";
inline constexpr std::string_view kXKishituWorkName = "XKISHITU.TMP";

// Takes the lock of folder (ending with its "\"), blocking while another
// process holds it, then recovers what a killed registration left behind.
Status LockPatternFolder(FileServices& ctx, const std::string& folder, FolderLock& lock);

// With the lock held: completes a marked commit of the KS files or discards the
// temporary files of an unmarked one, and puts right a working copy of
// XKISHITU.TXT left by a registration of the old program (renamed into place
// when XKISHITU.TXT is gone, else removed).
Status RecoverPatternFolder(FileServices& ctx, const std::string& folder);

// True when a commit of the KS files is marked but not finished.
bool PatternCommitPending(FileServices& ctx, const std::string& folder);

// With the lock held: replaces KSPCNTL.DAT and KSPAT.DAT of folder together.
// After a failure either the tables are as they were, or the commit marker is
// in place (PatternCommitPending) and the next holder of the lock completes the
// commit.
Status CommitKsPatternFiles(FileServices& ctx, const std::string& folder, std::string_view control,
                            std::string_view data);

}  // namespace ver4
