#pragma once
// Who holds the lock that a process waits for, where the system can tell.

#include <cstdint>

#include "platform/host_fs.h"

namespace ver4 {

// The process that holds a whole-file lock (flock) of the file or folder open
// at fd, as the system's table of locks (/proc/locks) names it; 0 when it
// names none (no such table, the lock free, a lock that names no process, or
// one that this process took and a process it started holds now).
int64_t LockHolderOf(HostFs& fs, int fd);

}  // namespace ver4
