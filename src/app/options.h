#pragma once
// The options that both front ends share: where the system directory is and
// which host folder each drive letter stands for. The command line and the
// window build their Context through these.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

struct GlobalOptions {
  std::optional<std::string> system_dir;  // --system-dir DIR (host path)
  std::vector<std::string> drives;        // every --drive L:=DIR, in the order given
};

// Takes --system-dir DIR, --system-dir=DIR, --drive L:=DIR and --drive=L:=DIR
// out of args (up to a "--", which stays), leaving every other argument in its
// order. A flag without its value is a failure (code page 932 text).
Status ExtractGlobalOptions(std::vector<std::string>& args, GlobalOptions& out);

// Fills the file services of ctx: the system directory (the flag, else the
// environment, else the default), the drive map from its file in the system
// directory, then the --drive flags, which win over the file. A malformed
// drive-map file or flag is a failure naming it.
Status BuildContext(const GlobalOptions& options, FileServices& ctx);

// Whether a command-line argument names a folder in drive-letter form: it
// begins (after blanks) with a drive letter and ":", or with "\". The empty
// text is the empty path box. Anything else is a host path.
bool IsDriveLetterArgument(std::string_view argument);

// The text of a path box from a command-line argument (UTF-8). A drive-letter
// argument is taken as it is, in code page 932; one that holds no "\" at all
// after its drive (C:OLDB-1, what the shell leaves of an unquoted C:\OLD\B-1)
// is a failure that shows the quoted form. A host path, absolute or relative
// to the working directory, is translated to drive-letter form through the
// drive map (a mapped root as the drive alone, C:). Fails when the host path
// lies under no mapped drive or a character has no code page 932 form.
Status PathBoxText(const FileServices& ctx, std::string_view argument, std::string& box_text);

// Looks at the folder of a path box before a run, so that the command line can
// say what is wrong in the user's terms: a drive letter that the drive map
// lacks, or whose host folder is missing, is a failure naming --drive and the
// drive-map file; so is a folder that is a file, or (a destination) lies below
// one; with must_exist, so is a folder that does not exist. A text that the
// run refuses by itself (no drive letter, "*" or "?") passes unexamined. typed is the argument as
// given (UTF-8); the failure text names it.
Status CheckFolderArgument(FileServices& ctx, std::string_view box_text, std::string_view typed,
                           bool must_exist);

}  // namespace ver4
