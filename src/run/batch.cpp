#include "run/batch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "run/archive_copy.h"
#include "run/batch_record.h"
#include "run/run_conversion.h"
#include "run/run_phases.h"
#include "run/staged_destination.h"
#include "tables/pattern_session.h"
#include "tables/soil_tables.h"

namespace ver4 {

namespace {

const std::string& Text(std::u8string_view text) {
  return Cp932Text(text);
}

// The batch's front end, shared by the folders at work side by side: the
// destination question, asked at most once (its answer stands for every
// folder after), a wait for the lock of the pattern-data folder, and the
// observer's calls, one at a time.
class BatchFrontEnd {
 public:
  BatchFrontEnd(UserInterface& ui, RunObserver* observer) : ui_(ui), observer_(observer) {}
  Answer Ask(const std::string& text, const std::optional<std::string>& title, Icon icon) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!answer_) answer_ = ui_.ShowMessageBox(text, title, Buttons::kYesNo, icon);
    return *answer_;
  }
  void ShowWaiting(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ui_.ShowWaiting(text);
  }
  void FolderStarted(std::size_t index, const BatchFolder& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (observer_ != nullptr) observer_->FolderStarted(index, folder);
  }
  void FolderEnded(std::size_t index, const FolderOutcome& outcome) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (observer_ != nullptr) observer_->FolderEnded(index, outcome);
  }

 private:
  UserInterface& ui_;
  RunObserver* observer_;
  std::mutex mutex_;
  std::optional<Answer> answer_;
};

// The user's side of one folder's run: its two paths in the path boxes, the
// message boxes kept as the folder's messages, the question and a wait passed
// on to the batch's front end.
class FolderUserInterface : public UserInterface {
 public:
  FolderUserInterface(const BatchFolder& folder, BatchFrontEnd& front, FolderOutcome& outcome)
      : folder_(folder), front_(front), outcome_(outcome) {}

  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override {
    if (buttons == Buttons::kOk) {
      outcome_.messages.push_back(text);
      return Answer::kOk;
    }
    const Answer answer = front_.Ask(text, title, icon);
    // A folder refused by the answer No says so among its messages.
    if (answer != Answer::kYes) outcome_.messages.push_back(text + " " + Text(texts::kNo));
    return answer;
  }
  void SetMessageLine(const std::string&) override {}
  // A wait for the lock of the pattern-data folder is the batch's wait.
  void ShowWaiting(const std::string& text) override { front_.ShowWaiting(text); }
  void SetBusyCursor(bool) override {}
  void ProcessPendingEvents() override {}
  void FocusDestinationAndSelect() override {}
  std::string SourceText() override { return folder_.source; }
  std::string DestinationText() override { return folder_.destination; }

 private:
  const BatchFolder& folder_;
  BatchFrontEnd& front_;
  FolderOutcome& outcome_;
};

// A root path box text in the form FindBatchFolders takes: normalized as the
// run normalizes its paths, without the final "\" (a drive root as C:).
bool RootPath(FileServices& ctx, UserInterface& ui, const std::string& text, std::string& root) {
  root = text;
  if (!CheckFolderPath(ctx, ui, root)) return false;
  root.pop_back();
  return true;
}

// True when the drive-letter paths a and b are one folder or one lies inside
// the other (letters in either case).
bool Nested(const std::string& a, const std::string& b) {
  const std::string fa = FoldAsciiCase(a), fb = FoldAsciiCase(b);
  const std::string& shorter = fa.size() <= fb.size() ? fa : fb;
  const std::string& longer = fa.size() <= fb.size() ? fb : fa;
  if (!longer.starts_with(shorter)) return false;
  return longer.size() == shorter.size() || longer[shorter.size()] == '\\';
}

// The folders of a batch in groups: each folder's run goes as far as its
// commit (everything staged, nothing of the destination changed), the
// pattern-data folder is committed once for the group, and then every
// destination of the group is swapped in, their renames are made durable
// together, and each folder's outcome is told, in order; the batch record
// names a folder only once its destination is durable. The session of the
// pattern-data folder keeps its tables from group to group and gives up its
// lock in between.
//
// Within a group the folders are prepared on `jobs` threads, each with a
// copy of the process state of its own (as start-up left it) and every folder
// with a fresh run state. Two parts of a run go strictly in folder order, each
// at the folder's turn: the destination's levels (the question, levels that
// an earlier folder created) and the steps that read or change the tables of
// the pattern-data folder, which work in the group's session. So the codes and names given are
// those of the folders one after the other. A folder that fails after its registrations, while
// later folders already built on them, takes the session back to where it
// was before them; the later folders of the group are then prepared again.
class BatchGroups {
 public:
  BatchGroups(ProcessState& process, BatchFrontEnd& front, const BatchOptions& options,
              BatchResult& result, BatchRecord& record)
      : process_(process),
        record_(record),
        options_(options),
        front_(front),
        result_(result),
        locks_([this](const std::string& folder, const LockWait& wait) {
          front_.ShowWaiting(FolderLockWaitText(folder, wait));
          return true;
        }) {
    // A start-up whose inclusion table is empty may load it once KISHITU.TXT
    // has changed (the table is read only after KISHITU.TXT loads): then each
    // folder is a group, and start-up's tables are loaded again after each
    // commit, as a process of its own would load them.
    reload_soil_tables_ = process.Patterns.KonnyuTable.empty();
    const std::size_t jobs = std::max<std::size_t>(options.jobs, 1);
    for (std::size_t i = 0; i < jobs; ++i) {
      workers_.push_back(std::make_unique<ProcessState>(process));
    }
  }

  FolderLocks& Locks() { return locks_; }

  // Every folder of result_.folders, group after group, until a stop request.
  void Run(UserInterface& ui) {
    while (next_ < result_.folders.size() && !cut_ && !Stopping()) {
      group_.clear();
      // The lock order: the group takes the pattern-data folder's lock before
      // any folder of it takes the lock of its destination's folder, and holds
      // it to the group's commit; so the pre-flights of the group also read
      // the tables under it.
      group_lock_ = LockPatternFolder(ui);
      group_start_ = std::chrono::steady_clock::now();
      std::vector<std::size_t> round;  // the first round takes folders as they come
      bool open = true;
      for (;;) {
        RunRound(round, open);
        if (!rewind_) break;
        round = Rewind();
      }
      End();
    }
    // Stopped: the folders before the first that did not finish its run stay;
    // the others are left, as they were.
    const std::size_t kept = cut_.value_or(next_);
    if (kept < result_.folders.size()) {
      result_.interrupted = true;
      result_.left = result_.folders.size() - kept;
      result_.folders.resize(kept);
    }
  }

 private:
  // One run of the group, between its Prepare and its Finish, with the run
  // state of its folder, fresh as a process of its own would start it.
  struct Pending {
    Pending(std::size_t i, FolderOutcome& outcome, BatchFrontEnd& front, ProcessState& process,
            bool tell_facts, const PreflightPolicy& policy, std::size_t kept_alterations)
        : index(i),
          ui(outcome.folder, front, outcome),
          recorder(outcome.record, kept_alterations),
          run(process, state, ui, &recorder, tell_facts, policy) {}
    std::size_t index;
    FolderUserInterface ui;
    RunRecorder recorder;
    RunState state;
    ConversionRun run;
    // The levels its run created, which the group removes once the runs that
    // may lie in them have ended.
    std::vector<std::string> levels;
  };
  // A folder of the group and how its preparation went.
  struct Slot {
    std::size_t index = 0;
    std::unique_ptr<Pending> pending;
    RunOutcome prepared = RunOutcome::kFailed;
    bool took[2] = {false, false};  // its two turns
    // The session before its registrations, while its later steps work.
    std::optional<PatternSession::Tables> before;
    // A stop request ended its run before it finished: this folder and every
    // later one of the group are left.
    bool interrupted = false;
  };
  // The two parts of a folder's run that depend on the folders before it, each
  // run at the folder's turn, in folder order: the destination's levels (the
  // one question, levels an earlier folder created) and the session phase
  // (everything that reads or changes the tables of the pattern-data folder).
  // A part returns the end of the run, or nothing when the run goes on.
  enum class Ordered { kLevels, kPatternData };
  using Part = std::function<std::optional<RunOutcome>()>;
  // The turn of one ordered part: the position in the round of the folder
  // whose turn it is.
  struct Turn {
    std::size_t next = 0;
  };

  bool Stopping() const { return options_.stop_requested && options_.stop_requested(); }

  // Every thread's process state as start-up's, after its tables were
  // loaded again.
  void CopyProcessState() {
    for (std::unique_ptr<ProcessState>& worker : workers_) *worker = process_;
  }

  // Prepares the folders of round (positions in group_, in order), and while
  // open takes further folders into the group as long as they may join it.
  void RunRound(const std::vector<std::size_t>& round, bool& open) {
    round_ = round;
    round_open_ = open;
    round_next_ = 0;
    turns_[0] = turns_[1] = Turn{};
    rewind_.reset();
    if (workers_.size() == 1) {
      Work(*workers_[0]);
    } else {
      std::vector<std::thread> threads;
      for (std::unique_ptr<ProcessState>& worker : workers_) {
        threads.emplace_back([this, &worker] { Work(*worker); });
      }
      for (std::thread& thread : threads) thread.join();
    }
    open = round_open_;
  }

  // One thread's work: the next folder of the round, until none is left.
  void Work(ProcessState& worker) {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      const std::size_t position = round_next_++;
      if (position >= round_.size()) {
        // Past the round's folders: the next folder of the archive, while the
        // group takes it and no folder must be prepared again first.
        if (!round_open_ || rewind_) return;
        if (!TakeFolder()) {
          round_open_ = false;  // the group is complete
          return;
        }
      }
      Slot& slot = group_[round_[position]];
      lock.unlock();
      Prepare(worker, position, slot);
    }
  }

  // Takes folder next_ into the group (and the round) when it may join it.
  bool TakeFolder() {
    if (next_ >= result_.folders.size() || Stopping()) return false;
    const FolderOutcome& outcome = result_.folders[next_];
    if (!group_.empty()) {
      const auto elapsed = std::chrono::steady_clock::now() - group_start_;
      if (group_.size() >= options_.group_folders || elapsed >= options_.group_time ||
          reload_soil_tables_) {
        return false;
      }
      // A destination inside another of the group (or holding it) would be
      // made or seen before the other is in place.
      for (const Slot& member : group_) {
        if (Nested(result_.folders[member.index].folder.destination, outcome.folder.destination)) {
          return false;
        }
      }
    }
    group_.emplace_back().index = next_;
    round_.push_back(group_.size() - 1);
    front_.FolderStarted(next_, outcome.folder);
    ++next_;
    return true;
  }

  // Prepares the folder of slot, at position of the round, on the worker's
  // process state.
  void Prepare(ProcessState& worker, std::size_t position, Slot& slot) {
    FolderOutcome& outcome = result_.folders[slot.index];
    worker.Files.CurrentDrive = process_.Files.CurrentDrive;
    slot.pending = std::make_unique<Pending>(slot.index, outcome, front_, worker, options_.facts,
                                             options_.policy, options_.kept_alterations);
    slot.took[0] = slot.took[1] = false;
    slot.before.reset();
    slot.interrupted = false;
    if (tables_) {
      slot.prepared = PrepareRun(worker, position, slot);
    } else {
      // Start-up's tables could not be read again: no folder after can be
      // converted as a process of its own would convert it.
      outcome.messages.push_back(tables_.text);
      slot.prepared = RunOutcome::kFailed;
    }

    std::unique_lock<std::mutex> lock(mutex_);
    // A folder that ended before a turn passes it all the same.
    for (Ordered part : {Ordered::kLevels, Ordered::kPatternData}) {
      if (slot.took[static_cast<int>(part)]) continue;
      Turn& turn = turns_[static_cast<int>(part)];
      turn_changed_.wait(lock, [&] { return turn.next == position; });
      turn.next = position + 1;
      turn_changed_.notify_all();
    }
    if (slot.prepared != RunOutcome::kCompleted && slot.before) {
      // Failed after its registrations: the folders after it built on them.
      if (!rewind_ || position < *rewind_) rewind_ = position;
    } else {
      slot.before.reset();  // a folder prepared keeps its registrations
    }
  }

  // The phases of one folder's run up to the group's commit: the checks (the
  // pre-flight reads under the group's lock), the levels at the folder's
  // turn, the staging, the session phase in the group's session at the
  // folder's turn, the rest on the staged copy. The staged files are synced
  // by the group, one sync per file system, before the commit.
  RunOutcome PrepareRun(ProcessState& worker, std::size_t position, Slot& slot) {
    Pending& pending = *slot.pending;
    ConversionRun& run = pending.run;
    const ConversionRun::Preparing preparing(run);
    if (std::optional<RunOutcome> end = run.CheckPaths()) return *end;
    if (Status checked = run.Preflight(); !checked) return run.Refuse(checked.text);
    std::optional<RunOutcome> end = InTurn(position, slot, Ordered::kLevels, [&] {
      // Levels that the folders before this one created are looked at afresh.
      ForgetRunListings(worker.Files);
      bool missing = false;
      std::optional<RunOutcome> found = run.FindLevels(missing);
      return found || !missing ? found : run.CreateLevels();
    });
    pending.levels = run.TakeCreatedLevels();
    if (end) return *end;
    if (Status staged = run.Stage(locks_); !staged) {
      return run.StagingRefused() ? run.RefuseStaging(staged.text) : run.Failed(staged.text);
    }
    end = InTurn(position, slot, Ordered::kPatternData, [&]() -> std::optional<RunOutcome> {
      // What this folder changes in the group's session, a failure takes
      // back. The point is set once the session is under way: the first
      // folder of a group begins it, and beginning a session starts it afresh.
      Status converted = BeginSession(slot);
      if (converted) {
        session_.Checkpoint();
        converted = run.ConvertInSession(session_);
      }
      if (converted) return std::nullopt;
      session_.Rollback();  // the group's session keeps what the other folders registered
      return run.Failed(converted.text);
    });
    if (end) return *end;
    if (Status converted = run.ConvertRest(); !converted) return run.Failed(converted.text);
    // What this folder registered stays in the group's session until the
    // group's commit; a folder refused here is taken back by the rewind of
    // the folders after it (see Slot::before).
    if (run.AlteredUnforeseen()) return run.RefuseAltered();
    if (Status ready = run.Ready(/*sync_files=*/false); !ready) return run.Failed(ready.text);
    return RunOutcome::kCompleted;
  }

  std::optional<RunOutcome> InTurn(std::size_t position, Slot& slot, Ordered part,
                                   const Part& run) {
    Turn& turn = turns_[static_cast<int>(part)];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      turn_changed_.wait(lock, [&] { return turn.next == position; });
    }
    std::optional<RunOutcome> end;
    if (part == Ordered::kPatternData) {
      // The group's session is the folder's for the span of its turn.
      end = run();
      slot.before = session_.TakeCheckpoint();
    } else {
      // The turn of the destination's levels is the first place where a
      // stop request takes effect: the folders take it in order and none has
      // staged anything before it. A folder that passed it before the
      // request stops at its turn at the pattern-data folder, unless it
      // passed that too (BeginSession). A question that the request cut short
      // ends its folder here as well.
      if (!Stopping()) end = run();
      if (Stopping()) {
        slot.interrupted = true;
        if (!end) end = RunOutcome::kRefused;
      }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    slot.took[static_cast<int>(part)] = true;
    turn.next = position + 1;
    turn_changed_.notify_all();
    return end;
  }

  // After a round in which a folder failed after its registrations: the
  // session as it was before them, the folders of the round after it undone;
  // returns them, to be prepared again.
  std::vector<std::size_t> Rewind() {
    const std::size_t failed = *rewind_;
    Slot& failing = group_[round_[failed]];
    session_.Restore(std::move(*failing.before));
    failing.before.reset();
    std::vector<std::size_t> again(round_.begin() + static_cast<std::ptrdiff_t>(failed) + 1,
                                   round_.end());
    for (auto it = again.rbegin(); it != again.rend(); ++it) {
      Slot& slot = group_[*it];
      if (slot.prepared == RunOutcome::kCompleted) (void)slot.pending->run.Failed("");
      KeepCreatedLevels(slot);
      slot.pending.reset();
      slot.before.reset();
      FolderOutcome& outcome = result_.folders[slot.index];
      outcome.messages.clear();
      outcome.record = RunRecord{};
    }
    return again;
  }

  void KeepCreatedLevels(const Slot& slot) {
    if (!slot.pending) return;
    const std::vector<std::string>& levels = slot.pending->levels;
    created_levels_.insert(created_levels_.end(), levels.begin(), levels.end());
  }

  // The group commit: the staged files on disk, the pattern-data folder
  // committed, the destinations swapped in; then each folder of the group is
  // told ended, in order.
  void End() {
    // The first folder that a stop request ended, and every one after it,
    // are left: their runs ended before they staged anything, or were taken
    // back before they registered anything (see InTurn and BeginSession). A
    // folder after it cannot have been prepared: it would have had both its
    // turns after that folder saw the request.
    std::size_t keep = group_.size();
    for (std::size_t i = 0; i < group_.size(); ++i) {
      if (group_[i].interrupted) {
        keep = i;
        cut_ = group_[i].index;
        break;
      }
    }
    std::vector<Slot*> pending;
    for (std::size_t i = 0; i < keep; ++i) {
      if (group_[i].prepared == RunOutcome::kCompleted) pending.push_back(&group_[i]);
    }
    Status ready = Status::Ok();
    if (!pending.empty()) ready = SyncStagedFiles(pending);
    const bool changed = session_.Changed();
    std::string not_durable;  // the commit's tables may not survive a power loss
    if (ready && session_.Active()) {
      const CommitStatus committed = session_.CommitAndKeep(process_.Files);
      if (committed && !committed.durable) not_durable = committed.text;
      // A commit that fails once decided leaves the group's registrations
      // for the next holder of the lock; the destinations stay as they were.
      ready = committed || !committed.decided
                  ? Status(committed)
                  : Status::Fail(Text(texts::kRegistrationsKept) + committed.text);
    } else if (!ready) {
      // The group fails before its commit: what its folders registered goes
      // with them, and the next group reads the tables afresh.
      session_.Discard();
    }
    if (ready && changed && reload_soil_tables_) {
      tables_ = LoadSoilTables(process_.Files, process_.Patterns, process_.Patterns.PatternFolder);
      CopyProcessState();
    }
    // Every destination of the group swapped in, then their renames made
    // durable together, then each folder's outcome told in folder order.
    std::vector<Status> moved(group_.size(), Status::Ok());
    std::vector<int> synced(group_.size(), 0);
    if (ready) {
      std::vector<std::size_t> in;  // the folders whose renames are made
      for (std::size_t i = 0; i < group_.size(); ++i) {
        if (group_[i].prepared != RunOutcome::kCompleted) continue;
        moved[i] = group_[i].pending->run.MoveIn(changed);
        if (moved[i]) in.push_back(i);
      }
      SyncRenames(in, synced);
    }
    for (std::size_t i = 0; i < group_.size(); ++i) {
      Slot& slot = group_[i];
      FolderOutcome& outcome = result_.folders[slot.index];
      if (slot.prepared == RunOutcome::kCompleted) {
        const RunOutcome done = !ready      ? slot.pending->run.Failed(ready.text)
                                : !moved[i] ? slot.pending->run.Failed(moved[i].text)
                                            : Settle(slot.pending->run, synced[i], not_durable);
        outcome.status = done == RunOutcome::kCompleted     ? FolderStatus::kConverted
                         : done == RunOutcome::kUnconfirmed ? FolderStatus::kUnconfirmed
                                                            : FolderStatus::kFailed;
      } else {
        outcome.status =
            slot.prepared == RunOutcome::kRefused ? FolderStatus::kRefused : FolderStatus::kFailed;
      }
      if (outcome.status != FolderStatus::kConverted &&
          outcome.status != FolderStatus::kUnconfirmed) {
        KeepCreatedLevels(slot);
      }
    }
    // The levels that folders of the group created and that hold nothing
    // now (their folders failed), deepest first, as each folder's failure
    // would have removed them had the folders gone one after the other.
    std::sort(created_levels_.begin(), created_levels_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& level : created_levels_) RemoveCreatedLevels(process_.Files, {level});
    created_levels_.clear();
    for (Slot& slot : group_) {
      if (cut_ && slot.index >= *cut_) {
        slot.pending.reset();
        continue;
      }
      const FolderOutcome& outcome = result_.folders[slot.index];
      if (outcome.status == FolderStatus::kUnconfirmed) ++result_.unconfirmed;
      ++(outcome.status == FolderStatus::kConverted || outcome.status == FolderStatus::kUnconfirmed
             ? result_.converted
         : outcome.status == FolderStatus::kRefused ? result_.refused_count
                                                    : result_.failed);
      // Its destination in place: a re-run after an interruption keeps it.
      if (outcome.status == FolderStatus::kConverted) record_.Add(process_.Files, outcome.folder);
      front_.FolderEnded(slot.index, outcome);
      slot.pending.reset();
    }
    record_.Sync(process_.Files);
    group_.clear();
  }

  // The end of a folder's swap, once its renames are durable (synced: 0) or
  // their sync failed.
  static RunOutcome Settle(ConversionRun& run, int synced, const std::string& not_durable) {
    RunOutcome outcome = RunOutcome::kFailed;
    if (Status settled = run.Settle(synced, not_durable, outcome); !settled) {
      return run.Failed(settled.text);
    }
    return outcome;
  }

  // The renames of the folders in (positions in group_) made durable
  // together: one sync of each folder that holds their renames, or, where
  // they lie in more folders than file systems, one sync of each file system.
  // synced receives for each folder 0, or the -errno of the sync that
  // covered it and failed.
  void SyncRenames(const std::vector<std::size_t>& in, std::vector<int>& synced) {
    HostFs& fs = *process_.Files.Fs;
    std::vector<std::string> folders;  // each folder's, by position in in
    std::vector<std::string> distinct;
    std::vector<uint64_t> devices;  // the file systems, by position in in
    std::vector<uint64_t> distinct_devices;
    bool devices_known = true;
    for (std::size_t i : in) {
      folders.push_back(group_[i].pending->run.DurableFolder());
      if (std::find(distinct.begin(), distinct.end(), folders.back()) == distinct.end()) {
        distinct.push_back(folders.back());
      }
      uint64_t dev = 0, ino = 0;
      if (fs.Identity(folders.back(), dev, ino) != 0) devices_known = false;
      devices.push_back(dev);
      if (std::find(distinct_devices.begin(), distinct_devices.end(), dev) ==
          distinct_devices.end()) {
        distinct_devices.push_back(dev);
      }
    }
    const bool by_file_system = devices_known && distinct_devices.size() < distinct.size();
    if (by_file_system) {
      for (uint64_t dev : distinct_devices) {
        const auto first = std::find(devices.begin(), devices.end(), dev);
        const int err = fs.SyncFileSystem(folders[first - devices.begin()]);
        for (std::size_t k = 0; k < in.size(); ++k) {
          if (devices[k] == dev) synced[in[k]] = err;
        }
      }
      return;
    }
    for (const std::string& folder : distinct) {
      const int err = fs.SyncFolder(folder);
      for (std::size_t k = 0; k < in.size(); ++k) {
        if (folders[k] == folder) synced[in[k]] = err;
      }
    }
  }

  // The group's session with its lock, taken (or taken again, the tables
  // kept) before the group's first folder. A stop request ends the wait; the
  // folders of the group then take their runs back at their turns.
  Status LockPatternFolder(UserInterface& ui) {
    if (session_.Active()) return Status::Ok();
    const LockWaiter shown = LockWaitShown(ui, process_.Patterns.PatternFolder);
    const LockWaiter waiter = [this, shown](const LockWait& wait) {
      return !Stopping() && shown(wait);
    };
    if (session_.Kept()) return session_.Resume(process_.Files, waiter);
    return BeginPatternSession(process_.Files, process_.Patterns, session_, waiter);
  }

  // A folder's turn never waits for the pattern-data folder's lock: the
  // group's destination locks are held by then. The turn is where a stop
  // request takes effect on a folder already staging: it takes its run back
  // before it registers anything, and the folders after it do the same at
  // their turns.
  Status BeginSession(Slot& slot) {
    if (Stopping()) {
      slot.interrupted = true;
      return Status::Fail(std::string());
    }
    if (!group_lock_) return group_lock_;
    if (session_.Active()) return Status::Ok();
    return Status::Fail(Text(texts::kCannotLock) + process_.Patterns.PatternFolder);
  }

  // One sync of each file system that holds a staging folder of the group.
  Status SyncStagedFiles(const std::vector<Slot*>& pending) {
    std::vector<uint64_t> synced;
    for (const Slot* slot : pending) {
      const std::string& host = slot->pending->run.StagingHost();
      uint64_t dev = 0, ino = 0;
      if (process_.Files.Fs->Identity(host, dev, ino) == 0 &&
          std::find(synced.begin(), synced.end(), dev) != synced.end()) {
        continue;
      }
      if (const int err = process_.Files.Fs->SyncFileSystem(host); err != 0) {
        return Status::Fail(Text(texts::kCannotWrite) +
                            result_.folders[slot->index].folder.destination + FailureReason(err));
      }
      synced.push_back(dev);
    }
    return Status::Ok();
  }

  ProcessState& process_;
  BatchRecord& record_;
  const BatchOptions& options_;
  BatchFrontEnd& front_;
  BatchResult& result_;
  bool reload_soil_tables_ = false;
  Status tables_ = Status::Ok();  // the last reload of start-up's tables
  FolderLocks locks_;
  // The session of the pattern-data folder: the group's, its tables kept
  // from group to group.
  PatternSession session_;
  Status group_lock_ = Status::Ok();  // the group's lock of the pattern-data folder
  std::vector<std::unique_ptr<ProcessState>> workers_;  // one per thread
  std::size_t next_ = 0;                                // the next folder to take into a group
  std::optional<std::size_t> cut_;  // the first folder a stop request ended before it finished
  std::deque<Slot> group_;          // the folders of the group, in order
  std::vector<std::string> created_levels_;  // levels that the group's failed runs created
  std::chrono::steady_clock::time_point group_start_;

  // The round in progress, under mutex_.
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  std::vector<std::size_t> round_;  // positions in group_, in turn order
  bool round_open_ = false;
  std::size_t round_next_ = 0;
  Turn turns_[2];
  std::optional<std::size_t> rewind_;  // the first folder that failed after registering
};

}  // namespace

std::size_t BatchResult::Total() const {
  return converted + refused_count + failed + kept + left + entries.size();
}

std::size_t GroupFoldersFor(std::size_t jobs) {
  return BatchOptions{}.group_folders * std::clamp<std::size_t>(jobs, 1, 4);
}

BatchResult RunBatch(ProcessState& process, UserInterface& ui, const std::string& source_root,
                     const std::string& destination_root, RunObserver* observer,
                     const BatchOptions& options) {
  BatchResult result;
  FileServices& ctx = process.Files;
  std::string source, destination;
  if (!RootPath(ctx, ui, source_root, source)) {
    result.refused = Status::Fail(Text(texts::kPathInvalid) + " " + Trim(source_root));
    return result;
  }
  if (!RootPath(ctx, ui, destination_root, destination)) {
    result.refused = Status::Fail(Text(texts::kPathInvalid) + " " + Trim(destination_root));
    return result;
  }
  std::vector<BatchFolder> folders;
  std::vector<BatchSkip> skipped;
  std::vector<ArchiveEntry> entries;
  if (Status found = FindBatchFolders(ctx, source, destination, folders, skipped,
                                      options.whole ? &entries : nullptr);
      !found) {
    result.refused = found;
    return result;
  }
  // Nothing below the root to convert, nor (in a whole copy) to copy: the
  // root's own entry does not count.
  const bool nothing_else = entries.size() <= 1;
  if (folders.empty() && skipped.empty() && nothing_else) {
    result.refused = Status::Fail(Text(texts::kBatchNoFolders) + source);
    return result;
  }

  // The folders that an interrupted run of this batch converted, whose
  // source and destination are still as it left them, are kept.
  BatchRecord record;
  record.Load(ctx, source, destination);
  std::vector<FolderOutcome> kept;
  std::erase_if(folders, [&](const BatchFolder& folder) {
    if (!record.Complete(ctx, folder)) return false;
    kept.emplace_back().folder = folder;
    kept.back().status = FolderStatus::kKept;
    return true;
  });
  if (observer != nullptr) observer->BatchStarted(folders.size());
  result.folders.resize(folders.size());  // each run keeps its outcome in place
  for (std::size_t i = 0; i < folders.size(); ++i) result.folders[i].folder = folders[i];
  BatchFrontEnd front(ui, observer);
  {
    BatchGroups groups(process, front, options, result, record);
    groups.Run(ui);
  }  // the tables kept for the groups go with their session
  result.kept = kept.size();
  result.folders.insert(result.folders.end(), std::make_move_iterator(kept.begin()),
                        std::make_move_iterator(kept.end()));

  if (options.whole) {
    // The other entries, once the borehole folders are in place: their
    // sub-folders go into the converted folders. A batch stopped leaves them all.
    const bool stopped = result.interrupted;
    CopyArchiveEntries(
        ctx, entries, destination,
        [&] { return front.Ask(Text(texts::kCreateFolder), std::nullopt, Icon::kQuestion); },
        stopped ? std::function<bool()>([] { return true; }) : options.stop_requested, result);
    result.interrupted = result.interrupted || stopped;
  }
  // Done: a later run of the same command starts afresh.
  if (!result.interrupted) record.Remove(ctx);

  // The folders that could not take part close the list; in a whole copy,
  // those the walk does not enter by rule are entries skipped.
  for (const BatchSkip& skip : skipped) {
    if (options.whole && skip.by_rule) {
      EntryOutcome& outcome = result.entries.emplace_back();
      outcome.entry.kind = ArchiveEntry::Kind::kSkipped;
      outcome.entry.source = skip.folder;
      outcome.entry.relative = skip.folder.size() > source.size() + 1
                                   ? skip.folder.substr(source.size() + 1)
                                   : std::string();
      outcome.entry.folder = true;
      outcome.entry.reason = skip.text;
      outcome.fate = EntryFate::kSkipped;
      outcome.messages.push_back(skip.text);
      ++result.skipped;
      continue;
    }
    FolderOutcome& outcome = result.folders.emplace_back();
    outcome.folder.source = skip.folder;
    outcome.status = FolderStatus::kRefused;
    outcome.messages.push_back(skip.text);
    ++result.refused_count;
  }
  return result;
}

}  // namespace ver4
