#pragma once
// The state of the file services: which host folder each drive letter stands
// for, the current drive, the system directory and the host file system that
// every file operation goes through. Every layer above reaches the disk through
// this part of the process state and nothing else.

#include <string>

#include "platform/drive_map.h"
#include "platform/host_fs.h"

namespace ver4 {

class FolderListings;
struct FileTally;

struct FileServices {
  DriveMap Drives;
  char CurrentDrive = 'Z';
  std::string SystemDir;  // a host path
  HostFs* Fs = &RealHostFs();
  // The folder listings of the run in progress (see RunListings), owned by the
  // run; none outside a run, where every resolution looks at the disk afresh.
  FolderListings* Listings = nullptr;
  // The tally of the step in progress, when a run report asks for one (see
  // file_tally.h); none otherwise.
  FileTally* Tally = nullptr;

  // The same drives, current drive and system directory over the host file
  // system fs, without the listings and the tally of a run (they belong to the
  // services they were set on): for checks that read through a view of their
  // own.
  FileServices Over(HostFs& fs) const {
    FileServices other;
    other.Drives = Drives;
    other.CurrentDrive = CurrentDrive;
    other.SystemDir = SystemDir;
    other.Fs = &fs;
    return other;
  }
};

}  // namespace ver4
