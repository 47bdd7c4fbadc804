#pragma once
// The conversion of one folder in its named phases: the checks, the staging,
// the steps in the pattern-folder session, and after the commit of that
// session the swap. The single run (RunConversion) and the batch each compose
// these phases in their own order; a phase knows nothing of who composes it.
//
//   checks    CheckPaths, Preflight: nothing is written before they pass but
//             the two effects of steps 4 and 5 on the source;
//   levels    FindLevels, CreateLevels: the destination's folders, after one
//             question;
//   staging   Stage: the copy of the source's plain files into a staging
//             folder beside the destination;
//   session   ConvertInSession: the title sheets and the layer step, the only
//             steps that read or change the tables of the pattern-data folder;
//   staging   ConvertRest, Ready: every later step on the staged copy, and
//             every staged file on disk;
//   commit    the composer's: the session committed (once per run, or once per
//             group of a batch);
//   swap      Swap: the staged result becomes the destination's.
//
// A phase that fails or refuses has told the user already when it returns a
// RunOutcome; one that returns a failing Status leaves the telling to the
// composer, which first gives up what it holds (the session), then ends the
// run with Failed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "run/preflight.h"
#include "run/run_observer.h"
#include "run/staged_destination.h"
#include "run/user_interface.h"

namespace ver4 {

struct FileServices;
struct ProcessState;
struct RunState;
class PatternSession;
class RunListings;
class RunFactsSink;

enum class RunOutcome {
  kCompleted,  // "変換が正常に終了しました。" is on the message line
  kRefused,    // a check refused the run, or the destination question was answered No
  kFailed,     // a failure during the run was shown in a message box
  // The destination is complete and in place, but a sync after the commit of
  // the pattern-data folder failed, so that a power loss may bring back the
  // old state: said in a message box (converted, not confirmed on disk).
  kUnconfirmed,
};

class ConversionRun {
 public:
  // The run of the folders in the path boxes of ui, with the file services
  // and the tables of process, in run (the state of this folder's run).
  // observer, when given, hears the warnings of a completed run, the values
  // its conversion altered and (with tell_facts) the other facts of its
  // conversion. policy: --strict and --without-old-tables, for the checks.
  ConversionRun(ProcessState& process, RunState& run, UserInterface& ui, RunObserver* observer,
                bool tell_facts = true, const PreflightPolicy& policy = {});
  ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // The span of the phases up to the swap: each folder listed once (see
  // RunListings) and the facts of the run told to the observer. The composer
  // holds it from the checks to the end of the preparation, failures included.
  class Preparing {
   public:
    explicit Preparing(ConversionRun& run);
    ~Preparing();
    Preparing(const Preparing&) = delete;
    Preparing& operator=(const Preparing&) = delete;

   private:
    RunState& state_;
    RunFacts* outer_;
    std::unique_ptr<RunListings> listings_;
  };

  // ---- Checks. The path refusals (steps 1 to 5): the end of the run, or
  // nothing when it goes on.
  std::optional<RunOutcome> CheckPaths();
  // The pre-flight of the two paths (see preflight.h); its warnings are told
  // once the run is complete.
  Status Preflight();
  // Whether the pattern-data folder holds its lock file now (another run may
  // be half-way through its commit of the tables).
  bool PatternLockFilePresent();
  // Ends the run refused by the pre-flight, with text; a strict refusal tells
  // the alterations that refused it first.
  RunOutcome Refuse(const std::string& text);

  // ---- Levels (step 6). Whether a level above the destination is missing:
  // the end of the run (a level that cannot be used), or nothing.
  std::optional<RunOutcome> FindLevels(bool& missing);
  // The question, and the missing levels created: the end of the run (the
  // answer No, a level that cannot be made, and the levels made so far
  // removed), or nothing. The destination itself is made by the swap, so
  // that a failed run leaves it missing.
  std::optional<RunOutcome> CreateLevels();
  // The levels that CreateLevels made, outermost first. A failing run removes
  // them, unless the composer has taken them (to remove them itself once the
  // runs that may lie in them have ended).
  const std::vector<std::string>& CreatedLevels() const { return created_; }
  std::vector<std::string> TakeCreatedLevels();

  // ---- Staging (steps 7 and 8): the staging folder beside the destination
  // (its folder's lock taken through locks), and the source's plain files
  // copied into it. A failure: StagingRefused tells whether it is a refusal
  // (something at a staging folder's name that does not prove to be an earlier
  // run's: nothing changed), for RefuseStaging, or a failure for Failed.
  Status Stage(FolderLocks& locks);
  bool StagingRefused() const;
  RunOutcome RefuseStaging(const std::string& text);

  // ---- Session (steps 9 and 10, first part): the title sheets and the layer
  // step on the staged copy, their lookups, registrations and additions made
  // in session. A failure changes nothing else; what it changed in session is
  // the composer's to take back.
  Status ConvertInSession(PatternSession& session);

  // ---- Staging, continued: every later step of the sequence on the staged
  // copy (they read nothing that the registrations change), then every staged
  // file on disk and what moves in decided, the last point at which a failure
  // leaves the destination untouched. sync_files false: the staged files are
  // not synced one by one; the composer syncs the file system of StagingHost
  // before the swap.
  Status ConvertRest();
  // A strict run that altered what the checks could not foresee (a title name
  // that a full code table did not take ...): refused before the commit, its
  // staged files discarded, the levels it still holds removed, the
  // destination as it was. What it changed in the session is the composer's
  // to take back.
  bool AlteredUnforeseen() const;
  RunOutcome RefuseAltered();
  Status Ready(bool sync_files);
  // The staging folder on the host, once staged.
  const std::string& StagingHost() const;
  // Whether the run is ready for the commit and its swap.
  bool Prepared() const { return prepared_; }

  // ---- Swap, after the commit: the staged result becomes the destination's,
  // and the completion is told (outcome kCompleted, or kUnconfirmed when the
  // destination or, by not_durable, the commit is not confirmed on disk).
  // registered: the commit put registrations into the pattern-data folder,
  // so that a swap that fails says they are there. A failure leaves the
  // destination as it was, for Failed.
  Status Swap(bool registered, const std::string& not_durable, RunOutcome& outcome);
  // Swap in two parts, for a group whose renames are made durable together:
  // MoveIn makes the renames and tells nothing (a failure as Swap's); once
  // DurableFolder, or its file system, is synced (synced: 0 or the -errno of
  // that sync), Settle ends the staging and tells the completion as Swap.
  Status MoveIn(bool registered);
  std::string DurableFolder() const;
  Status Settle(int synced, const std::string& not_durable, RunOutcome& outcome);

  // ---- A failure from the staging on: the staging folder discarded, the
  // levels the run created (and still holds) removed, the failure told.
  RunOutcome Failed(const std::string& text);
  // A failure before anything was staged, told.
  RunOutcome FailedBeforeStaging(const std::string& text);

 private:
  ProcessState& process_;
  RunState& state_;
  FileServices& files_;
  UserInterface& ui_;
  RunObserver* observer_;
  PreflightPolicy policy_;
  // The facts sink of the run: everything passed on to the observer with
  // tell_facts, otherwise the values altered; the alterations kept.
  std::unique_ptr<RunFacts> sink_;
  std::string source_, destination_;  // normalized, ending with "\"
  std::unique_ptr<StagedDestination> staged_;
  std::vector<std::string> created_;
  std::string target_;
  PreflightResult preflight_;
  bool prepared_ = false;
};

}  // namespace ver4
