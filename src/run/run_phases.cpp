#include "run/run_phases.h"

#include "context.h"
#include "convert/data/sequence.h"
#include "convert/titles/titles.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "run/predicted_alterations.h"
#include "run/run_conversion.h"
#include "tables/pattern_folder.h"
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

// A refused test: its one message box, then the message line cleared.
RunOutcome Refuse(UserInterface& ui, const std::string& text,
                  const std::optional<std::string>& title) {
  ui.ShowMessageBox(text, title, Buttons::kOk, Icon::kExclamation);
  ui.SetMessageLine("");
  return RunOutcome::kRefused;
}

// A failure from the preparation of the destination on: the normal cursor
// back, one message box naming the file, the message line cleared.
RunOutcome Fail(UserInterface& ui, const std::string& text) {
  ui.SetBusyCursor(false);
  ui.ShowMessageBox(text, std::nullopt, Buttons::kOk, Icon::kExclamation);
  ui.SetMessageLine("");
  return RunOutcome::kFailed;
}

// The levels of a normalized destination path: C:\NEW\B-1\ gives C:\NEW and
// C:\NEW\B-1; a drive root gives none. The path is split at each "\" walking
// characters, as many parts as InCount counts separators, plus one.
std::vector<std::string> DestinationLevels(const std::string& d) {
  int32_t k = InCount(d, "\\");
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (int32_t i = 0; i < k; ++i) {
    std::size_t at = FindChar(d, '\\', start);
    if (at == kNoPos) break;
    parts.push_back(d.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(d.substr(start));
  std::vector<std::string> levels;
  std::string level = parts.empty() ? std::string() : parts[0];
  for (int32_t i = 1; i < k && static_cast<std::size_t>(i) < parts.size(); ++i) {
    level += "\\" + parts[i];
    levels.push_back(level);
  }
  return levels;
}

// What a directory search, folders included, finds at a level. For anything
// but a folder or nothing, problem receives the message naming the level.
enum class LevelKind { kMissing, kFolder, kUnusable };

LevelKind KindOfLevel(FileServices& ctx, const std::string& level, std::string& problem) {
  ResolvedPath resolved = ResolvePath(ctx, level);
  if (resolved.problem == PathProblem::kNone) {
    if (resolved.kind == EntryKind::kFolder) return LevelKind::kFolder;
    if (resolved.kind == EntryKind::kMissing) return LevelKind::kMissing;
    problem = Text(texts::kNotAFolder) + level;
  } else if (resolved.problem == PathProblem::kThroughFile) {
    problem = Text(texts::kNotAFolder) + level;
  } else {
    problem = resolved.status.text.empty() ? Text(texts::kCannotCreateFolder) + level
                                           : resolved.status.text;
  }
  return LevelKind::kUnusable;
}

}  // namespace

// The facts sink of a run: every fact passed on to the observer when it
// gathers them (all_facts), otherwise only the values altered, which every
// front end counts; the alterations kept only for a strict run (keep), which
// lists them when it refuses.
class RunFactsSink final : public RunFacts {
 public:
  RunFactsSink(RunFacts* to, bool all_facts, bool keep) : to_(to), all_(all_facts), keep_(keep) {}
  void FilesConverted(const ConvertedFiles& files) override {
    if (all_ && to_ != nullptr) to_->FilesConverted(files);
  }
  void SoilRegistered(const RegisteredSoil& soil) override {
    if (all_ && to_ != nullptr) to_->SoilRegistered(soil);
  }
  void NameAdded(const AddedName& name) override {
    if (all_ && to_ != nullptr) to_->NameAdded(name);
  }
  void ValueAltered(const Alteration& alteration) override {
    if (keep_) altered_.push_back(alteration);
    if (to_ != nullptr) to_->ValueAltered(alteration);
  }
  bool CountsFiles() const override { return all_ && to_ != nullptr && to_->CountsFiles(); }
  const std::vector<Alteration>& Altered() const { return altered_; }

 private:
  RunFacts* to_;
  bool all_;
  bool keep_;
  std::vector<Alteration> altered_;
};

ConversionRun::ConversionRun(ProcessState& process, RunState& run, UserInterface& ui,
                             RunObserver* observer, bool tell_facts, const PreflightPolicy& policy)
    : process_(process),
      state_(run),
      files_(process.Files),
      ui_(ui),
      observer_(observer),
      policy_(policy),
      sink_(std::make_unique<RunFactsSink>(observer, tell_facts, policy.strict)) {}

ConversionRun::~ConversionRun() = default;

ConversionRun::Preparing::Preparing(ConversionRun& run)
    : state_(run.state_),
      outer_(run.state_.Facts),
      listings_(std::make_unique<RunListings>(run.files_)) {
  state_.Facts = run.sink_.get();
}

ConversionRun::Preparing::~Preparing() {
  listings_.reset();
  state_.Facts = outer_;
}

std::optional<RunOutcome> ConversionRun::CheckPaths() {
  FileServices& ctx = files_;
  UserInterface& ui = ui_;
  // 1 and 2: the two paths.
  std::string s = ui.SourceText();
  if (!CheckFolderPath(ctx, ui, s)) return ver4::Refuse(ui, Text(texts::kPathInvalid), s);
  std::string typed_destination = ui.DestinationText();
  std::string d = typed_destination;
  if (!CheckFolderPath(ctx, ui, d)) {
    ui.ShowMessageBox(Text(texts::kPathInvalid), d, Buttons::kOk, Icon::kExclamation);
    ui.FocusDestinationAndSelect();
    ui.SetMessageLine("");
    return RunOutcome::kRefused;
  }
  source_ = s;
  destination_ = d;
  // 3: a destination at a drive root is typed as the drive alone.
  if (EndsWithYen(typed_destination)) return ver4::Refuse(ui, Text(texts::kNoFinalYen), s);

  // Before anything touches either folder: a destination that is the source
  // folder itself would have the converters delete the source's old files, and
  // two source files whose names differ only in letter case cannot both be
  // meant.
  if (SameFolder(ctx, s, d)) return ver4::Refuse(ui, Text(texts::kSameFolder), s);
  if (Status readable = CheckFolderReadable(ctx, s); !readable) {
    return ver4::Refuse(ui, readable.text, s);
  }
  std::string clash_a, clash_b;
  ResolvedPath source_folder = ResolvePath(ctx, s);
  if (source_folder.problem == PathProblem::kCaseClash) {
    clash_a = source_folder.clash_a;
    clash_b = source_folder.clash_b;
  }
  if (!clash_a.empty() || FindCaseClash(ctx, s, clash_a, clash_b)) {
    return ver4::Refuse(
        ui, Text(texts::kCaseClash) + clash_a + Text(texts::kNameClashAnd) + clash_b, s);
  }

  // 4: a non-empty N1A.txt. An empty one is deleted (a read-only folder keeps it).
  // A file of the source that cannot be examined is a failure, and nothing is
  // deleted or created because of it.
  // The length of each of the two files, -1 when none is there, and what
  // stands there: nothing is opened for writing, so a read-only source folder
  // answers the same as a writable one.
  const std::string n1a = s + "N1A.txt";
  int64_t length = 0;
  EntryKind kind = EntryKind::kMissing;
  if (Status measured = MeasureFile(ctx, n1a, length, &kind); !measured) {
    return Fail(ui, measured.text);
  }
  if (length <= 0) {
    // A read-only source folder keeps its empty N1A.txt: the refusal is the same.
    if (kind == EntryKind::kFile) (void)DeleteFile(ctx, n1a);
    return ver4::Refuse(ui, Text(texts::kNoData), s);
  }
  // 5: no non-empty X1.txt. A missing one is left behind empty where the folder
  // can be written, and so is copied with the rest.
  const std::string x1 = s + "X1.txt";
  if (Status measured = MeasureFile(ctx, x1, length, &kind); !measured) {
    return Fail(ui, measured.text);
  }
  if (length > 0) return ver4::Refuse(ui, Text(texts::kAlreadyConverted), s);
  // A read-only source folder gets no X1.txt; the run goes on all the same.
  if (kind == EntryKind::kMissing) (void)CreateIfMissing(ctx, x1);
  return std::nullopt;
}

Status ConversionRun::Preflight() {
  // Whatever would make the run fail once it writes.
  return RunPreflight(process_, source_, destination_, preflight_, policy_);
}

bool ConversionRun::PatternLockFilePresent() {
  ForgetRunListings(files_);  // another process may have made it since
  const ResolvedPath r =
      ResolvePath(files_, process_.Patterns.PatternFolder + std::string(kLockFileName));
  return r.problem == PathProblem::kNone && r.kind != EntryKind::kMissing;
}

RunOutcome ConversionRun::Refuse(const std::string& text) {
  // A strict refusal lists the alterations that refused it.
  for (const Alteration& alteration : preflight_.alterations) sink_->ValueAltered(alteration);
  return ver4::Refuse(ui_, text, source_);
}

std::optional<RunOutcome> ConversionRun::FindLevels(bool& missing) {
  missing = false;
  std::string problem;
  for (const std::string& level : DestinationLevels(destination_)) {
    LevelKind kind = KindOfLevel(files_, level, problem);
    if (kind == LevelKind::kUnusable) return Fail(ui_, problem);
    if (kind == LevelKind::kMissing) {
      missing = true;
      break;
    }
  }
  return std::nullopt;
}

std::optional<RunOutcome> ConversionRun::CreateLevels() {
  Answer answer = ui_.ShowMessageBox(Text(texts::kCreateFolder), std::nullopt, Buttons::kYesNo,
                                     Icon::kQuestion);
  if (answer != Answer::kYes) {
    ui_.SetMessageLine("");
    return RunOutcome::kRefused;
  }
  std::vector<std::string> levels = DestinationLevels(destination_);
  levels.pop_back();
  std::string problem;
  for (const std::string& level : levels) {
    LevelKind kind = KindOfLevel(files_, level, problem);
    if (kind == LevelKind::kFolder) continue;
    if (kind == LevelKind::kUnusable) {
      RemoveCreatedLevels(files_, created_);
      return Fail(ui_, problem);
    }
    if (!CreateFolder(files_, level)) {
      RemoveCreatedLevels(files_, created_);
      return Fail(ui_, Text(texts::kCannotCreateFolder) + level);
    }
    created_.push_back(level);
  }
  return std::nullopt;
}

std::vector<std::string> ConversionRun::TakeCreatedLevels() {
  std::vector<std::string> levels = std::move(created_);
  created_.clear();
  return levels;
}

Status ConversionRun::Stage(FolderLocks& locks) {
  FileServices& ctx = files_;
  UserInterface& ui = ui_;
  const std::string& s = source_;
  const std::string& d = destination_;
  // 7: the run is working.
  ui.SetMessageLine(Text(texts::kConverting));
  ui.ProcessPendingEvents();
  ui.SetBusyCursor(true);
  state_.MessageShown = 1;

  // The copy and the converters work in a staging folder beside the
  // destination's own files.
  target_ = d.substr(0, d.size() - 1);
  staged_ = std::make_unique<StagedDestination>();
  StagedDestination& staged = *staged_;
  if (Status begun = staged.Begin(ctx, d, &locks); !begun) return begun;
  const std::string staging = staged.Folder() + "\\";

  // 8: every plain file of the source folder, however many, replacing files of
  // the same names (in any letter case) that the destination held.
  std::vector<FolderEntry> files;
  Status listed = ListPlainFiles(ctx, s, files);
  if (!listed) return listed;
  for (const FolderEntry& file : files) {
    // A host name without a code page 932 form, or one holding a "\", cannot
    // be spelled as a drive-letter path: such a file is copied by its host name.
    bool by_host_name = !file.has_name || FindChar(file.name, '\\') != kNoPos;
    // Linked where the file system allows it, not copied: the converters read
    // most of these files once and then delete or rewrite them (each write
    // replaces the link), and one still linked when the staging folder is
    // prepared becomes a file of its own there.
    Status copied =
        by_host_name ? CopyHostFile(ctx, s, file, staging, CopyBy::kLinkWhereAllowed)
                     : CopyFile(ctx, s + file.name, staging + file.name, CopyBy::kLinkWhereAllowed);
    if (!copied) return copied;
  }
  // 9 and 10: the converters work on the staged copy.
  state_.TargetFolder = staged.Folder();
  return Status::Ok();
}

bool ConversionRun::StagingRefused() const {
  return staged_ && staged_->Refused();
}

RunOutcome ConversionRun::RefuseStaging(const std::string& text) {
  // Something at a staging folder's name that does not prove to be an
  // earlier run's: nothing was changed, and the user has to look at it.
  ui_.SetBusyCursor(false);
  RemoveCreatedLevels(files_, created_);
  return ver4::Refuse(ui_, text, std::nullopt);
}

Status ConversionRun::ConvertInSession(PatternSession& session) {
  FileServices& files = files_;
  int16_t title_counter = 0;
  const Settings& settings = process_.Patterns;
  Status converted = TellConvertedFiles(files, state_.Facts, [&] {
    Status titles = ReadOldTitleSheets(files, state_.Records, settings, &session,
                                       state_.TargetFolder, state_.Titles, title_counter);
    return titles ? WriteTitleSheets(files, settings, &session, state_.Facts, state_.TargetFolder,
                                     state_.Titles)
                  : titles;
  });
  const StepParts layers{files, state_.Records, process_.Patterns, &session, state_.Facts};
  if (converted) converted = ConvertDataFiles(layers, state_.TargetFolder, DataSteps::kLayers);
  return converted;
}

Status ConversionRun::ConvertRest() {
  // The later steps read nothing that the registrations change: no session.
  const StepParts later{files_, state_.Records, process_.Patterns, nullptr, state_.Facts};
  return ConvertDataFiles(later, state_.TargetFolder, DataSteps::kAfterLayers);
}

bool ConversionRun::AlteredUnforeseen() const {
  return policy_.strict && !static_cast<const RunFactsSink&>(*sink_).Altered().empty();
}

RunOutcome ConversionRun::RefuseAltered() {
  staged_->Discard(files_);
  RemoveCreatedLevels(files_, created_);
  state_.TargetFolder = target_;
  ui_.SetBusyCursor(false);
  return ver4::Refuse(ui_, StrictRefusal(static_cast<const RunFactsSink&>(*sink_).Altered()),
                      source_);
}

Status ConversionRun::Ready(bool sync_files) {
  if (Status prepared = staged_->Prepare(files_, sync_files); !prepared) return prepared;
  state_.TargetFolder = target_;
  prepared_ = true;
  return Status::Ok();
}

const std::string& ConversionRun::StagingHost() const {
  static const std::string kNone;
  return staged_ ? staged_->HostFolder() : kNone;
}

Status ConversionRun::Swap(bool registered, const std::string& not_durable, RunOutcome& outcome) {
  if (Status moved = MoveIn(registered); !moved) return moved;
  return Settle(files_.Fs->SyncFolder(DurableFolder()), not_durable, outcome);
}

Status ConversionRun::MoveIn(bool registered) {
  prepared_ = false;
  RunListings listings(files_);
  // The pattern-data folder is committed: from here on the run rolls
  // forward, and only a failure that leaves the destination as it was is a
  // failure.
  const StagedDestination::SwapStatus moved = staged_->MoveIn(files_);
  state_.TargetFolder = target_;
  if (!moved) {
    if (!registered || moved.committed) return Status::Fail(moved.text);
    return Status::Fail(Text(texts::kRegistrationsKept) + moved.text);
  }
  return Status::Ok();
}

std::string ConversionRun::DurableFolder() const {
  return staged_->DurableFolder();
}

Status ConversionRun::Settle(int synced, const std::string& not_durable, RunOutcome& outcome) {
  RunListings listings(files_);
  const StagedDestination::SwapStatus swapped = staged_->Settle(files_, synced);

  // 11.
  if (observer_ != nullptr) {
    for (const std::string& warning : preflight_.warnings) observer_->Warning(warning);
    for (const std::string& note : staged_->Notes()) observer_->Warning(note);
  }
  ui_.SetBusyCursor(false);
  if (!swapped || !not_durable.empty()) {
    // Complete and in place, not confirmed on disk: said, with what was not
    // confirmed (the destination, the pattern-data folder, or both).
    std::string text = swapped ? std::string() : staged_->Shown(swapped.text);
    if (!not_durable.empty()) text += (text.empty() ? "" : " ") + not_durable;
    ui_.ShowMessageBox(text, std::nullopt, Buttons::kOk, Icon::kExclamation);
    ui_.SetMessageLine("");
    outcome = RunOutcome::kUnconfirmed;
    return Status::Ok();
  }
  ui_.SetMessageLine(Text(texts::kCompleted));
  outcome = RunOutcome::kCompleted;
  return Status::Ok();
}

RunOutcome ConversionRun::Failed(const std::string& text) {
  prepared_ = false;
  staged_->Discard(files_);
  RemoveCreatedLevels(files_, created_);
  state_.TargetFolder = target_;
  return Fail(ui_, staged_->Shown(text));
}

RunOutcome ConversionRun::FailedBeforeStaging(const std::string& text) {
  RemoveCreatedLevels(files_, created_);
  return Fail(ui_, text);
}

}  // namespace ver4
