#include "platform/lock_holder.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ver4 {

int64_t LockHolderOf(HostFs& fs, int fd) {
  HostStat st;
  if (fs.StatOpen(fd, st) != 0) return 0;
  // A line of the table: "1: FLOCK  ADVISORY  WRITE 4242 08:02:131073 0 EOF";
  // one that waits for a lock reads "1: -> FLOCK ..." and is left out. The
  // device is its major and minor number in hexadecimal, the inode in decimal.
  std::ifstream table("/proc/locks");
  std::string line;
  const unsigned major_wanted = major(static_cast<dev_t>(st.dev));
  const unsigned minor_wanted = minor(static_cast<dev_t>(st.dev));
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, where;
    if (!(words >> number >> kind) || kind != "FLOCK") continue;
    if (!(words >> advisory >> access >> pid >> where)) continue;
    unsigned major_found = 0, minor_found = 0;
    uint64_t ino = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%" SCNu64, &major_found, &minor_found, &ino) != 3) {
      continue;
    }
    if (major_found != major_wanted || minor_found != minor_wanted || ino != st.ino) continue;
    // The table names the process that took the lock; where that is this
    // one, a process it started holds it now, which the table cannot tell.
    const long long holder = std::strtoll(pid.c_str(), nullptr, 10);
    if (holder > 0 && holder != ::getpid()) return holder;
  }
  return 0;
}

}  // namespace ver4
