#pragma once
// Start-up: the two pattern-data folders from the settings files of the system
// directory, and the tables loaded from them.

#include <string>

#include "run/user_interface.h"

namespace ver4 {

struct Context;

// Line 2, first field, of Dozozi32.ini (Dozozi.ini) in the system directory,
// without blanks at both ends; empty when unset. A missing settings file is
// left behind empty.
std::string ReadPatternFolderSetting(Context& ctx);
std::string ReadOldPatternFolderSetting(Context& ctx);

// Runs start-up. False when PatternFolder is not set: the message box
// " DOZOZI の設定がありません." has been shown and the program must end.
bool RunStartUp(Context& ctx, UserInterface& ui);

}  // namespace ver4
