/*
 * Holds the tables of one folder in memory from the taking of its lock to a joint commit. Reading
 * methods fill tables_ at first use and hand out pointers into it; changing methods alter that
 * copy and set flags, from which PendingChanges builds the list for CommitPatternFiles. Commit
 * ends the session, while CommitAndKeep gives up only the lock, and Resume must then take it again
 * and compare what was kept with the disk. Checkpoint and Rollback rely on BeforeChange running
 * ahead of a change. InPatternSession wraps begin, work and commit or discard for a caller without
 * an active session.
 */
#include "tables/pattern_session.h"

#include <utility>

#include "platform/bounded_read.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "settings/settings.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"
#include "tables/soil_pattern.h"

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
  // A length still below zero after a successful measure means no file: the good status is
  // returned with bytes empty. A file of length 0 goes on to be read.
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
  // Only a path that resolves without a problem counts as missing. Any other outcome falls through
  // to ReadWholeFile, whose status becomes the result.
  if (where.problem == PathProblem::kNone && where.kind == EntryKind::kMissing) {
    table.missing = true;
    return Status::Ok();
  }
  return ReadWholeFile(files, path, table.bytes);
}

Status PatternSession::Begin(FileServices& files, const std::string& folder,
                             const LockWaiter& waiter) {
  // Whatever this session held, its lock included, goes before the new lock is asked for. folder_
  // and lock_ are set only on success, so a failed Begin leaves the session neither active nor
  // kept.
  Discard();
  auto lock = std::make_unique<FolderLock>();
  if (Status st = LockPatternFolder(files, folder, *lock, waiter); !st) return st;
  folder_ = folder;
  lock_ = std::move(lock);
  return Status::Ok();
}

// Assigning a fresh session also empties folder_, so Kept() turns false and a later Resume fails.
void PatternSession::Discard() {
  *this = PatternSession();
}

std::vector<TableChange> PatternSession::PendingChanges(bool take) {
  std::vector<TableChange> changes;
  // One flag covers both files, and both are written from whatever the two vectors hold. A caller
  // must therefore have read both through KsControl and KsData before it calls KsChanged.
  if (tables_.ks_changed) {
    changes.push_back({std::string(kKsControlName), EncodeControlRecords(tables_.control)});
    changes.push_back({std::string(kKsDataName), EncodeDataRecords(tables_.data)});
  }
  // The bytes are moved out where the session ends with the commit, copied
  // where it keeps its tables.
  const auto bytes = [take](std::string& held) -> std::string {
    if (take) return std::move(held);
    return held;
  };
  for (SoilTableId id : {SoilTableId::kXKishitu, SoilTableId::kKishitu}) {
    Tables::SoilTableState& state = Soil(id);
    if (state.changed) changes.push_back({std::string(NameOf(id)), bytes(state.table.bytes)});
  }
  for (const std::string& key : tables_.code_tables_changed) {
    // at() relies on each listed key having an entry: ChangeCodeTable adds the two together, and
    // CommitAndKeep empties the list before Resume may erase entries.
    Tables::CodeTableState& state = tables_.code_tables.at(key);
    changes.push_back({state.name, bytes(state.file.bytes)});
  }
  return changes;
}

CommitStatus PatternSession::Commit(FileServices& files) {
  if (!Active()) return {};
  // The bytes are moved out of tables_, which is unusable from here on, so the session is
  // discarded whether or not the commit succeeded. The lock is held until then.
  CommitStatus st = CommitPatternFiles(files, folder_, PendingChanges(/*take=*/true));
  Discard();
  return st;
}

CommitStatus PatternSession::CommitAndKeep(FileServices& files) {
  if (!Active()) return {};
  CommitStatus st = CommitPatternFiles(files, folder_, PendingChanges(/*take=*/false));
  if (!st) {
    Discard();
    return st;
  }
  tables_.kishitu.changed = tables_.xkishitu.changed = tables_.ks_changed = false;
  // The flags and the list must be cleared together. ChangeCodeTable lists a key only when its
  // flag is off, so a flag left on would keep the next change out of the next commit.
  for (auto& [key, state] : tables_.code_tables) state.changed = false;
  tables_.code_tables_changed.clear();
  checkpoint_waiting_ = false;
  // A checkpoint from before the commit would bring back old bytes that the disk no longer holds.
  checkpoint_.reset();
  // With folder_ left set and no lock, Kept() is now true and Resume can be called.
  lock_.reset();
  return st;
}

Status PatternSession::Resume(FileServices& files, const LockWaiter& waiter) {
  if (!Kept()) return Status::Fail(Cp932Text(texts::kCannotLock) + folder_);
  auto lock = std::make_unique<FolderLock>();
  // Without the lock the kept tables cannot be compared with the folder, so they are dropped; the
  // caller has to start again with Begin.
  if (Status st = LockPatternFolder(files, folder_, *lock, waiter); !st) {
    Discard();
    return st;
  }
  lock_ = std::move(lock);
  // Each kept table as the folder holds it now: unchanged bytes keep their
  // parse; anything that cannot be read is read again when next needed.
  for (SoilTableId id : {SoilTableId::kKishitu, SoilTableId::kXKishitu}) {
    Tables::SoilTableState& state = Soil(id);
    if (!state.read) continue;
    bool unchanged = false;
    if (!ReadTextTable(files, folder_ + std::string(NameOf(id)), state.table, &unchanged)) {
      state = {};
    } else if (!unchanged) {
      // The table now holds bytes from another process, and the saved point was worked out for the
      // earlier ones.
      state.point.reset();
    }
  }
  // The records are encoded again to compare them with the file, a missing file counting as empty
  // bytes. A read failure gives false, so that the next KsControl or KsData reads again and
  // reports it.
  auto same_bytes = [&](std::string_view name, const ReadBounds& bounds, const std::string& held) {
    std::string bytes;
    return ReadIfPresent(files, folder_ + std::string(name), bounds, bytes) && bytes == held;
  };
  if (tables_.control_read &&
      !same_bytes(kKsControlName, kKsControlBounds, EncodeControlRecords(tables_.control))) {
    tables_.control_read = false;
    tables_.control.clear();
  }
  if (tables_.data_read &&
      !same_bytes(kKsDataName, kKsDataBounds, EncodeDataRecords(tables_.data))) {
    tables_.data_read = false;
    tables_.data.clear();
  }
  for (auto it = tables_.code_tables.begin(); it != tables_.code_tables.end();) {
    CodeTableFile now;
    const Status read = ReadCodeTableFile(files, folder_ + it->second.name, now);
    // missing is compared apart from the bytes because a missing file and an empty one both have
    // none. An erased entry is read again by CodeTable.
    if (read && now.missing == it->second.file.missing && now.bytes == it->second.file.bytes) {
      ++it;
    } else {
      it = tables_.code_tables.erase(it);
    }
  }
  return Status::Ok();
}

void PatternSession::Checkpoint() {
  // Nothing is copied yet: BeforeChange makes the copy. A copy saved by an earlier Checkpoint is
  // dropped, so only the latest point can be returned to.
  checkpoint_waiting_ = true;
  checkpoint_.reset();
}

void PatternSession::BeforeChange() {
  if (!checkpoint_waiting_) return;
  // Cleared so that only the first change copies; a second copy would already contain the first
  // change.
  checkpoint_waiting_ = false;
  checkpoint_ = tables_;
}

void PatternSession::Rollback() {
  // The changed flags come back with the bytes. If run A registers, Checkpoint follows and run B
  // then registers and fails, A's record is still there and still marked for the commit.
  if (std::optional<Tables> saved = TakeCheckpoint()) Restore(std::move(*saved));
}

std::optional<PatternSession::Tables> PatternSession::TakeCheckpoint() {
  checkpoint_waiting_ = false;
  // The exchange leaves checkpoint_ empty; a plain move would leave it holding a moved-from value
  // that a later Rollback would restore.
  return std::exchange(checkpoint_, std::nullopt);
}

void PatternSession::Restore(Tables saved) {
  // The map entries are replaced, so pointers handed out earlier by CodeTable or ChangedCodeTable
  // must not be used afterwards.
  tables_ = std::move(saved);
}

bool PatternSession::Changed() const {
  return tables_.kishitu.changed || tables_.xkishitu.changed || tables_.ks_changed ||
         !tables_.code_tables_changed.empty();
}

Status PatternSession::SoilTable(FileServices& files, SoilTableId id, const TextTable*& table) {
  Tables::SoilTableState& state = Soil(id);
  if (!state.read) {
    // On failure read stays false, so the next call tries the file again.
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
  Tables::SoilTableState& state = Soil(id);
  if (state.read) {
    state.table.Update(std::move(bytes));
  } else {
    state.table.Parse(folder_ + std::string(NameOf(id)), true, std::move(bytes));
  }
  state.read = true;
  state.changed = true;
  // The new bytes need not have the form a registration writes, so the next registration has to
  // rewrite and find its place again.
  state.point.reset();
}

void PatternSession::AppendSoilLine(SoilTableId id, std::string_view line) {
  BeforeChange();
  Tables::SoilTableState& state = Soil(id);
  const AppendPlace place = PlaceOfAppendedLine(state.table.bytes);
  std::string added;
  added.reserve(line.size() + 4);
  if (place.line_end_first) added.append("\r\n");
  added.append(line).append("\r\n");
  // Everything after the first keep bytes gives way to the added text: with 100 bytes and a keep
  // of 98, the last 2 are replaced. A 10-byte line that needs a line end first adds 14 bytes.
  state.table.Splice(place.keep, state.table.bytes.size() - place.keep, added);
  state.read = true;
  state.changed = true;
  // The bytes before the appended line are as they were, but a registration
  // reads the whole file: where it goes is found again.
  state.point.reset();
}

void PatternSession::RegisterInXKishitu(std::string_view description, int16_t new_pattern,
                                        std::string& code, std::string& record) {
  BeforeChange();
  Tables::SoilTableState& state = tables_.xkishitu;
  if (!state.point) {
    // The first registration into the table as read: the file written as a
    // registration writes it, once; from then on each record is inserted.
    std::string rewritten;
    const RegistrationPoint point = RewriteForRegistration(state.table.bytes, rewritten);
    // Update is skipped when the rewriting changed nothing.
    if (rewritten != state.table.bytes) state.table.Update(std::move(rewritten));
    state.point = point;
  }
  // Taken before RegisterAt is handed the point, so that the record goes in at the split as it
  // stood before the call.
  const std::size_t at = state.point->split;
  const bool holds = RegisterAt(*state.point, description, new_pattern, code, record);
  std::string line;
  line.reserve(record.size() + 2);
  line.append(record).append("\r\n");
  state.table.Splice(at, 0, line);
  state.read = true;
  state.changed = true;
  // When RegisterAt reports that the point no longer holds, the next registration goes through
  // RewriteForRegistration again.
  if (!holds) state.point.reset();
}

Status PatternSession::KsControl(FileServices& files, std::vector<ControlRecord>*& records) {
  // Ask for the records again after each Checkpoint: a change through an older pointer makes no
  // copy to roll back to. The copy precedes the read, so a roll-back may also drop records read
  // here, and the next call reads them again.
  BeforeChange();  // the caller may change the records in place
  if (!tables_.control_read) {
    std::string bytes;
    if (Status st =
            ReadIfPresent(files, folder_ + std::string(kKsControlName), kKsControlBounds, bytes);
        !st) {
      return st;
    }
    tables_.control = ParseControlRecords(bytes);
    tables_.control_read = true;
  }
  records = &tables_.control;
  return Status::Ok();
}

Status PatternSession::KsData(FileServices& files, std::vector<DataRecord>*& records) {
  BeforeChange();  // the caller may change the records in place
  if (!tables_.data_read) {
    std::string bytes;
    if (Status st = ReadIfPresent(files, folder_ + std::string(kKsDataName), kKsDataBounds, bytes);
        !st) {
      return st;
    }
    tables_.data = ParseDataRecords(bytes);
    tables_.data_read = true;
  }
  records = &tables_.data;
  return Status::Ok();
}

Status PatternSession::CodeTable(FileServices& files, std::string_view name,
                                 const CodeTableFile*& table) {
  // Names differing only in the case of ASCII letters share one entry, and the file is read under
  // the name first asked for. A missing table is kept too, so the disk is not asked twice; a
  // failed read leaves no entry.
  const std::string key = FoldAsciiCase(name);
  auto it = tables_.code_tables.find(key);
  if (it == tables_.code_tables.end()) {
    Tables::CodeTableState state;
    state.name = std::string(name);
    if (Status st = ReadCodeTableFile(files, folder_ + state.name, state.file); !st) return st;
    it = tables_.code_tables.emplace(key, std::move(state)).first;
  }
  table = &it->second.file;
  return Status::Ok();
}

const std::string* PatternSession::ChangedCodeTable(std::string_view name) const {
  const auto it = tables_.code_tables.find(FoldAsciiCase(name));
  return it != tables_.code_tables.end() && it->second.changed ? &it->second.file.bytes : nullptr;
}

void PatternSession::ChangeCodeTable(std::string_view name, std::string bytes) {
  BeforeChange();
  const std::string key = FoldAsciiCase(name);
  // A table not read before gets a new entry here, which takes the name given; an existing entry
  // keeps its own.
  Tables::CodeTableState& state = tables_.code_tables[key];
  if (state.name.empty()) state.name = std::string(name);
  state.file.missing = false;
  state.file.bytes = std::move(bytes);
  // Two changes to one table list its key once, so the commit gets one entry with the latest
  // bytes.
  if (!state.changed) tables_.code_tables_changed.push_back(key);
  state.changed = true;
}

Status PatternSession::OldPatternFolder(FileServices& files, std::string& folder) {
  // The optional tells a setting not yet read from one that was read and is empty.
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

Status BeginPatternSession(FileServices& files, const Settings& settings, PatternSession& session,
                           const LockWaiter& waiter) {
  // A kept session is not active, so Begin would drop its tables; Resume is the call that keeps
  // them.
  if (session.Active()) return Status::Ok();
  return session.Begin(files, settings.PatternFolder, waiter);
}

Status InPatternSession(FileServices& files, const Settings& settings, PatternSession* session,
                        const std::function<Status(PatternSession&)>& work) {
  // Nothing is committed here for an active session: that is left to whoever began it, and a
  // failure of work leaves its changes in place.
  if (session != nullptr && session->Active()) return work(*session);
  PatternSession own;
  if (Status st = BeginPatternSession(files, settings, own); !st) return st;
  if (Status st = work(own); !st) {
    own.Discard();
    return st;
  }
  // Its caller hears of tables that may not survive a power loss as a failure.
  CommitStatus committed = own.Commit(files);
  // The tables have been replaced by then, so a failure returned here does not mean that the
  // folder is unchanged.
  if (committed && !committed.durable) return Status::Fail(std::move(committed.text));
  return committed;
}

}  // namespace ver4
