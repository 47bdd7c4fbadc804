#pragma once
// The pattern-folder session of a run. The lock of PatternFolder is taken once,
// before the first table of the folder is read, and held to the commit at the
// end of the run; each table that the run changes is read once, when it is
// first needed; every registration of a soil description and every addition of
// a name to a title code table is made on the tables in memory, in the order
// the run makes them; and at the end one commit replaces every changed table
// together (see pattern_folder.h). A run that fails commits nothing.
//
// The registrations and additions work through the session of the run when one
// is active. Without one (a lookup made on its own) each takes a session of its
// own, committed at once.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"
#include "tables/registration_point.h"
#include "tables/text_table.h"

namespace ver4 {

struct Settings;

// A title code table of the pattern-data folder (L1.txt ...) as read.
struct CodeTableFile {
  bool missing = false;  // no file of that name: names are never added
  std::string bytes;
  bool operator==(const CodeTableFile&) const = default;
};

// Reads a title code table: a file that is not there is missing; anything else
// that cannot be read (a folder of that name, a clash of names) is a failure.
Status ReadCodeTableFile(FileServices& files, const std::string& path, CodeTableFile& table);

enum class SoilTableId { kKishitu, kXKishitu };

class PatternSession {
 public:
  // The tables a session holds, as one value: what a checkpoint saves and a
  // roll-back or a restore puts back whole.
  struct Tables {
    struct SoilTableState {
      bool read = false;
      bool changed = false;
      TextTable table;
      // XKISHITU.TXT only: where the next registration goes in table, when
      // the bytes are as a registration writes them.
      std::optional<RegistrationPoint> point;
      bool operator==(const SoilTableState&) const = default;
    };
    struct CodeTableState {
      std::string name;  // as first asked for
      bool changed = false;
      CodeTableFile file;
      bool operator==(const CodeTableState&) const = default;
    };

    SoilTableState kishitu, xkishitu;
    bool control_read = false, data_read = false, ks_changed = false;
    std::vector<ControlRecord> control;
    std::vector<DataRecord> data;
    std::map<std::string, CodeTableState> code_tables;  // by the name with letters folded
    std::vector<std::string> code_tables_changed;       // in the order of their first change
    bool operator==(const Tables&) const = default;
  };

  PatternSession() = default;
  PatternSession(const PatternSession&) = delete;
  PatternSession& operator=(const PatternSession&) = delete;
  // A session moves whole: its lock, its tables and its checkpoint.
  PatternSession(PatternSession&&) noexcept = default;
  PatternSession& operator=(PatternSession&&) noexcept = default;

  bool Active() const { return lock_ != nullptr; }

  // Takes the lock of folder (telling waiter of a wait) and recovers what a
  // killed commit left. Nothing is read yet.
  Status Begin(FileServices& files, const std::string& folder, const LockWaiter& waiter);
  // Replaces every changed table in one commit (see CommitPatternFiles) and
  // ends the session, also after a failure.
  CommitStatus Commit(FileServices& files);
  // Ends the session, changing nothing.
  void Discard();

  // A session over a group of runs (a batch) commits once for the group:
  //
  // CommitAndKeep replaces every changed table in one commit and releases the
  // lock, keeping the tables in memory as committed; after a failure nothing
  // is kept. Resume takes the lock again and reads each table it keeps once
  // more, keeping the parsed table where the bytes are those it holds (another
  // process may have changed them meanwhile). Neither is needed for a session
  // of one run.
  CommitStatus CommitAndKeep(FileServices& files);
  Status Resume(FileServices& files, const LockWaiter& waiter);
  // Whether tables are kept between a CommitAndKeep and a Resume.
  bool Kept() const { return !folder_.empty() && !Active(); }
  // A point to come back to: Rollback undoes every change made since (the
  // registrations of one run of the group that failed). The tables are copied
  // at the first change after Checkpoint, so that a run that changes nothing
  // costs nothing.
  void Checkpoint();
  void Rollback();

  // Ends the checkpoint and hands over what it saved (nothing when nothing
  // changed since), for a run whose later steps go on while the next run
  // registers: should it fail, Restore takes the session back to that state.
  std::optional<Tables> TakeCheckpoint();
  void Restore(Tables saved);

  // The tables as the session holds them now.
  const Tables& Held() const { return tables_; }
  // Whether a table has changed since the last commit.
  bool Changed() const;

  // KISHITU.TXT or XKISHITU.TXT of the folder, parsed (a missing file is an
  // empty table), and its replacement.
  Status SoilTable(FileServices& files, SoilTableId id, const TextTable*& table);
  void ChangeSoilTable(SoilTableId id, std::string bytes);
  // The same as changes in place (the table read first with SoilTable), each
  // costing what follows the change rather than the whole table: line appended
  // to a soil table (see WithLineAppended), and a description registered in
  // XKISHITU.TXT (see ComposeRegistration) with its code and record given back.
  void AppendSoilLine(SoilTableId id, std::string_view line);
  void RegisterInXKishitu(std::string_view description, int16_t new_pattern, std::string& code,
                          std::string& record);

  // The records of KSPCNTL.DAT and KSPAT.DAT (a missing file has none), which
  // the caller changes in place and then marks changed (for a checkpoint, each
  // counts as a change).
  Status KsControl(FileServices& files, std::vector<ControlRecord>*& records);
  Status KsData(FileServices& files, std::vector<DataRecord>*& records);
  void KsChanged() { tables_.ks_changed = true; }

  // A title code table of the folder by its name (in any letter case), and its
  // replacement.
  Status CodeTable(FileServices& files, std::string_view name, const CodeTableFile*& table);
  void ChangeCodeTable(std::string_view name, std::string bytes);
  // The bytes of a title code table that the session has changed and not yet
  // committed (names added by an earlier run of the group), or null: the disk
  // holds the table as the session knows it.
  const std::string* ChangedCodeTable(std::string_view name) const;

  // OldPatternFolder as its setting names it, and the bytes of one of its
  // pattern files (created empty first where missing, as the old open did):
  // each read at its first use in the session, since no run changes them.
  // Either fails when its file is there but cannot be read.
  Status OldPatternFolder(FileServices& files, std::string& folder);
  Status OldPatternFile(FileServices& files, const std::string& path, const std::string*& bytes);

 private:
  // Every table changed since the last commit, with its new bytes; take moves
  // the bytes out of the session.
  std::vector<TableChange> PendingChanges(bool take);

  Tables::SoilTableState& Soil(SoilTableId id) {
    return id == SoilTableId::kKishitu ? tables_.kishitu : tables_.xkishitu;
  }

  // Called before every change: copies the tables when a checkpoint waits.
  void BeforeChange();

  std::string folder_;
  std::unique_ptr<FolderLock> lock_;
  Tables tables_;
  // What the old pattern-data folder holds: read once, never changed, so no
  // checkpoint copies it.
  std::optional<std::string> old_folder_;
  std::map<std::string, std::string> old_files_;
  // A checkpoint waiting for the first change, and the tables it saved then.
  bool checkpoint_waiting_ = false;
  std::optional<Tables> checkpoint_;
};

// Begins session over the PatternFolder of settings, unless it is active
// already: before the first table of the folder is read (the title sheets).
// A waiter is told while another process holds the lock, and may end the
// wait (Begin then fails). Commit once everything converted, Discard after a
// failure.
Status BeginPatternSession(FileServices& files, const Settings& settings, PatternSession& session,
                           const LockWaiter& waiter = {});

// Runs work in session when it is active or, when it is not (or none is
// given), in a session of its own over the PatternFolder of settings that is
// committed when work succeeds.
Status InPatternSession(FileServices& files, const Settings& settings, PatternSession* session,
                        const std::function<Status(PatternSession&)>& work);

}  // namespace ver4
