#pragma once
// Drive letters on the host. Each letter names a host directory; Z: is / unless
// set otherwise. Letters come from --drive L:=DIR flags and from the drive-map
// file of the system directory (see the README for its format).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_fs.h"
#include "platform/status.h"

namespace ver4 {

// Name of the drive-map file in the system directory.
inline constexpr const char* kDriveMapFileName = "drives.ini";

class DriveMap {
 public:
  DriveMap();  // Z: is /

  // Maps letter (A-Z, either case) to host_dir (a host path, made absolute
  // and normalized). Any other letter is ignored.
  void Set(char letter, std::string host_dir);
  // Takes one "L:=DIR" flag (blanks around the letter and DIR ignored, a relative
  // DIR taken from the working directory); a clear failure for any other form.
  Status SetFromFlag(std::string_view flag);
  // Reads the drive-map file at host_path when it exists (a missing file is no
  // failure); a malformed line is a failure naming the file and the line, and
  // so is a file that is not a regular file or is longer than
  // kSettingsFileBounds (4 MB). Format: UTF-8 text, one "L:=DIR" a line, DIR absolute or relative
  // to the folder of the file; blank lines and lines whose first non-blank character is "#" or ";"
  // are comments. A file with a malformed line sets no letter.
  Status LoadFile(const std::string& host_path);
  Status LoadFile(const std::string& host_path, HostFs& fs);

  // The host directory of a letter, or nullopt for an unmapped letter.
  std::optional<std::string> Root(char letter) const;
  // Every mapped letter with its host directory, in letter order.
  std::vector<std::pair<char, std::string>> Drives() const;

  // The drive-letter form (code page 932) of an absolute host path, through the
  // mapped root that is its longest prefix: with Z: = / and C: = /data,
  // /data/OLD/B-1 gives C:\OLD\B-1. Each name is its code page 932 name
  // (Cp932NameOf: UTF-8 converted, or the bytes of a name spelled in code page
  // 932). nullopt when no root holds the path or a name has no such name.
  std::optional<std::string> ToDrivePath(const std::string& host_path) const;

 private:
  std::map<char, std::string> roots_;
};

}  // namespace ver4
