#pragma once
// The Execute command: checks the two paths, the source folder and everything
// else the run will need, prepares the destination, copies the source folder's
// plain files into a staging folder beside the destination's own files, runs
// the converters on the copy and makes the result the destination's at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"
#include "run/preflight.h"
#include "run/run_observer.h"
#include "run/user_interface.h"

namespace ver4 {

struct Context;

enum class RunOutcome {
  kCompleted,  // "変換が正常に終了しました。" is on the message line
  kRefused,    // a check refused the run, or the destination question was answered No
  kFailed,     // a failure during the run was shown in a message box
};

// observer, when given, hears the warnings of a completed run and the facts of
// its conversion.
RunOutcome RunConversion(Context& ctx, UserInterface& ui, RunObserver* observer = nullptr);

class FolderLocks;
class StagedDestination;

// The run in its phases, for a batch that commits the pattern-data folder
// once for a group of runs: Prepare does everything up to the commit (the
// checks, the staging, the conversion, the staged files ready); after the
// commit Finish makes the staged result the destination's. RunConversion is
// Prepare, the commit of the run's own session, Finish.
class ConversionRun {
 public:
  struct Options {
    // The pattern-data folder's session is the group's, committed by the
    // caller: the run asks begin_session for it where a run of its own would
    // begin one (so that a refused run never waits for the lock), never
    // commits it, and a failure rolls back only what the run changed there.
    bool group_session = false;
    std::function<Status()> begin_session;
    // The lock of the folder that holds the destination is taken through
    // these (see FolderLocks), so that runs of one group can share it.
    FolderLocks* folder_locks = nullptr;
    // False: the staged files are not synced one by one; the caller syncs the
    // file system of StagingHost() before Finish.
    bool sync_files = true;
    // False: the observer hears the warnings, but the converters gather no
    // facts for it (no one asked for a report).
    bool tell_facts = true;
  };

  ConversionRun(Context& ctx, UserInterface& ui, RunObserver* observer);
  ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // kCompleted: ready for the commit, nothing visible in the destination yet.
  // Otherwise the run was refused or failed as RunConversion would be, and
  // has ended.
  RunOutcome Prepare(const Options& options);
  // After the commit: the swap and the completion message.
  RunOutcome Finish();
  // After a commit that failed: the prepared run fails with text, its
  // destination as it was.
  RunOutcome Abandon(const std::string& text);
  // The staging folder on the host, once prepared.
  const std::string& StagingHost() const;

 private:
  RunOutcome Failed(const std::string& text);

  Context& ctx_;
  UserInterface& ui_;
  RunObserver* observer_;
  Options options_;
  std::unique_ptr<StagedDestination> staged_;
  std::vector<std::string> created_;
  std::string target_;
  PreflightResult preflight_;
  bool prepared_ = false;
};

// Tells ui of a wait for the lock of the pattern-data folder, while it lasts.
LockWaiter LockWaitShown(UserInterface& ui, const std::string& pattern_folder);

// Tests path and rewrites it in place into its normalized form (ending with
// "\"). May show the drive-name message box before it returns false.
bool CheckFolderPath(Context& ctx, UserInterface& ui, std::string& path);

// Names of the plain files that one search for pattern (a normalized folder
// path followed by "*.*") lists, each trimmed of blanks, in listing order.
std::vector<std::string> ListFolderFiles(Context& ctx, const std::string& pattern);

}  // namespace ver4
