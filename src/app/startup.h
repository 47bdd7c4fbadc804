#pragma once
// Start-up: the two pattern-data folders from the settings files of the system
// directory, and the tables loaded from them.

#include "run/user_interface.h"

namespace ver4 {

struct Context;

// Runs start-up. False when PatternFolder is not set: the message box
// " DOZOZI の設定がありません." has been shown, with a second line naming the
// settings file looked for and the setup command, and the program must end.
// False too when a settings file or a table is there but cannot be read: a
// message box names it with the system's reason, and nothing has been written
// but what the old opens create (empty files where none were).
// Also false, after a message box naming it, when a settings file cannot be
// one (not a regular file, longer than 4 MB).
bool RunStartUp(Context& ctx, UserInterface& ui);

}  // namespace ver4
