#pragma once
// The exit status of ver4conv, which the window's reports carry too.

namespace ver4 {

// Exit status of ver4conv.
inline constexpr int kExitCompleted = 0;  // the run completed (or setup wrote its files)
inline constexpr int kExitRefused = 1;    // a check refused the run, or the answer was No
inline constexpr int kExitStartUp = 2;    // start-up ended the program
inline constexpr int kExitFailed = 3;     // a failure during the run was reported
// Converted, not confirmed on disk: every destination is complete and in
// place, but a sync after the commit failed (a power loss may bring back the
// old state).
inline constexpr int kExitUnconfirmed = 4;
inline constexpr int kExitUsage = 64;  // the command line itself is wrong
// A run stopped by a signal ends with 128 + the signal: 130 for INT, 143 for
// TERM, 129 for HUP.
inline constexpr int kExitSignalBase = 128;

}  // namespace ver4
