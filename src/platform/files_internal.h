#pragma once
// What the files of the file services (paths.cpp, file_ops.cpp,
// safe_replace.cpp, folder_lock.cpp) share, and nothing else includes: failure
// texts, what stands at a host path, the matching of a name in a host folder,
// and what the run's listings learn of a change.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"
#include "platform/host_fs.h"
#include "platform/paths.h"
#include "platform/status.h"

namespace ver4::files_internal {

// The failure text: text, then path, then why the host call failed (err is
// -errno; none for 0).
Status Fail(std::u8string_view text, std::string_view path, int err = 0);

// The kind of the entry at host path `path` (a symbolic link counts as what it
// points at; one that leads nowhere is kOther): 0, or the system's reason when
// the entry cannot be examined. kMissing only where the system says that
// nothing is there.
int KindAt(HostFs& fs, const std::string& path, EntryKind& kind);

// The host spellings that a host name stands for besides itself: the UTF-8
// text of a name spelled in code page 932 (a copy of it matches either).
std::vector<std::string> SpellingsOfHostName(const std::string& host_name);

// The two names of a clash as a message shows them (code page 932): each by
// its name, and where one is spelled in UTF-8 and the other in code page 932,
// each followed by its spelling, since the names may then look the same.
void ClashNames(const std::string& host_a, const std::string& host_b, std::string& a,
                std::string& b);

// The failure text of a clash in the folder shown as prefix (its drive-letter
// path, ending with "\\").
Status ClashStatus(const std::string& prefix, const std::string& a, const std::string& b);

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
                std::string& clash_a, std::string& clash_b, int& err);

// What the run's listings learn from a change made at host path `path`: on
// success (err 0) the entry there is now of kind `now` (kMissing: gone); after
// a failure what the folder holds is uncertain, and it is listed again at its
// next use.
void Changed(FileServices& ctx, const std::string& path, int err, EntryKind now);

// The written last name of a path (code page 932); empty when there is none.
std::string WrittenName(const FileServices& ctx, std::string_view path);

// Resolves folder into r: a failure when it does not resolve, is missing or is
// no folder.
Status CheckFolder(FileServices& ctx, std::string_view folder, ResolvedPath& r);

// Gives the open file fd the owner uid (-1: any), the group gid and the
// permission bits mode, where the system allows it: the owner only for the
// super-user, the group only of the process's groups. True when the file has
// the group and mode asked for afterwards (or nothing can be known of it).
bool GiveAttributes(HostFs& fs, int fd, int64_t uid, uint32_t gid, uint32_t mode);

}  // namespace ver4::files_internal
