#include "run/batch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "run/run_conversion.h"
#include "run/staged_destination.h"
#include "tables/pattern_session.h"
#include "tables/soil_tables.h"

namespace ver4 {

namespace {

const std::string& Text(std::u8string_view text) {
  return Cp932Text(text);
}

// The destination question, asked of the batch's front end at most once: its
// answer stands for every folder after.
class BatchQuestion {
 public:
  explicit BatchQuestion(UserInterface& ui) : ui_(ui) {}
  UserInterface& FrontEnd() { return ui_; }
  Answer Ask(const std::string& text, const std::optional<std::string>& title, Icon icon) {
    if (!answer_) answer_ = ui_.ShowMessageBox(text, title, Buttons::kYesNo, icon);
    return *answer_;
  }

 private:
  UserInterface& ui_;
  std::optional<Answer> answer_;
};

// The user's side of one folder's run: its two paths in the path boxes, the
// message boxes kept as the folder's messages, the question and a wait passed
// on to the batch's front end.
class FolderUserInterface : public UserInterface {
 public:
  FolderUserInterface(const BatchFolder& folder, BatchQuestion& question, FolderOutcome& outcome)
      : folder_(folder), question_(question), outcome_(outcome) {}

  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override {
    if (buttons == Buttons::kOk) {
      outcome_.messages.push_back(text);
      return Answer::kOk;
    }
    const Answer answer = question_.Ask(text, title, icon);
    // A folder refused by the answer No says so among its messages.
    if (answer != Answer::kYes) outcome_.messages.push_back(text + " " + Text(texts::kNo));
    return answer;
  }
  void SetMessageLine(const std::string&) override {}
  // A wait for the lock of the pattern-data folder is the batch's wait.
  void ShowWaiting(const std::string& text) override { question_.FrontEnd().ShowWaiting(text); }
  void SetBusyCursor(bool) override {}
  void ProcessPendingEvents() override {}
  void FocusDestinationAndSelect() override {}
  std::string SourceText() override { return folder_.source; }
  std::string DestinationText() override { return folder_.destination; }

 private:
  const BatchFolder& folder_;
  BatchQuestion& question_;
  FolderOutcome& outcome_;
};

// A root path box text in the form FindBatchFolders takes: normalized as the
// run normalizes its paths, without the final "\" (a drive root as C:).
bool RootPath(Context& ctx, UserInterface& ui, const std::string& text, std::string& root) {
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
// pattern-data folder is committed once for the group, and then each
// destination of the group is swapped in, in order. The session of the
// pattern-data folder keeps its tables from group to group and gives up its
// lock in between.
class BatchGroups {
 public:
  BatchGroups(Context& ctx, UserInterface& ui, const BatchOptions& options, RunObserver* observer,
              BatchResult& result)
      : ctx_(ctx), ui_(ui), options_(options), observer_(observer), result_(result) {
    // A start-up whose inclusion table is empty may load it once KISHITU.TXT
    // has changed (the table is read only after KISHITU.TXT loads): then each
    // folder is a group, and start-up's tables are loaded again after each
    // commit, as a process of its own would load them.
    reload_soil_tables_ = ctx.KonnyuTable.empty();
  }
  ~BatchGroups() { End(); }

  // Ends the group in progress when folder index cannot join it.
  void BeforeFolder(std::size_t index) {
    if (pending_.empty()) return;
    const auto elapsed = std::chrono::steady_clock::now() - group_start_;
    bool end = pending_.size() >= options_.group_folders || elapsed >= options_.group_time ||
               reload_soil_tables_;
    // A destination inside another of the group (or holding it) would be
    // made or seen before the other is in place.
    for (const std::unique_ptr<Pending>& p : pending_) {
      end = end || Nested(result_.folders[p->index].folder.destination,
                          result_.folders[index].folder.destination);
    }
    if (end) End();
  }

  void Prepare(std::size_t index, BatchQuestion& question) {
    if (pending_.empty()) group_start_ = std::chrono::steady_clock::now();
    FolderOutcome& outcome = result_.folders[index];
    auto pending = std::make_unique<Pending>(index, outcome, question, ctx_);
    ConversionRun::Options options;
    options.group_session = true;
    options.begin_session = [this] { return BeginSession(); };
    options.folder_locks = &locks_;
    options.sync_files = false;
    options.tell_facts = options_.facts;
    const RunOutcome prepared = pending->run.Prepare(options);
    if (prepared == RunOutcome::kCompleted) {
      pending_.push_back(std::move(pending));
      return;
    }
    outcome.status =
        prepared == RunOutcome::kRefused ? FolderStatus::kRefused : FolderStatus::kFailed;
    ended_.push_back(index);
    // A group that has nothing staged ends with the folder.
    if (pending_.empty()) End();
  }

  // The group commit: the staged files on disk, the pattern-data folder
  // committed, the destinations swapped in; then each folder of the group is
  // told ended, in order.
  void End() {
    Status ready = Status::Ok();
    if (!pending_.empty()) ready = SyncStagedFiles();
    const bool changed = ctx_.Session.Changed();
    if (ready && ctx_.Session.Active()) ready = ctx_.Session.CommitAndKeep(ctx_);
    if (ready && changed && reload_soil_tables_) LoadSoilTables(ctx_, ctx_.PatternFolder);
    for (std::unique_ptr<Pending>& p : pending_) {
      FolderOutcome& outcome = result_.folders[p->index];
      const RunOutcome done = ready ? p->run.Finish() : p->run.Abandon(ready.text);
      outcome.status =
          done == RunOutcome::kCompleted ? FolderStatus::kConverted : FolderStatus::kFailed;
      ended_.push_back(p->index);
    }
    pending_.clear();
    std::sort(ended_.begin(), ended_.end());
    for (std::size_t index : ended_) {
      const FolderOutcome& outcome = result_.folders[index];
      ++(outcome.status == FolderStatus::kConverted ? result_.converted
         : outcome.status == FolderStatus::kRefused ? result_.refused_count
                                                    : result_.failed);
      if (observer_ != nullptr) observer_->FolderEnded(index, outcome);
    }
    ended_.clear();
  }

 private:
  // One run of the group, between its Prepare and its Finish.
  struct Pending {
    Pending(std::size_t i, FolderOutcome& outcome, BatchQuestion& question, Context& ctx)
        : index(i),
          ui(outcome.folder, question, outcome),
          recorder(outcome.record),
          run(ctx, ui, &recorder) {}
    std::size_t index;
    FolderUserInterface ui;
    RunRecorder recorder;
    ConversionRun run;
  };

  Status BeginSession() {
    if (ctx_.Session.Active()) return Status::Ok();
    const LockWaiter waiter = LockWaitShown(ui_, ctx_.PatternFolder);
    if (ctx_.Session.Kept()) return ctx_.Session.Resume(ctx_, waiter);
    return BeginPatternSession(ctx_, waiter);
  }

  // One sync of each file system that holds a staging folder of the group.
  Status SyncStagedFiles() {
    std::vector<uint64_t> synced;
    for (const std::unique_ptr<Pending>& p : pending_) {
      const std::string& host = p->run.StagingHost();
      uint64_t dev = 0, ino = 0;
      if (ctx_.Fs->Identity(host, dev, ino) == 0 &&
          std::find(synced.begin(), synced.end(), dev) != synced.end()) {
        continue;
      }
      if (const int err = ctx_.Fs->SyncFileSystem(host); err != 0) {
        return Status::Fail(Text(texts::kCannotWrite) +
                            result_.folders[p->index].folder.destination + FailureReason(err));
      }
      synced.push_back(dev);
    }
    return Status::Ok();
  }

  Context& ctx_;
  UserInterface& ui_;
  const BatchOptions& options_;
  RunObserver* observer_;
  BatchResult& result_;
  bool reload_soil_tables_ = false;
  FolderLocks locks_;
  std::vector<std::unique_ptr<Pending>> pending_;
  std::vector<std::size_t> ended_;  // folders of the group whose runs are over
  std::chrono::steady_clock::time_point group_start_;
};

}  // namespace

void ResetForNextRun(Context& ctx) {
  CloseRecordFile(ctx);
  ctx.FieldBuffer = {};
  ctx.RecordPositions = {};
  ctx.TitleGrid = {};
  ctx.TargetFolder.clear();
  ctx.MessageShown = 0;
}

BatchResult RunBatch(Context& ctx, UserInterface& ui, const std::string& source_root,
                     const std::string& destination_root, RunObserver* observer,
                     const BatchOptions& options) {
  BatchResult result;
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
  if (Status found = FindBatchFolders(ctx, source, destination, folders, skipped); !found) {
    result.refused = found;
    return result;
  }
  if (folders.empty() && skipped.empty()) {
    result.refused = Status::Fail(Text(texts::kBatchNoFolders) + source);
    return result;
  }

  // What start-up left that a run changes: each folder starts from it.
  const char start_drive = ctx.CurrentDrive;
  if (observer != nullptr) observer->BatchStarted(folders.size());
  BatchQuestion question(ui);
  result.folders.resize(folders.size());  // each run keeps its outcome in place
  BatchGroups groups(ctx, ui, options, observer, result);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    FolderOutcome& outcome = result.folders[i];
    outcome.folder = folders[i];
    groups.BeforeFolder(i);
    if (observer != nullptr) observer->FolderStarted(i, outcome.folder);
    ResetForNextRun(ctx);
    ctx.CurrentDrive = start_drive;
    groups.Prepare(i, question);
  }
  groups.End();
  DiscardPatternSession(ctx);  // the tables kept for the groups
  ResetForNextRun(ctx);

  // The folders that could not take part close the list.
  for (const BatchSkip& skip : skipped) {
    FolderOutcome& outcome = result.folders.emplace_back();
    outcome.folder.source = skip.folder;
    outcome.status = FolderStatus::kRefused;
    outcome.messages.push_back(skip.text);
    ++result.refused_count;
  }
  return result;
}

}  // namespace ver4
