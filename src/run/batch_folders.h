#pragma once
// The borehole folders of an archive: every folder at or below a source root
// that holds a non-empty N1A.txt, in the order a batch converts them.

#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

struct BatchFolder {
  std::string source;       // drive-letter path, without a final "\"
  std::string destination;  // the same relative folder below the destination root
  std::string relative;     // "" for the root itself, else "A\B"
};

// A folder below the root that cannot take part: its name has no drive-letter
// form, or reading it failed. text is the message (code page 932).
struct BatchSkip {
  std::string folder;
  std::string text;
};

// Walks source_root depth first: a folder before its sub-folders, the
// sub-folders of each folder in byte order of their code page 932 names, so
// that every batch over the same tree gives new codes in the same order. A
// folder is taken when it holds a non-empty N1A.txt (any letter case). The walk
// keeps to the source root: a symbolic link to a folder is never followed, and
// a folder on another file system than the root's (a mount point) is not
// entered; each is a skip, named with the reason (a link out of the source
// root, one into the destination root, one to a folder inside the root, which
// the walk reaches under its own name). A folder reached a second time (a
// bind mount) is not walked again. Both roots are drive-letter paths without a
// final "\"; a destination root that is, holds or lies inside the source root
// (or the reverse), by the levels of the paths or by where their links lead,
// is a failure, as is a source root that cannot be listed.
Status FindBatchFolders(FileServices& files, const std::string& source_root,
                        const std::string& destination_root, std::vector<BatchFolder>& folders,
                        std::vector<BatchSkip>& skipped);

}  // namespace ver4
