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

// The text of a path box from a command-line argument (UTF-8): a text beginning
// with "/" is a host path, translated to drive-letter form through the drive map
// (trailing "/" dropped); any other text is taken as it is, in code page 932.
// Fails when the host path lies under no mapped drive or a character has no
// code page 932 form.
Status PathBoxText(const FileServices& ctx, std::string_view argument, std::string& box_text);

// The drive-letter form of a folder named on the command line: drive-letter
// form as it is, anything else a host path (relative to the working directory
// when it does not begin with "/").
Status FolderArgumentToDrivePath(const FileServices& ctx, std::string_view argument,
                                 std::string& drive_path);

}  // namespace ver4
