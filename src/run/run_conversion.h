#pragma once
// The Execute command: checks the two paths, the source folder and everything
// else the run will need, prepares the destination, copies the source folder's
// plain files into a staging folder beside the destination's own files, runs
// the converters on the copy and makes the result the destination's at once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"
#include "run/preflight.h"
#include "run/run_observer.h"
#include "run/staged_destination.h"
#include "run/user_interface.h"

namespace ver4 {

struct Context;

enum class RunOutcome {
  kCompleted,  // "変換が正常に終了しました。" is on the message line
  kRefused,    // a check refused the run, or the destination question was answered No
  kFailed,     // a failure during the run was shown in a message box
  // The destination is complete and in place, but a sync after the commit of
  // the pattern-data folder failed, so that a power loss may bring back the
  // old state: said in a message box (converted, not confirmed on disk).
  kUnconfirmed,
};

// observer, when given, hears the warnings of a completed run and the facts of
// its conversion.
RunOutcome RunConversion(Context& ctx, UserInterface& ui, RunObserver* observer = nullptr,
                         const PreflightPolicy& policy = {});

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
    // these (see FolderLocks), so that runs of one group can share it. The
    // group holds the lock of the pattern-data folder whenever it takes one
    // of them. Without: a run of its own takes the pattern-data folder's lock
    // after its checks and its question, before the destination's lock.
    FolderLocks* folder_locks = nullptr;
    // False: the staged files are not synced one by one; the caller syncs the
    // file system of StagingHost() before Finish.
    bool sync_files = true;
    // False: the observer hears the warnings, but the converters gather no
    // facts for it (no one asked for a report).
    bool tell_facts = true;
    // For runs of a group prepared side by side: the two parts of a run that
    // depend on the runs before it are handed to in_turn, which runs each at
    // the run's turn, in the order of the runs. kLevels: the destination's
    // levels (the one question, levels an earlier run created); kPatternData:
    // everything that reads or changes the tables of the pattern-data folder
    // (begin_session, the title sheets with their names of L1.txt to L3.txt,
    // the layer step with its registrations). A part returns the end of the
    // run, or nothing when the run goes on.
    enum class Ordered { kLevels, kPatternData };
    using Part = std::function<std::optional<RunOutcome>()>;
    std::function<std::optional<RunOutcome>(Ordered, const Part&)> in_turn;
    // True: a failed run leaves the levels it created (see CreatedLevels) for
    // the caller to remove once the runs that may lie in them have ended.
    bool keep_created_levels = false;
    // --strict and --without-old-tables: what the checks refuse. A strict run
    // whose conversion alters a value the checks could not foresee is refused
    // before its commit, its staged files discarded.
    PreflightPolicy policy;
  };

  ConversionRun(Context& ctx, UserInterface& ui, RunObserver* observer);
  ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // kCompleted: ready for the commit, nothing visible in the destination yet.
  // Otherwise the run was refused or failed as RunConversion would be, and
  // has ended.
  RunOutcome Prepare(const Options& options);
  // After the commit: the swap and the completion message. registered: the
  // commit put registrations into the pattern-data folder, so that a swap that
  // fails says they are there (and that a run again gives the same result).
  // not_durable: the failure text of a commit whose tables may not survive a
  // power loss, or empty; the run then ends kUnconfirmed.
  RunOutcome Finish(bool registered = false, const std::string& not_durable = {});
  // After a commit that failed: the prepared run fails with text, its
  // destination as it was.
  RunOutcome Abandon(const std::string& text);
  // The staging folder on the host, once prepared.
  const std::string& StagingHost() const;
  // The levels above the destination that the run created, outermost first.
  const std::vector<std::string>& CreatedLevels() const { return created_; }

 private:
  RunOutcome Failed(const std::string& text);
  RunOutcome PrepareSteps();
  bool PatternLockFilePresent();
  Status LockPatternFolder();
  std::optional<RunOutcome> Levels(const std::string& d);
  std::optional<RunOutcome> PatternDataSteps();
  std::optional<RunOutcome> InTurn(Options::Ordered part, const Options::Part& run);

  Context& ctx_;
  UserInterface& ui_;
  RunObserver* observer_;
  Options options_;
  std::unique_ptr<FolderLocks> own_locks_;  // for a run of its own
  std::unique_ptr<StagedDestination> staged_;
  std::vector<std::string> created_;
  std::string target_;
  PreflightResult preflight_;
  bool prepared_ = false;
};

// Tells ui of a wait for the lock of the pattern-data folder, while it lasts.
LockWaiter LockWaitShown(UserInterface& ui, const std::string& pattern_folder);
// The text of a wait for the lock of a folder that holds a destination, and a
// waiter that tells ui of it while it lasts.
std::string FolderLockWaitText(const std::string& folder, const LockWait& wait);
FolderLockWaiter FolderLockWaitShown(UserInterface& ui);

// Tests path and rewrites it in place into its normalized form (ending with
// "\"). May show the drive-name message box before it returns false.
bool CheckFolderPath(Context& ctx, UserInterface& ui, std::string& path);

}  // namespace ver4
