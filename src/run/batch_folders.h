#pragma once
// The borehole folders of an archive: every folder at or below a source root
// that holds a non-empty N1A.txt, in the order a batch converts them.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/files.h"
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
  // The walk does not enter it by rule (a link to a folder, a mount point),
  // rather than because it failed to read it.
  bool by_rule = false;
};

// An entry of the archive other than a borehole folder, for a whole copy of
// it: a folder that is no borehole folder (the root among them, relative ""),
// a folder already in the new layout (a non-empty N1A.txt and a non-empty
// X1.txt), a file of such a folder, or an entry that is not copied, with its
// reason. The files of a borehole folder are its conversion's; its sub-folders
// are entries like any other.
struct ArchiveEntry {
  enum class Kind { kFolder, kAlreadyNew, kFile, kSkipped };
  Kind kind = Kind::kFolder;
  std::string source;    // drive-letter path, without a final "\"
  std::string relative;  // below the source root: "A\B"
  // The folder entry that holds it (an index into the same list); for a
  // folder entry the one above it, or none when it lies in a borehole folder
  // or is the root.
  std::size_t holder = kNone;
  FolderEntry entry;    // kFile: its listing entry (copied by its host name)
  std::string reason;   // kSkipped: why, with the entry (code page 932)
  bool folder = false;  // kSkipped: a folder, not a file
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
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
//
// With entries (a whole copy of the archive), the walk also lists, in its
// order, every entry that is not a borehole folder: the files of every folder
// that is not one (a symbolic link to a file, a special file, a name that
// begins with a dot is a skip with its reason), and a folder already in the
// new layout is such an entry rather than a borehole folder.
Status FindBatchFolders(FileServices& files, const std::string& source_root,
                        const std::string& destination_root, std::vector<BatchFolder>& folders,
                        std::vector<BatchSkip>& skipped,
                        std::vector<ArchiveEntry>* entries = nullptr);

}  // namespace ver4
