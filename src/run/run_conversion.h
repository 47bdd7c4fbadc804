#pragma once
// The Execute command: checks the two paths, the source folder and everything
// else the run will need, prepares the destination, copies the source folder's
// plain files into a staging folder beside the destination's own files, runs
// the converters on the copy and makes the result the destination's at once.

#include <string>
#include <vector>

#include "run/run_observer.h"
#include "run/user_interface.h"

namespace ver4 {

struct Context;

enum class RunOutcome {
  kCompleted,  // "変換が正常に終了しました。" is on the message line
  kRefused,    // a check refused the run, or the destination question was answered No
  kFailed,     // a failure during the run was shown in a message box
};

// observer, when given, hears the warnings of a completed run.
RunOutcome RunConversion(Context& ctx, UserInterface& ui, RunObserver* observer = nullptr);

// Tests path and rewrites it in place into its normalized form (ending with
// "\"). May show the drive-name message box before it returns false.
bool CheckFolderPath(Context& ctx, UserInterface& ui, std::string& path);

// Names of the plain files that one search for pattern (a normalized folder
// path followed by "*.*") lists, each trimmed of blanks, in listing order.
std::vector<std::string> ListFolderFiles(Context& ctx, const std::string& pattern);

}  // namespace ver4
