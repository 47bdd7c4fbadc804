#include "run/run_conversion.h"

#include "run/predicted_alterations.h"

#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "run/run_phases.h"
#include "tables/pattern_session.h"

namespace ver4 {

namespace {

const std::string& Text(std::u8string_view text) {
  return Cp932Text(text);
}

// True when the last character of s (walking characters, so that the second
// byte of 表 or ソ never counts) is "\".
bool EndsWithYen(const std::string& s) {
  return !s.empty() && RightChars(s, 1) == "\\";
}

// The single run: the phases in order, with a pattern-folder session and a
// lock of the destination's folder of its own. The lock order: the
// pattern-data folder's lock (taken after the question, so that no lock is
// held while a person answers) before the destination's.
class SingleRun {
 public:
  SingleRun(ProcessState& process, RunState& state, UserInterface& ui, RunObserver* observer,
            const PreflightPolicy& policy)
      : process_(process),
        ui_(ui),
        locks_(FolderLockWaitShown(ui)),
        run_(process, state, ui, observer, /*tell_facts=*/true, policy) {}

  RunOutcome Run() {
    const RunOutcome prepared = Prepare();
    // A run that ends here gives up the pattern-data folder's lock.
    if (prepared != RunOutcome::kCompleted) {
      session_.Discard();
      return prepared;
    }
    // ---- Commit: after the preparation, so that a run whose destination
    // cannot take its files commits nothing there, and before the swap, so
    // that the destination never shows codes the tables lack. A commit that
    // fails once it is decided leaves the registrations for the next holder
    // of the lock to complete, and the destination as it was.
    const bool registered = session_.Changed();
    const CommitStatus committed = session_.Commit(process_.Files);
    if (!committed) {
      return Failed(committed.decided ? Text(texts::kRegistrationsKept) + committed.text
                                      : committed.text);
    }
    // ---- Swap.
    RunOutcome outcome = RunOutcome::kFailed;
    const std::string not_durable = committed.durable ? std::string() : committed.text;
    if (Status swapped = run_.Swap(registered, not_durable, outcome); !swapped) {
      return Failed(swapped.text);
    }
    return outcome;
  }

 private:
  RunOutcome Prepare() {
    const ConversionRun::Preparing preparing(run_);
    // ---- Checks.
    if (std::optional<RunOutcome> end = run_.CheckPaths()) return *end;
    Status checked = run_.Preflight();
    if (!checked && run_.PatternLockFilePresent()) {
      // Another run may have been half-way through its commit of the tables:
      // the checks again under the lock, which completes a commit left
      // marked. (A pattern-data folder without its lock file has had no
      // commit under way.)
      if (LockPatternFolder()) checked = run_.Preflight();
    }
    if (!checked) return run_.Refuse(checked.text);

    // ---- Levels: no lock of the pattern-data folder is held while a person
    // answers.
    bool missing = false;
    if (std::optional<RunOutcome> end = run_.FindLevels(missing)) return *end;
    if (missing) {
      session_.Discard();
      if (std::optional<RunOutcome> end = run_.CreateLevels()) return *end;
    }
    // The lock order: the pattern-data folder's lock before the destination's.
    if (Status locked = LockPatternFolder(); !locked) return run_.FailedBeforeStaging(locked.text);

    // ---- Staging, then the session and the rest on the staged copy.
    if (Status staged = run_.Stage(locks_); !staged) {
      return run_.StagingRefused() ? run_.RefuseStaging(staged.text) : Failed(staged.text);
    }
    if (Status converted = run_.ConvertInSession(session_); !converted) {
      return Failed(converted.text);
    }
    if (Status converted = run_.ConvertRest(); !converted) return Failed(converted.text);
    if (run_.AlteredUnforeseen()) {
      session_.Discard();
      return run_.RefuseAltered();
    }
    if (Status ready = run_.Ready(/*sync_files=*/true); !ready) return Failed(ready.text);
    return RunOutcome::kCompleted;
  }

  Status LockPatternFolder() {
    return BeginPatternSession(process_.Files, process_.Patterns, session_,
                               LockWaitShown(ui_, process_.Patterns.PatternFolder));
  }

  // Nothing of a failed run reaches the pattern-data folder.
  RunOutcome Failed(const std::string& text) {
    session_.Discard();
    return run_.Failed(text);
  }

  ProcessState& process_;
  UserInterface& ui_;
  PatternSession session_;
  FolderLocks locks_;
  ConversionRun run_;
};

}  // namespace

LockWaiter LockWaitShown(UserInterface& ui, const std::string& pattern_folder) {
  // Another conversion may hold the pattern-data folder: the wait is told, with
  // the process that holds it where its lock file names one, and goes on until
  // the lock is free.
  return [&ui, pattern_folder](const LockWait& wait) {
    std::string text = Text(texts::kWaitingForLock) + pattern_folder;
    if (wait.holder > 0) {
      text += Text(texts::kLockHolder) + std::to_string(wait.holder) + Text(texts::kLockHolderEnd);
    }
    ui.ShowWaiting(text);
    return true;
  };
}

std::string FolderLockWaitText(const std::string& folder, const LockWait& wait) {
  std::string text = Text(texts::kWaitingForFolderLock) + folder;
  if (wait.holder > 0) {
    text += Text(texts::kLockHolder) + std::to_string(wait.holder) + Text(texts::kLockHolderEnd);
  }
  return text;
}

FolderLockWaiter FolderLockWaitShown(UserInterface& ui) {
  // Another conversion, or another program, may hold the folder that holds
  // the destination: the wait is told and goes on until the lock is free.
  return [&ui](const std::string& folder, const LockWait& wait) {
    ui.ShowWaiting(FolderLockWaitText(folder, wait));
    return true;
  };
}

bool CheckFolderPath(FileServices& ctx, UserInterface& ui, std::string& path) {
  path = Trim(path);
  if (path.size() < 2 || path[1] != ':') {
    ui.ShowMessageBox(Text(texts::kDriveName), std::nullopt, Buttons::kOk, Icon::kInformation);
    return false;
  }
  if (FindChar(path, '*') != kNoPos || FindChar(path, '?') != kNoPos) return false;
  // The first two characters are one byte each: a byte followed by ":" cannot
  // begin a double-byte character.
  if (CharCount(path) >= 3 && MidChars(path, 2, 1) != "\\")
    path = path.substr(0, 2) + "\\" + path.substr(2);
  if (!MakeDriveCurrent(ctx, path[0])) return false;
  if (!EndsWithYen(path)) path += "\\";
  if (CharCount(path) == 3 && path.ends_with(":\\")) return true;
  if (FindText(path, "\\\\") != kNoPos) return false;
  return true;
}

RunOutcome RunConversion(ProcessState& process, RunState& run, UserInterface& ui,
                         RunObserver* observer, const PreflightPolicy& policy) {
  return SingleRun(process, run, ui, observer, policy).Run();
}

}  // namespace ver4
