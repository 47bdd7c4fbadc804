#pragma once
// The advisory lock of a folder, and what one waiting for it is told.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/file_services.h"
#include "platform/host_fs.h"
#include "platform/status.h"

namespace ver4 {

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

}  // namespace ver4
