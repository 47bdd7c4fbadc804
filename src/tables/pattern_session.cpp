#include "tables/pattern_session.h"

#include <utility>

#include "platform/bounded_read.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "settings/settings.h"
#include "tables/pattern_data.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

std::string_view NameOf(SoilTableId id) {
  return id == SoilTableId::kKishitu ? kKishituName : kXKishituName;
}

// The whole pattern file at path within bounds, or nothing when no file is
// there; a file that cannot be examined or read is a failure.
Status ReadIfPresent(FileServices& files, const std::string& path, const ReadBounds& bounds,
                     std::string& bytes) {
  bytes.clear();
  int64_t length = -1;
  if (Status measured = MeasureFile(files, path, length); !measured || length < 0) return measured;
  return ReadWholeFileWithin(files, path, bounds, bytes);
}

const ReadBounds kKsControlBounds = PatternFileBounds(kControlRecordSize);
const ReadBounds kKsDataBounds = PatternFileBounds(kDataRecordSize);
// The old control and data files alike (their records are of 36 and 20 bytes).
const ReadBounds kOldPatternBounds = PatternFileBounds(kOldControlRecordSize);

}  // namespace

Status ReadCodeTableFile(FileServices& files, const std::string& path, CodeTableFile& table) {
  table = CodeTableFile{};
  const ResolvedPath where = ResolvePath(files, path);
  if (where.problem == PathProblem::kNone && where.kind == EntryKind::kMissing) {
    table.missing = true;
    return Status::Ok();
  }
  return ReadWholeFile(files, path, table.bytes);
}

Status PatternSession::Begin(FileServices& files, const std::string& folder,
                             const LockWaiter& waiter) {
  Discard();
  auto lock = std::make_unique<FolderLock>();
  if (Status st = LockPatternFolder(files, folder, *lock, waiter); !st) return st;
  folder_ = folder;
  lock_ = std::move(lock);
  return Status::Ok();
}

void PatternSession::Discard() {
  lock_.reset();
  folder_.clear();
  checkpoint_waiting_ = false;
  checkpoint_.reset();
  kishitu_ = {};
  xkishitu_ = {};
  control_read_ = data_read_ = ks_changed_ = false;
  control_.clear();
  data_.clear();
  code_tables_.clear();
  code_tables_changed_.clear();
  old_folder_.reset();
  old_files_.clear();
}

std::vector<TableChange> PatternSession::PendingChanges(bool take) {
  std::vector<TableChange> changes;
  if (ks_changed_) {
    changes.push_back({std::string(kKsControlName), EncodeControlRecords(control_)});
    changes.push_back({std::string(kKsDataName), EncodeDataRecords(data_)});
  }
  // The bytes are moved out where the session ends with the commit, copied
  // where it keeps its tables.
  const auto bytes = [take](std::string& held) -> std::string {
    if (take) return std::move(held);
    return held;
  };
  for (SoilTableId id : {SoilTableId::kXKishitu, SoilTableId::kKishitu}) {
    SoilTableState& state = Soil(id);
    if (state.changed) changes.push_back({std::string(NameOf(id)), bytes(state.table.bytes)});
  }
  for (const std::string& key : code_tables_changed_) {
    CodeTableState& state = code_tables_.at(key);
    changes.push_back({state.name, bytes(state.file.bytes)});
  }
  return changes;
}

Status PatternSession::Commit(FileServices& files) {
  if (!Active()) return Status::Ok();
  const Status st = CommitPatternFiles(files, folder_, PendingChanges(/*take=*/true));
  Discard();
  return st;
}

Status PatternSession::CommitAndKeep(FileServices& files) {
  if (!Active()) return Status::Ok();
  const Status st = CommitPatternFiles(files, folder_, PendingChanges(/*take=*/false));
  if (!st) {
    Discard();
    return st;
  }
  kishitu_.changed = xkishitu_.changed = ks_changed_ = false;
  for (auto& [key, state] : code_tables_) state.changed = false;
  code_tables_changed_.clear();
  checkpoint_waiting_ = false;
  checkpoint_.reset();
  lock_.reset();
  return Status::Ok();
}

Status PatternSession::Resume(FileServices& files, const LockWaiter& waiter) {
  if (!Kept()) return Status::Fail(Cp932Text(texts::kCannotLock) + folder_);
  auto lock = std::make_unique<FolderLock>();
  if (Status st = LockPatternFolder(files, folder_, *lock, waiter); !st) {
    Discard();
    return st;
  }
  lock_ = std::move(lock);
  // Each kept table as the folder holds it now: unchanged bytes keep their
  // parse; anything that cannot be read is read again when next needed.
  for (SoilTableId id : {SoilTableId::kKishitu, SoilTableId::kXKishitu}) {
    SoilTableState& state = Soil(id);
    if (!state.read) continue;
    if (!ReadTextTable(files, folder_ + std::string(NameOf(id)), state.table)) state = {};
  }
  auto same_bytes = [&](std::string_view name, const ReadBounds& bounds, const std::string& held) {
    std::string bytes;
    return ReadIfPresent(files, folder_ + std::string(name), bounds, bytes) && bytes == held;
  };
  if (control_read_ &&
      !same_bytes(kKsControlName, kKsControlBounds, EncodeControlRecords(control_))) {
    control_read_ = false;
    control_.clear();
  }
  if (data_read_ && !same_bytes(kKsDataName, kKsDataBounds, EncodeDataRecords(data_))) {
    data_read_ = false;
    data_.clear();
  }
  for (auto it = code_tables_.begin(); it != code_tables_.end();) {
    CodeTableFile now;
    const Status read = ReadCodeTableFile(files, folder_ + it->second.name, now);
    if (read && now.missing == it->second.file.missing && now.bytes == it->second.file.bytes) {
      ++it;
    } else {
      it = code_tables_.erase(it);
    }
  }
  return Status::Ok();
}

PatternSession::Tables PatternSession::Save() const {
  return Tables{kishitu_, xkishitu_, control_read_, data_read_,          ks_changed_,
                control_, data_,     code_tables_,  code_tables_changed_};
}

void PatternSession::Checkpoint() {
  checkpoint_waiting_ = true;
  checkpoint_.reset();
}

void PatternSession::BeforeChange() {
  if (!checkpoint_waiting_) return;
  checkpoint_waiting_ = false;
  checkpoint_ = Save();
}

void PatternSession::Rollback() {
  checkpoint_waiting_ = false;
  if (!checkpoint_) return;
  Tables saved = std::move(*checkpoint_);
  checkpoint_.reset();
  Restore(std::move(saved));
}

std::optional<PatternSession::Tables> PatternSession::TakeCheckpoint() {
  checkpoint_waiting_ = false;
  std::optional<Tables> saved = std::move(checkpoint_);
  checkpoint_.reset();
  return saved;
}

void PatternSession::Restore(Tables t) {
  kishitu_ = std::move(t.kishitu);
  xkishitu_ = std::move(t.xkishitu);
  control_read_ = t.control_read;
  data_read_ = t.data_read;
  ks_changed_ = t.ks_changed;
  control_ = std::move(t.control);
  data_ = std::move(t.data);
  code_tables_ = std::move(t.code_tables);
  code_tables_changed_ = std::move(t.code_tables_changed);
}

void PatternSession::Swap(PatternSession& other) noexcept {
  using std::swap;
  swap(folder_, other.folder_);
  swap(lock_, other.lock_);
  swap(kishitu_, other.kishitu_);
  swap(xkishitu_, other.xkishitu_);
  swap(control_read_, other.control_read_);
  swap(data_read_, other.data_read_);
  swap(ks_changed_, other.ks_changed_);
  swap(control_, other.control_);
  swap(data_, other.data_);
  swap(code_tables_, other.code_tables_);
  swap(code_tables_changed_, other.code_tables_changed_);
  swap(old_folder_, other.old_folder_);
  swap(old_files_, other.old_files_);
  swap(checkpoint_waiting_, other.checkpoint_waiting_);
  swap(checkpoint_, other.checkpoint_);
}

bool PatternSession::Changed() const {
  return kishitu_.changed || xkishitu_.changed || ks_changed_ || !code_tables_changed_.empty();
}

Status PatternSession::SoilTable(FileServices& files, SoilTableId id, const TextTable*& table) {
  SoilTableState& state = Soil(id);
  if (!state.read) {
    if (Status st = ReadTextTable(files, folder_ + std::string(NameOf(id)), state.table); !st) {
      return st;
    }
    state.read = true;
  }
  table = &state.table;
  return Status::Ok();
}

void PatternSession::ChangeSoilTable(SoilTableId id, std::string bytes) {
  BeforeChange();
  SoilTableState& state = Soil(id);
  if (state.read) {
    state.table.Update(std::move(bytes));
  } else {
    state.table.Parse(folder_ + std::string(NameOf(id)), true, std::move(bytes));
  }
  state.read = true;
  state.changed = true;
}

Status PatternSession::KsControl(FileServices& files, std::vector<ControlRecord>*& records) {
  BeforeChange();  // the caller may change the records in place
  if (!control_read_) {
    std::string bytes;
    if (Status st =
            ReadIfPresent(files, folder_ + std::string(kKsControlName), kKsControlBounds, bytes);
        !st) {
      return st;
    }
    control_ = ParseControlRecords(bytes);
    control_read_ = true;
  }
  records = &control_;
  return Status::Ok();
}

Status PatternSession::KsData(FileServices& files, std::vector<DataRecord>*& records) {
  BeforeChange();  // the caller may change the records in place
  if (!data_read_) {
    std::string bytes;
    if (Status st = ReadIfPresent(files, folder_ + std::string(kKsDataName), kKsDataBounds, bytes);
        !st) {
      return st;
    }
    data_ = ParseDataRecords(bytes);
    data_read_ = true;
  }
  records = &data_;
  return Status::Ok();
}

Status PatternSession::CodeTable(FileServices& files, std::string_view name,
                                 const CodeTableFile*& table) {
  const std::string key = FoldAsciiCase(name);
  auto it = code_tables_.find(key);
  if (it == code_tables_.end()) {
    CodeTableState state;
    state.name = std::string(name);
    if (Status st = ReadCodeTableFile(files, folder_ + state.name, state.file); !st) return st;
    it = code_tables_.emplace(key, std::move(state)).first;
  }
  table = &it->second.file;
  return Status::Ok();
}

const std::string* PatternSession::ChangedCodeTable(std::string_view name) const {
  const auto it = code_tables_.find(FoldAsciiCase(name));
  return it != code_tables_.end() && it->second.changed ? &it->second.file.bytes : nullptr;
}

void PatternSession::ChangeCodeTable(std::string_view name, std::string bytes) {
  BeforeChange();
  const std::string key = FoldAsciiCase(name);
  CodeTableState& state = code_tables_[key];
  if (state.name.empty()) state.name = std::string(name);
  state.file.missing = false;
  state.file.bytes = std::move(bytes);
  if (!state.changed) code_tables_changed_.push_back(key);
  state.changed = true;
}

Status PatternSession::OldPatternFolder(FileServices& files, std::string& folder) {
  if (!old_folder_) {
    std::string read;
    if (Status st = ReadOldPatternFolderSetting(files, read); !st) return st;
    old_folder_ = std::move(read);
  }
  folder = *old_folder_;
  return Status::Ok();
}

Status PatternSession::OldPatternFile(FileServices& files, const std::string& path,
                                      const std::string*& bytes) {
  auto it = old_files_.find(path);
  if (it == old_files_.end()) {
    std::string read;
    // A file that neither exists nor can be created holds nothing.
    (void)CreateIfMissing(files, path);  // what came of it, ReadIfPresent tells
    if (Status st = ReadIfPresent(files, path, kOldPatternBounds, read); !st) return st;
    it = old_files_.emplace(path, std::move(read)).first;
  }
  bytes = &it->second;
  return Status::Ok();
}

Status BeginPatternSession(PatternData& data, const LockWaiter& waiter) {
  if (data.Session.Active()) return Status::Ok();
  return data.Session.Begin(data, data.PatternFolder, waiter);
}

Status CommitPatternSession(PatternData& data) {
  return data.Session.Commit(data);
}

void DiscardPatternSession(PatternData& data) {
  data.Session.Discard();
}

Status InPatternSession(PatternData& data, const std::function<Status(PatternSession&)>& work) {
  if (data.Session.Active()) return work(data.Session);
  if (Status st = BeginPatternSession(data); !st) return st;
  if (Status st = work(data.Session); !st) {
    DiscardPatternSession(data);
    return st;
  }
  return CommitPatternSession(data);
}

}  // namespace ver4
