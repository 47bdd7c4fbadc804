#pragma once
// The forwarding HostFs that the test doubles derive from, and the real file
// system without its syncs.

#include <string>

#include "platform/forwarding_host_fs.h"

namespace ver4::testing {

using ver4::ForwardingHostFs;

// The real file system without its syncs: a simulated kill or a failing call
// loses nothing that was written, so waiting for the disk would only make the
// many runs of a sweep slow. Syncs made through a double above it still count
// (and may fail) there. A power cut is another matter: see power_loss_fs.h.
class WithoutSyncs : public ForwardingHostFs {
 public:
  [[nodiscard]] int Sync(int) override { return 0; }
  [[nodiscard]] int SyncFolder(const std::string&) override { return 0; }
  [[nodiscard]] int SyncFileSystem(const std::string&) override { return 0; }
};

// One such file system for the whole test program (it holds no state).
inline HostFs& DiskWithoutSyncs() {
  static WithoutSyncs disk;
  return disk;
}

}  // namespace ver4::testing
