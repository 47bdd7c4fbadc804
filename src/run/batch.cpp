#include "run/batch.h"

#include <optional>

#include "context.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "run/run_conversion.h"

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
                     const std::string& destination_root, RunObserver* observer) {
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
  for (std::size_t i = 0; i < folders.size(); ++i) {
    FolderOutcome& outcome = result.folders.emplace_back();
    outcome.folder = folders[i];
    if (observer != nullptr) observer->FolderStarted(i, outcome.folder);
    ResetForNextRun(ctx);
    ctx.CurrentDrive = start_drive;
    FolderUserInterface folder_ui(outcome.folder, question, outcome);
    RunRecorder recorder(outcome.record);
    switch (RunConversion(ctx, folder_ui, &recorder)) {
      case RunOutcome::kCompleted:
        outcome.status = FolderStatus::kConverted;
        ++result.converted;
        break;
      case RunOutcome::kRefused:
        outcome.status = FolderStatus::kRefused;
        ++result.refused_count;
        break;
      case RunOutcome::kFailed:
        outcome.status = FolderStatus::kFailed;
        ++result.failed;
        break;
    }
    if (observer != nullptr) observer->FolderEnded(i, outcome);
  }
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
