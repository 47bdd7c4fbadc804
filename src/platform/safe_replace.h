#pragma once
// The crash-safe replace of a file on a drive-letter path, whole or in its two
// halves for several files that change together, and who may be trusted in a
// folder that a team shares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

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
// (kSharedFolder). After a failure no temporary file is left. With synced
// false the temporary file is not synced: the caller makes it durable, with
// others, by SyncStagedReplacements before any is installed.
Status StageReplacement(FileServices& ctx, std::string_view path, std::string_view bytes,
                        StagedReplacement& staged, ReplaceIn where = ReplaceIn::kOwnFolder,
                        bool synced = true);
// Makes the temporary files of staged (staged without their syncs) durable:
// one sync of each file system that holds them. path names the first in a
// failure.
Status SyncStagedReplacements(FileServices& ctx, std::string_view path,
                              const std::vector<StagedReplacement>& staged);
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

}  // namespace ver4
