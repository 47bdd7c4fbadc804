#pragma once
// The Execute command: checks the two paths, the source folder and everything
// else the run will need, prepares the destination, copies the source folder's
// plain files into a staging folder beside the destination's own files, runs
// the converters on the copy and makes the result the destination's at once.
// It composes the phases of run_phases.h one after the other.

#include <string>
#include <vector>

#include "platform/files.h"
#include "run/run_observer.h"
#include "run/run_phases.h"
#include "run/staged_destination.h"
#include "run/user_interface.h"

namespace ver4 {

struct FileServices;
struct ProcessState;
struct RunState;

// Converts the folders of the two path boxes of ui with the file services and
// the tables of process; run is the state of this folder's run (the record
// file, the title grid, the destination, the message state). observer, when
// given, hears the warnings of a completed run and the facts of its
// conversion. policy: --strict and --without-old-tables, for the checks.
RunOutcome RunConversion(ProcessState& process, RunState& run, UserInterface& ui,
                         RunObserver* observer = nullptr, const PreflightPolicy& policy = {});

// Tells ui of a wait for the lock of the pattern-data folder, while it lasts.
LockWaiter LockWaitShown(UserInterface& ui, const std::string& pattern_folder);
// The text of a wait for the lock of a folder that holds a destination, and a
// waiter that tells ui of it while it lasts.
std::string FolderLockWaitText(const std::string& folder, const LockWait& wait);
FolderLockWaiter FolderLockWaitShown(UserInterface& ui);

// Tests path and rewrites it in place into its normalized form (ending with
// "\"). May show the drive-name message box before it returns false.
bool CheckFolderPath(FileServices& files, UserInterface& ui, std::string& path);

}  // namespace ver4
