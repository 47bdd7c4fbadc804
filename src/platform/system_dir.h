#pragma once
// The system directory: where the settings files and the drive-map file live.

#include <optional>
#include <string>

namespace ver4 {

// The host path of the system directory, absolute and normalized: the
// --system-dir value when given, else $VER4CONV_SYSTEM_DIR, else
// $XDG_CONFIG_HOME/ver4conv (when that is absolute), else ~/.config/ver4conv.
std::string ChooseSystemDir(const std::optional<std::string>& flag_value);

}  // namespace ver4
