#include "run/run_conversion.h"

#include "run/predicted_alterations.h"

#include "context.h"
#include "convert/data/sequence.h"
#include "convert/titles/titles.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/helpers.h"
#include "run/preflight.h"
#include "run/staged_destination.h"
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

LevelKind KindOfLevel(Context& ctx, const std::string& level, std::string& problem) {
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

bool CheckFolderPath(Context& ctx, UserInterface& ui, std::string& path) {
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

namespace {

// The facts sink of a run: every fact passed on to the observer when it
// gathers them (all_facts), otherwise only the values altered, which every
// front end counts; the alterations kept for a strict run.
class RunFactsSink final : public RunFacts {
 public:
  RunFactsSink(RunFacts* to, bool all_facts) : to_(to), all_(all_facts) {}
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
    altered_.push_back(alteration);
    if (to_ != nullptr) to_->ValueAltered(alteration);
  }
  bool CountsFiles() const override { return all_ && to_ != nullptr && to_->CountsFiles(); }
  const std::vector<Alteration>& Altered() const { return altered_; }

 private:
  RunFacts* to_;
  bool all_;
  std::vector<Alteration> altered_;
};

// The facts sink of the context for the span of a run.
class FactsOfRun {
 public:
  FactsOfRun(Context& ctx, RunFacts* facts) : ctx_(ctx), outer_(ctx.Facts) { ctx.Facts = facts; }
  ~FactsOfRun() { ctx_.Facts = outer_; }
  FactsOfRun(const FactsOfRun&) = delete;
  FactsOfRun& operator=(const FactsOfRun&) = delete;

 private:
  Context& ctx_;
  RunFacts* outer_;
};

}  // namespace

ConversionRun::ConversionRun(Context& ctx, UserInterface& ui, RunObserver* observer)
    : ctx_(ctx), ui_(ui), observer_(observer) {}

ConversionRun::~ConversionRun() = default;

RunOutcome ConversionRun::Failed(const std::string& text) {
  if (options_.group_session) {
    ctx_.Session.Rollback();  // the group's session keeps what the other runs registered
  } else {
    DiscardPatternSession(ctx_);  // nothing of a failed run reaches the pattern-data folder
  }
  staged_->Discard(ctx_);
  if (!options_.keep_created_levels) RemoveCreatedLevels(ctx_, created_);
  ctx_.TargetFolder = target_;
  return Fail(ui_, staged_->Shown(text));
}

RunOutcome ConversionRun::Prepare(const Options& options) {
  options_ = options;
  if (options_.folder_locks == nullptr) {
    if (!own_locks_) own_locks_ = std::make_unique<FolderLocks>(FolderLockWaitShown(ui_));
    options_.folder_locks = own_locks_.get();
  }
  const RunOutcome prepared = PrepareSteps();
  // A run of its own that ends here gives up the pattern-data folder's lock.
  if (prepared != RunOutcome::kCompleted && !options_.group_session) DiscardPatternSession(ctx_);
  return prepared;
}

bool ConversionRun::PatternLockFilePresent() {
  ForgetRunListings(ctx_);  // another process may have made it since
  const ResolvedPath r = ResolvePath(ctx_, ctx_.PatternFolder + std::string(kLockFileName));
  return r.problem == PathProblem::kNone && r.kind != EntryKind::kMissing;
}

Status ConversionRun::LockPatternFolder() {
  if (options_.group_session || ctx_.Session.Active()) return Status::Ok();
  return BeginPatternSession(ctx_, LockWaitShown(ui_, ctx_.PatternFolder));
}

RunOutcome ConversionRun::PrepareSteps() {
  Context& ctx = ctx_;
  UserInterface& ui = ui_;
  RunListings listings(ctx);  // each folder listed once for the span of the phase
  RunFactsSink sink(observer_, options_.tell_facts);
  const FactsOfRun facts(ctx, &sink);

  // ---- Checks: the path refusals, then the pre-flight. Nothing is written
  // before they pass but the two effects of steps 4 and 5 on the source.

  // 1 and 2: the two paths.
  std::string s = ui.SourceText();
  if (!CheckFolderPath(ctx, ui, s)) return Refuse(ui, Text(texts::kPathInvalid), s);
  std::string typed_destination = ui.DestinationText();
  std::string d = typed_destination;
  if (!CheckFolderPath(ctx, ui, d)) {
    ui.ShowMessageBox(Text(texts::kPathInvalid), d, Buttons::kOk, Icon::kExclamation);
    ui.FocusDestinationAndSelect();
    ui.SetMessageLine("");
    return RunOutcome::kRefused;
  }
  // 3: a destination at a drive root is typed as the drive alone.
  if (EndsWithYen(typed_destination)) return Refuse(ui, Text(texts::kNoFinalYen), s);

  // Before anything touches either folder: a destination that is the source
  // folder itself would have the converters delete the source's old files, and
  // two source files whose names differ only in letter case cannot both be
  // meant.
  if (SameFolder(ctx, s, d)) return Refuse(ui, Text(texts::kSameFolder), s);
  if (Status readable = CheckFolderReadable(ctx, s); !readable) return Refuse(ui, readable.text, s);
  std::string clash_a, clash_b;
  ResolvedPath source_folder = ResolvePath(ctx, s);
  if (source_folder.problem == PathProblem::kCaseClash) {
    clash_a = source_folder.clash_a;
    clash_b = source_folder.clash_b;
  }
  if (!clash_a.empty() || FindCaseClash(ctx, s, clash_a, clash_b)) {
    return Refuse(ui, Text(texts::kCaseClash) + clash_a + Text(texts::kNameClashAnd) + clash_b, s);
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
    return Refuse(ui, Text(texts::kNoData), s);
  }
  // 5: no non-empty X1.txt. A missing one is left behind empty where the folder
  // can be written, and so is copied with the rest.
  const std::string x1 = s + "X1.txt";
  if (Status measured = MeasureFile(ctx, x1, length, &kind); !measured) {
    return Fail(ui, measured.text);
  }
  if (length > 0) return Refuse(ui, Text(texts::kAlreadyConverted), s);
  // A read-only source folder gets no X1.txt; the run goes on all the same.
  if (kind == EntryKind::kMissing) (void)CreateIfMissing(ctx, x1);

  // Pre-flight: whatever would make the run fail once it writes.
  PreflightResult& preflight = preflight_;
  Status checked = RunPreflight(ctx, s, d, preflight, options_.policy);
  if (!checked && !options_.group_session && PatternLockFilePresent()) {
    // Another run may have been half-way through its commit of the tables:
    // the checks again under the lock, which completes a commit left marked.
    // (A pattern-data folder without its lock file has had no commit under
    // way; a group reads under the lock it holds for all its runs.)
    if (LockPatternFolder()) checked = RunPreflight(ctx, s, d, preflight, options_.policy);
  }
  if (!checked) {
    // A strict refusal lists the alterations that refused it.
    for (const Alteration& alteration : preflight.alterations) sink.ValueAltered(alteration);
    return Refuse(ui, checked.text, s);
  }

  if (std::optional<RunOutcome> end =
          InTurn(Options::Ordered::kLevels, [&] { return Levels(d); })) {
    return *end;
  }
  // The lock order: the pattern-data folder's lock before the destination's.
  if (Status locked = LockPatternFolder(); !locked) {
    if (!options_.keep_created_levels) RemoveCreatedLevels(ctx, created_);
    return Fail(ui, locked.text);
  }

  // 7: the run is working.
  ui.SetMessageLine(Text(texts::kConverting));
  ui.ProcessPendingEvents();
  ui.SetBusyCursor(true);
  ctx.MessageShown = 1;

  // ---- Staging: the copy and the converters work in a staging folder
  // beside the destination's own files.
  target_ = d.substr(0, d.size() - 1);
  staged_ = std::make_unique<StagedDestination>();
  StagedDestination& staged = *staged_;
  auto failed = [&](const std::string& text) { return Failed(text); };
  if (Status begun = staged.Begin(ctx, d, options_.folder_locks); !begun) {
    if (staged.Refused()) {
      // Something at a staging folder's name that does not prove to be an
      // earlier run's: nothing was changed, and the user has to look at it.
      ui.SetBusyCursor(false);
      if (!options_.keep_created_levels) RemoveCreatedLevels(ctx, created_);
      return Refuse(ui, begun.text, std::nullopt);
    }
    return failed(begun.text);
  }
  const std::string staging = staged.Folder() + "\\";

  // 8: every plain file of the source folder, however many, replacing files of
  // the same names (in any letter case) that the destination held.
  std::vector<FolderEntry> files;
  Status listed = ListPlainFiles(ctx, s, files);
  if (!listed) return failed(listed.text);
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
    if (!copied) return failed(copied.text);
  }

  // ---- Convert: 9 and 10, the converters work on the staged copy, and every
  // table of the pattern-data folder that they change reaches it in one commit
  // at the end.
  ctx.TargetFolder = staged.Folder();
  if (std::optional<RunOutcome> end =
          InTurn(Options::Ordered::kPatternData, [&] { return PatternDataSteps(); })) {
    return *end;
  }
  if (Status converted = ConvertDataFiles(ctx, ctx.TargetFolder, DataSteps::kAfterLayers);
      !converted) {
    return failed(converted.text);
  }
  // A strict run that altered what the checks could not foresee (a title name
  // that a full code table did not take ...): refused before its commit, its
  // staged files discarded, the destination and the tables as they were.
  if (options_.policy.strict && !sink.Altered().empty()) {
    if (options_.group_session) {
      ctx.Session.Rollback();
    } else {
      DiscardPatternSession(ctx);
    }
    staged.Discard(ctx);
    if (!options_.keep_created_levels) RemoveCreatedLevels(ctx, created_);
    ctx.TargetFolder = target_;
    ui.SetBusyCursor(false);
    return Refuse(ui, StrictRefusal(sink.Altered()), s);
  }

  // Every staged file on disk, what moves in decided: the last point at which
  // a failure leaves the destination untouched.
  if (Status prepared = staged.Prepare(ctx, options_.sync_files); !prepared) {
    return failed(prepared.text);
  }
  ctx.TargetFolder = target_;
  prepared_ = true;
  return RunOutcome::kCompleted;
}

std::optional<RunOutcome> ConversionRun::Levels(const std::string& d) {
  // Levels that the runs before this one created are looked at afresh.
  if (options_.in_turn) ForgetRunListings(ctx_);
  // 6: the destination folders, created after one question. The destination
  // itself is made by the swap at the end, so that a failed run leaves it
  // missing.
  std::vector<std::string> levels = DestinationLevels(d);
  bool missing = false;
  std::string problem;
  for (const std::string& level : levels) {
    LevelKind kind = KindOfLevel(ctx_, level, problem);
    if (kind == LevelKind::kUnusable) return Fail(ui_, problem);
    if (kind == LevelKind::kMissing) {
      missing = true;
      break;
    }
  }
  if (missing) {
    // No lock of the pattern-data folder is held while a person answers.
    if (!options_.group_session) DiscardPatternSession(ctx_);
    Answer answer = ui_.ShowMessageBox(Text(texts::kCreateFolder), std::nullopt, Buttons::kYesNo,
                                       Icon::kQuestion);
    if (answer != Answer::kYes) {
      ui_.SetMessageLine("");
      return RunOutcome::kRefused;
    }
    levels.pop_back();
    for (const std::string& level : levels) {
      LevelKind kind = KindOfLevel(ctx_, level, problem);
      if (kind == LevelKind::kFolder) continue;
      if (kind == LevelKind::kUnusable) {
        RemoveCreatedLevels(ctx_, created_);
        return Fail(ui_, problem);
      }
      if (!CreateFolder(ctx_, level)) {
        RemoveCreatedLevels(ctx_, created_);
        return Fail(ui_, Text(texts::kCannotCreateFolder) + level);
      }
      created_.push_back(level);
    }
  }

  return std::nullopt;
}

std::optional<RunOutcome> ConversionRun::PatternDataSteps() {
  Context& ctx = ctx_;
  int16_t title_counter = 0;
  Status converted = Status::Ok();
  if (options_.group_session) {
    if (options_.begin_session) converted = options_.begin_session();
    // What this run changes in the group's session, a failure takes back. The
    // point is set once the session is under way: the first run of a group
    // begins it, and beginning a session starts it afresh.
    if (converted) ctx.Session.Checkpoint();
  } else {
    converted = LockPatternFolder();  // held since before the destination's lock
  }
  if (converted) {
    converted = TellConvertedFiles(ctx, [&] {
      Status titles = ReadOldTitleSheets(ctx, title_counter);
      return titles ? WriteTitleSheets(ctx) : titles;
    });
  }
  if (converted) converted = ConvertDataFiles(ctx, ctx.TargetFolder, DataSteps::kLayers);
  if (!converted) return Failed(converted.text);
  return std::nullopt;
}

std::optional<RunOutcome> ConversionRun::InTurn(Options::Ordered part, const Options::Part& run) {
  return options_.in_turn ? options_.in_turn(part, run) : run();
}

RunOutcome ConversionRun::Abandon(const std::string& text) {
  if (!prepared_) return RunOutcome::kFailed;
  prepared_ = false;
  return Failed(text);
}

RunOutcome ConversionRun::Finish(bool registered, const std::string& not_durable) {
  if (!prepared_) return RunOutcome::kFailed;
  prepared_ = false;
  RunListings listings(ctx_);
  // ---- Swap: the staged result becomes the destination's. The pattern-data
  // folder is committed: from here on the run rolls forward, and only a
  // failure that leaves the destination as it was is a failure.
  const StagedDestination::SwapStatus swapped = staged_->Commit(ctx_);
  ctx_.TargetFolder = target_;
  if (!swapped && !swapped.in_place) {
    if (!registered || swapped.committed) return Failed(swapped.text);
    return Failed(Text(texts::kRegistrationsKept) + swapped.text);
  }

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
    return RunOutcome::kUnconfirmed;
  }
  ui_.SetMessageLine(Text(texts::kCompleted));
  return RunOutcome::kCompleted;
}

const std::string& ConversionRun::StagingHost() const {
  static const std::string kNone;
  return staged_ ? staged_->HostFolder() : kNone;
}

RunOutcome RunConversion(Context& ctx, UserInterface& ui, RunObserver* observer,
                         const PreflightPolicy& policy) {
  ConversionRun run(ctx, ui, observer);
  ConversionRun::Options options;
  options.policy = policy;
  const RunOutcome prepared = run.Prepare(options);
  if (prepared != RunOutcome::kCompleted) return prepared;
  // ---- The pattern-folder session commits here: after Prepare, so that a run
  // whose destination cannot take its files commits nothing there, and before
  // the swap, so that the destination never shows codes the tables lack.
  // A commit that fails once it is decided leaves the registrations for the
  // next holder of the lock to complete, and the destination as it was.
  const bool registered = ctx.Session.Changed();
  const CommitStatus committed = CommitPatternSession(ctx);
  if (!committed) {
    return run.Abandon(committed.decided ? Text(texts::kRegistrationsKept) + committed.text
                                         : committed.text);
  }
  return run.Finish(registered, committed.durable ? std::string() : committed.text);
}

}  // namespace ver4
