#include "run/preflight.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "context.h"
#include "convert/data/code_table.h"
#include "convert/data/depth_tables.h"
#include "convert/data/families.h"
#include "convert/data/layers.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/forwarding_host_fs.h"
#include "platform/host_path.h"
#include "platform/texts.h"
#include "records/format.h"
#include "records/record_file.h"
#include "run/predicted_alterations.h"
#include "run/staged_destination.h"
#include "settings/settings.h"
#include "tables/composite_pattern.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"
#include "tables/text_table.h"

namespace ver4 {
namespace {

const std::string& Text(std::u8string_view text) {
  return Cp932Text(text);
}

// The host file system seen by the checks: every read goes through, every
// change is refused as on a read-only medium.
class ReadOnlyHostFs final : public ForwardingHostFs {
 public:
  using ForwardingHostFs::ForwardingHostFs;

  [[nodiscard]] int Open(const std::string& path, int flags, int mode) override {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0) return -EROFS;
    return inner_.Open(path, flags, mode);
  }
  [[nodiscard]] int64_t Write(int, const void*, std::size_t) override { return -EROFS; }
  [[nodiscard]] int Sync(int) override { return -EROFS; }
  [[nodiscard]] int Rename(const std::string&, const std::string&) override { return -EROFS; }
  [[nodiscard]] int Remove(const std::string&) override { return -EROFS; }
  [[nodiscard]] int MakeFolder(const std::string&) override { return -EROFS; }
  [[nodiscard]] int RemoveFolder(const std::string&) override { return -EROFS; }
  [[nodiscard]] int Link(const std::string&, const std::string&) override { return -EROFS; }
  [[nodiscard]] int SyncFolder(const std::string&) override { return -EROFS; }
  [[nodiscard]] int Lock(int) override { return -EROFS; }
  [[nodiscard]] int CopyMode(const std::string&, int) override { return -EROFS; }
  [[nodiscard]] int ChangeOwner(int, int64_t, int64_t) override { return -EROFS; }
  [[nodiscard]] int ChangeMode(int, uint32_t) override { return -EROFS; }
};

// A host path (UTF-8) shown in a message.
std::string ShownHost(const std::string& host) {
  return Utf8ToCp932ForDisplay(host);
}

// " （what）".
std::string Note(const std::string& what) {
  return Text(texts::kNoteBefore) + what + Text(texts::kNoteAfter);
}

// The canonical form of a host path whose last names may not exist yet: the
// deepest existing folder on its way resolved, the rest as written. found is
// that folder's canonical path.
bool CanonicalOf(HostFs& fs, std::string host, std::string& out, std::string* found = nullptr) {
  std::string rest;
  for (;;) {
    std::string real;
    if (fs.CanonicalPath(host, real) == 0) {
      if (found != nullptr) *found = real;
      out = rest.empty() ? real : JoinHostPath(real, rest);
      return true;
    }
    if (host.empty() || host == "/" || host == ".") return false;
    rest = rest.empty() ? HostBaseName(host) : HostBaseName(host) + "/" + rest;
    host = HostParent(host);
  }
}

// The drive-letter folder that holds a normalized folder path (one that ends
// with "\"), walking characters: C:\NEW\B-1\ gives C:\NEW.
std::string ParentShown(const std::string& folder) {
  const std::string path = folder.substr(0, folder.size() - 1);
  std::size_t last = kNoPos;
  for (std::size_t p = FindChar(path, '\\'); p != kNoPos; p = FindChar(path, '\\', p + 1)) {
    last = p;
  }
  return last == kNoPos ? path : path.substr(0, last);
}

// True when a is b or lies inside it.
bool Within(const std::string& a, const std::string& b) {
  if (a == b || b == "/") return true;
  return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/';
}

// Everything the checks share.
struct Checks {
  Checks(ProcessState& run, const std::string& s, const std::string& d)
      : process(run),
        fs(*run.Files.Fs),
        scratch(run.Files.Over(fs)),
        pattern_folder(run.Patterns.PatternFolder),
        source(s),
        destination(d) {}

  ProcessState& process;
  ReadOnlyHostFs fs;
  // The checks read through file services and a record file of their own, so
  // that the run's record file and FieldBuffer keep exactly what the run left
  // there.
  FileServices scratch;
  RecordFiles records;
  std::string pattern_folder;       // PatternFolder of the settings
  std::string source, destination;  // normalized, ending with "\"
  bool destination_exists = false;
  std::string old_folder;                // OldPatternFolder as the converters will read it
  std::set<std::string> checked_tables;  // code tables already found to load
  std::set<std::string> changed_tables;  // file names in PatternFolder
  std::vector<std::string> unconverted;  // old files left as they are, no old folder
  bool layers_name_soils = false;        // some layer record holds a soil code
  bool inclusions_named = false;         // some inclusion record holds a code
  bool old_folder_checked = false;
};

// The file of that name that the converters will find: the source's plain
// file, else the destination's; nullopt when neither holds one.
std::optional<std::string> DataFile(Checks& c, std::string_view name) {
  const std::string in_source = c.source + std::string(name);
  if (FileExists(c.scratch, in_source)) return in_source;
  if (c.destination_exists) {
    const std::string in_destination = c.destination + std::string(name);
    if (FileExists(c.scratch, in_destination)) return in_destination;
  }
  return std::nullopt;
}

// The length of the data file of that name, 0 when there is none.
int64_t DataLength(Checks& c, std::string_view name, std::string* path = nullptr) {
  std::optional<std::string> found = DataFile(c, name);
  if (!found) return 0;
  if (path != nullptr) *path = *found;
  const int64_t length = FileLength(c.scratch, *found);
  return length < 0 ? 0 : length;
}

// The name of a data file as it stands in its folder.
std::string NameInFolder(Checks& c, const std::string& path, std::string_view fallback) {
  const ResolvedPath r = ResolvePath(c.scratch, path);
  if (r.problem == PathProblem::kNone) {
    if (auto name = Utf8ToCp932(HostBaseName(r.host))) return *name;
  }
  return std::string(fallback);
}

// True when some record of the data file, read as the converter reads it with
// field_count fields, satisfies wanted (any record when wanted is empty).
bool AnyRecord(Checks& c, const std::string& path, int field_count,
               const std::function<bool(const FieldBufferType&)>& wanted = nullptr) {
  if (FileLength(c.scratch, path) <= 0) return false;
  if (OpenRecordFile(c.scratch, c.records, path) != 0) return false;
  RecordFileCloser closer(c.records);
  for (;;) {
    ReadRecord(c.records, field_count, 0);
    if (c.records.RecordPositions[0] == kEndMark) return false;
    if (!wanted || wanted(c.records.FieldBuffer)) return true;
  }
}

// A code table the data will need: it must exist and read, as the converter
// reads it (rows of row_fields fields).
Status NeedTable(Checks& c, const std::string& path, int row_fields) {
  if (c.checked_tables.contains(path)) return Status::Ok();
  std::vector<std::vector<std::string>> rows;
  Status loaded = ReadCodeTable(c.scratch, path, row_fields, rows);
  if (loaded) c.checked_tables.insert(path);
  return loaded;
}

// A folder of a settings file: its drive mapped and ready, the folder there.
Status CheckSettingFolder(Checks& c, const std::string& folder, std::u8string_view role,
                          SettingsFile file, ResolvedPath& r) {
  r = ResolvePath(c.scratch, folder);
  const std::string settings_file =
      ShownHost(JoinHostPath(c.process.Files.SystemDir, SettingsFileName(file)));
  const std::string drive_map =
      ShownHost(JoinHostPath(c.process.Files.SystemDir, kDriveMapFileName));
  if (r.problem == PathProblem::kNoSuchDrive) {
    return Status::Fail(Text(role) + Text(texts::kRoleDriveUnmapped) + folder + Note(drive_map));
  }
  if (r.problem == PathProblem::kNotReady) {
    return Status::Fail(Text(role) + Text(texts::kDriveTargetMissing) + folder + Note(drive_map));
  }
  if (r.problem != PathProblem::kNone || r.kind != EntryKind::kFolder) {
    return Status::Fail(Text(role) + Text(texts::kSettingFolderMissing) + folder +
                        Note(settings_file));
  }
  return Status::Ok();
}

Status CheckPatternFolder(Checks& c) {
  ResolvedPath r;
  Status s = CheckSettingFolder(c, c.process.Patterns.PatternFolder, texts::kPatternFolderRole,
                                SettingsFile::kPatternFolder, r);
  if (!s) return s;
  const std::string settings_file = ShownHost(
      JoinHostPath(c.process.Files.SystemDir, SettingsFileName(SettingsFile::kPatternFolder)));
  if (!c.fs.IsWritable(r.host)) {
    return Status::Fail(Text(texts::kPatternFolderRole) + Text(texts::kFolderNotWritable) +
                        c.process.Patterns.PatternFolder + Note(settings_file));
  }
  // The lock file stays beside the tables. One that is a link or no plain
  // file is never used; a plain one needs only to be readable (a lock needs
  // no write access).
  const std::string lock_host = JoinHostPath(r.host, kLockFileName);
  HostStat lock;
  if (const int seen = c.fs.Stat(lock_host, false, lock); seen == 0) {
    if (lock.kind != EntryKind::kFile || lock.links > 1) {
      return Status::Fail(Text(texts::kLockFileNotPlain) + c.process.Patterns.PatternFolder +
                          std::string(kLockFileName));
    }
    const int fd = c.fs.Open(lock_host, O_RDONLY | O_NOFOLLOW, 0);
    if (fd < 0) {
      return Status::Fail(Text(texts::kCannotLock) + c.process.Patterns.PatternFolder +
                          FailureReason(fd));
    }
    // A commit marker that the next holder of the lock would refuse to apply
    // stops the run now, before anything is written. While another process
    // holds the lock, a marker there is its commit in progress: the recovery
    // under the run's own lock judges what is left of it.
    const int locked = c.fs.TryLock(fd);
    Status marker = Status::Ok();
    if (locked != -EWOULDBLOCK && locked != -EAGAIN) {
      marker = CheckPatternFolderRecovery(c.scratch, c.process.Patterns.PatternFolder);
    }
    (void)c.fs.Close(fd);  // only locked, never written through
    return marker;
  } else if (seen != -ENOENT) {
    return Status::Fail(Text(texts::kCannotLock) + c.process.Patterns.PatternFolder +
                        FailureReason(seen));
  }
  return CheckPatternFolderRecovery(c.scratch, c.process.Patterns.PatternFolder);
}

// The old pattern-data folder, checked once when a table of it is needed.
Status CheckOldPatternFolder(Checks& c) {
  if (c.old_folder_checked) return Status::Ok();
  ResolvedPath r;
  Status s = CheckSettingFolder(c, c.old_folder, texts::kOldPatternFolderRole,
                                SettingsFile::kOldPatternFolder, r);
  if (s) c.old_folder_checked = true;
  return s;
}

// The folders of the run, apart from each other. pattern_folder_only: only
// the pattern-data folder apart from the source and the destination.
Status CheckFoldersApart(Checks& c, bool pattern_folder_only = false) {
  struct Place {
    std::u8string_view role;
    std::string shown;
    std::string canonical;
  };
  std::vector<Place> places;
  auto add = [&](std::u8string_view role, const std::string& folder, bool may_be_missing) {
    const ResolvedPath r = ResolvePath(c.scratch, folder);
    if (r.problem != PathProblem::kNone) return;
    if (!may_be_missing && r.kind != EntryKind::kFolder) return;
    std::string canonical;
    if (CanonicalOf(c.fs, r.host, canonical)) places.push_back({role, folder, canonical});
  };
  add(texts::kSourceRole, c.source, false);
  add(texts::kDestinationRole, c.destination, true);
  add(texts::kPatternFolderRole, c.pattern_folder, false);
  if (!c.old_folder.empty()) add(texts::kOldPatternFolderRole, c.old_folder, false);
  if (!c.process.Files.SystemDir.empty()) {
    std::string canonical;
    if (CanonicalOf(c.fs, c.process.Files.SystemDir, canonical)) {
      places.push_back({texts::kSystemDirRole, ShownHost(c.process.Files.SystemDir), canonical});
    }
  }
  // The names a staging folder beside the destination may take are the
  // destination's too: a folder of the run there would be taken for an
  // earlier run's staging folder. The names are not followed: the run never
  // follows a link there either.
  const std::size_t staging_from = places.size();
  const ResolvedPath d = ResolvePath(c.scratch, c.destination);
  if (d.problem == PathProblem::kNone &&
      !(CharCount(c.destination) == 3 && c.destination.ends_with(":\\"))) {
    std::string parent;
    const std::string shown_parent = ParentShown(c.destination);
    if (CanonicalOf(c.fs, HostParent(d.host), parent)) {
      for (int k = 1; k <= kStagingNames; ++k) {
        const std::string name = BesideStagingName(HostBaseName(d.host), k);
        places.push_back({texts::kStagingRole, shown_parent + "\\" + ShownHost(name),
                          JoinHostPath(parent, name)});
      }
    }
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    for (std::size_t j = i + 1; j < places.size(); ++j) {
      const Place& a = places[i];
      const Place& b = places[j];
      // The destination and its staging names lie apart by their making.
      if (j >= staging_from && (i >= staging_from || a.role == texts::kDestinationRole)) continue;
      const auto is = [](const Place& p, std::u8string_view role) { return p.role == role; };
      if (pattern_folder_only && !(is(b, texts::kPatternFolderRole) &&
                                   (is(a, texts::kSourceRole) || is(a, texts::kDestinationRole)))) {
        continue;
      }
      if (Within(a.canonical, b.canonical) || Within(b.canonical, a.canonical)) {
        return Status::Fail(Text(texts::kFoldersOverlap) + Text(a.role) + " " + a.shown +
                            Text(texts::kNameClashAnd) + Text(b.role) + " " + b.shown);
      }
    }
  }
  return Status::Ok();
}

// The plain files of the source folder are copied as they are, never through
// a symbolic link: a link (to a file anywhere, another user's too) is refused
// with its name before anything reads it.
Status CheckSourceLinks(Checks& c) {
  const ResolvedPath source = ResolvePath(c.scratch, c.source);
  if (source.problem != PathProblem::kNone) return source.status;
  std::vector<FolderEntry> files;
  if (Status listed = ListPlainFiles(c.scratch, c.source, files); !listed) return listed;
  for (const FolderEntry& file : files) {
    HostStat st;
    const int err = c.fs.Stat(JoinHostPath(source.host, file.host_name), false, st);
    if (err == 0 && !st.link) continue;
    if (err == 0) return Status::Fail(Text(texts::kSourceLink) + c.source + file.name);
    return Status::Fail(Text(texts::kCannotRead) + c.source + file.name + FailureReason(err));
  }
  return Status::Ok();
}

// Step 1: the layer records. Predicts, as the registrations will find them,
// which descriptions KISHITU.TXT lacks: one that XKISHITU.TXT holds changes
// KISHITU.TXT; a new one changes both tables and the KS pattern files, whose
// insertion must find them sound.
Status CheckLayers(Checks& c) {
  const FamilyDescription& layers = FamilyNamed("N1A");
  const std::string n1a = c.source + layers.old_files[0];
  bool open = false;
  if (Status opened = OpenRecordFile(c.scratch, c.records, n1a, open); !opened || !open)
    return opened;
  RecordFileCloser closer(c.records);
  const std::string& folder = c.process.Patterns.PatternFolder;
  // The tables as the process state last read them: read again, parsed only
  // where their bytes changed (a batch checks folder after folder against
  // the same tables).
  TextTable& kishitu = c.process.Patterns.TableFiles.kishitu;
  TextTable& xkishitu = c.process.Patterns.TableFiles.xkishitu;
  bool kishitu_read = false, xkishitu_read = false;
  bool adds = false, registers = false;
  std::set<std::string> added;
  for (;;) {
    ReadRecord(c.records, layers.fields[0], 0);
    if (c.records.RecordPositions[0] == kEndMark) break;
    const FieldBufferType& f = c.records.FieldBuffer;
    for (int i = 3; i <= 8; ++i) {
      if (ValueOfText(f[i]) != 0) c.layers_name_soils = true;
    }
    const std::string s = Trim(DescribeLayerSoil(c.process.Patterns, f).description);
    if (s.empty() || added.contains(s)) continue;
    if (!kishitu_read) {
      Status read = ReadTextTable(c.scratch, folder + std::string(kKishituName), kishitu);
      if (!read) return read;
      kishitu_read = true;
    }
    if (kishitu.FindName(s) != nullptr) continue;
    if (!xkishitu_read) {
      Status read = ReadTextTable(c.scratch, folder + std::string(kXKishituName), xkishitu);
      if (!read) return read;
      xkishitu_read = true;
    }
    (xkishitu.FindName(s) != nullptr ? adds : registers) = true;
    added.insert(s);
  }
  if (adds || registers) c.changed_tables.insert(std::string(kKishituName));
  if (!registers) return Status::Ok();
  for (std::string_view name : {kXKishituName, kKsControlName, kKsDataName}) {
    c.changed_tables.insert(std::string(name));
  }

  // The KS files as the insertion reads them; each insertion after the first
  // moves only what the first found sound, so the first one decides.
  std::string control_bytes, data_bytes;
  const std::string control_path = folder + std::string(kKsControlName);
  const std::string data_path = folder + std::string(kKsDataName);
  // A sparse file, or one longer than its control records can address, is
  // refused here: it would be rewritten whole, its holes as records.
  if (FileExists(c.scratch, control_path)) {
    Status read = ReadWholeFileWithin(c.scratch, control_path,
                                      PatternFileBounds(kControlRecordSize), control_bytes);
    if (!read) return read;
  }
  if (FileExists(c.scratch, data_path)) {
    Status read =
        ReadWholeFileWithin(c.scratch, data_path, PatternFileBounds(kDataRecordSize), data_bytes);
    if (!read) return read;
  }
  const std::vector<ControlRecord> control = ParseControlRecords(control_bytes);
  const std::size_t data_records = ParseDataRecords(data_bytes).size();
  const int16_t n = NewPatternNumber(PatternNumbers(control));
  if (!PlaceOfPattern(control, data_records, n, 0)) {
    return Status::Fail(Text(texts::kDamagedPatternFile) + control_path);
  }

  // The old patterns the composite patterns are drawn from: a missing file
  // holds none, one that is there must read.
  std::string old_folder;
  if (Status read = ReadOldPatternFolderSetting(c.scratch, old_folder); !read) return read;
  if (old_folder.empty()) return Status::Ok();
  for (const TableUse& use : layers.tables) {
    if (use.need != TableNeed::kRegistration || use.folder != TableFolder::kOldPattern) continue;
    const std::string path = old_folder + use.name;
    if (!FileExists(c.scratch, path)) continue;
    std::string bytes;
    Status read =
        ReadWholeFileWithin(c.scratch, path, PatternFileBounds(kOldControlRecordSize), bytes);
    if (!read) return read;
  }
  return Status::Ok();
}

// The old soil-name tables that the layers need (some layer or inclusion
// record holds a code) must be there: without them the layer step could name
// no soil. The refusal names what to set and the command that sets it.
Status CheckOldSoilTables(Checks& c, const PreflightPolicy& policy) {
  const FamilyDescription& inclusions = FamilyNamed("N4");
  if (std::optional<std::string> n4 = DataFile(c, inclusions.old_files[0])) {
    c.inclusions_named = AnyRecord(c, *n4, inclusions.fields[0],
                                   [](const FieldBufferType& f) { return ValueOfText(f[4]) != 0; });
  }
  if (!c.layers_name_soils && !c.inclusions_named) return Status::Ok();
  if (!c.process.Patterns.OldSoilTablesMissing || policy.without_old_tables) return Status::Ok();
  const std::string settings_file = ShownHost(
      JoinHostPath(c.process.Files.SystemDir, SettingsFileName(SettingsFile::kOldPatternFolder)));
  const std::string how =
      Text(texts::kOldTablesHowToSet) + settings_file + Text(texts::kOldTablesOrWithout);
  if (c.old_folder.empty()) return Status::Fail(Text(texts::kOldTablesNoSetting) + how);
  if (!FolderExists(c.scratch, c.old_folder)) {
    return Status::Fail(Text(texts::kOldTablesNoFolder) + c.old_folder + how);
  }
  const FamilyDescription& layers = FamilyNamed("N1A");
  std::vector<std::string> names;
  for (const TableUse& use : layers.tables) {
    if (use.folder == TableFolder::kOldPattern && use.need == TableNeed::kAtStartUp) {
      names.push_back(use.name);
    }
  }
  names.push_back(TableOf(inclusions, "KONNYU.TXT").name);
  for (const std::string& name : names) {
    if (!FileExists(c.scratch, c.old_folder + name)) {
      return Status::Fail(Text(texts::kOldTablesNoFile) + c.old_folder + name + how);
    }
  }
  // The tables are there now but were not at start-up: the layer step would
  // still name no soil.
  return Status::Fail(Text(texts::kOldTablesNoFile) + c.old_folder + how);
}

// Whether the family's converter reads its old files whole (and creates a
// missing one), rather than record by record through the record file.
bool ReadsWhole(const FamilyDescription& family) {
  return family.shape == FamilyShape::kFlags || family.shape == FamilyShape::kIntervals ||
         family.shape == FamilyShape::kMergedByDepth;
}

// Whether a table that use describes is one the folder's data decide on.
bool NeededByData(const TableUse& use) {
  return use.need == TableNeed::kAnyRecord || use.need == TableNeed::kRecordWithCode;
}

// The code tables of one family that its data need, as its description says:
// a table of PatternFolder, or of OldPatternFolder (checked first itself),
// that some record of its old file needs (for G72.TXT the first record with
// a code). A family read only with an old pattern-data folder leaves its old
// files unconverted without one.
Status CheckFamilyTables(Checks& c, const FamilyDescription& family) {
  bool decides = family.needs_old_folder;
  for (const TableUse& use : family.tables) decides = decides || NeededByData(use);
  if (!decides) return Status::Ok();
  const std::size_t files = family.old_files.size();
  std::vector<std::string> paths(files);
  std::vector<bool> present(files, false);
  bool any_present = false;
  for (std::size_t f = 0; f < files; ++f) {
    if (family.fields[f] <= 0) continue;  // a side file, carried over whole
    if (ReadsWhole(family)) {
      present[f] = DataLength(c, family.old_files[f], &paths[f]) > 0;
    } else if (std::optional<std::string> path = DataFile(c, family.old_files[f])) {
      paths[f] = *path;
      present[f] = true;
    }
    any_present = any_present || present[f];
  }
  if (!any_present) return Status::Ok();
  if (family.needs_old_folder && c.old_folder.empty()) {
    for (std::size_t f = 0; f < files; ++f) {
      if (present[f]) c.unconverted.push_back(NameInFolder(c, paths[f], family.old_files[f]));
    }
    return Status::Ok();
  }

  // The records of an old file read whole, read once; whether one of them
  // needs the table use (nullptr: whether there is one).
  std::vector<std::optional<std::vector<Record>>> records(files);
  auto records_of = [&](std::size_t f, const TableUse* use, bool& any) -> Status {
    if (!records[f]) {
      std::string bytes;
      if (present[f]) {
        Status read = ReadWholeFile(c.scratch, paths[f], bytes);
        if (!read) return read;
      }
      records[f] = SplitRecords(bytes, family.fields[f]);
    }
    any = false;
    for (const Record& record : *records[f]) {
      any = use == nullptr || RecordNeedsTable(*use, [&record](int k) -> const std::string& {
              return record[static_cast<std::size_t>(k - 1)];
            });
      if (any) break;
    }
    return Status::Ok();
  };
  auto needed = [&](const TableUse& use, bool& need) -> Status {
    need = false;
    for (std::size_t f = 0; f < files && !need; ++f) {
      if (use.old_file >= 0 && static_cast<std::size_t>(use.old_file) != f) continue;
      if (family.fields[f] <= 0 || !present[f]) continue;
      if (ReadsWhole(family)) {
        if (Status s = records_of(f, &use, need); !s) return s;
      } else {
        need = AnyRecord(c, paths[f], family.fields[f], [&use](const FieldBufferType& r) {
          return RecordNeedsTable(use, [&r](int k) -> const std::string& { return r[k]; });
        });
      }
    }
    return Status::Ok();
  };

  // Old files read whole are read before any table is looked for, as the
  // converter reads them.
  if (ReadsWhole(family)) {
    for (std::size_t f = 0; f < files; ++f) {
      bool any = false;
      if (family.fields[f] <= 0 || !present[f]) continue;
      if (Status s = records_of(f, nullptr, any); !s) return s;
    }
  }
  for (const TableUse& use : family.tables) {
    if (!NeededByData(use)) continue;
    bool need = false;
    if (Status s = needed(use, need); !s) return s;
    if (!need) continue;
    std::string folder = c.process.Patterns.PatternFolder;
    if (use.folder == TableFolder::kOldPattern) {
      if (Status s = CheckOldPatternFolder(c); !s) return s;
      folder = c.old_folder;
    }
    if (Status s = NeedTable(c, folder + use.name, use.row_fields); !s) return s;
  }
  return Status::Ok();
}

// Steps 3 to 19: the code tables each family's data need, in the order of
// the sequence.
Status CheckCodedFamilies(Checks& c) {
  for (const FamilyDescription& family : AllFamilies()) {
    if (family.shape == FamilyShape::kLayers) continue;  // CheckLayers
    if (Status s = CheckFamilyTables(c, family); !s) return s;
  }
  return Status::Ok();
}

// Steps 20 and 21: no old file of a merged depth table may hold a depth twice.
Status CheckDepthTables(Checks& c) {
  for (const FamilyDescription& family : AllFamilies()) {
    if (family.shape != FamilyShape::kMergedByDepth) continue;
    for (const char* name : family.old_files) {
      std::string path;
      if (DataLength(c, name, &path) == 0) continue;
      std::string bytes;
      Status read = ReadWholeFile(c.scratch, path, bytes);
      if (!read) return read;
      const std::vector<DepthRecord> records = SortedDepthRecords(bytes);
      if (const DepthRecord* repeated = RepeatedDepth(records)) {
        return RepeatedDepthFailure(path, *repeated);
      }
    }
  }
  return Status::Ok();
}

// The tables the run will change: each a file that can be written (one whose
// write permission is taken away was frozen on purpose), a link only of the
// user or the folder's owner to a file of theirs (the commit would rewrite
// the file it points at), and one whose group the new file can keep (else the
// next member of the team would find it "write-protected").
Status CheckChangedTables(Checks& c, uint64_t& bytes) {
  bytes = 0;
  HostStat folder;
  const ResolvedPath where = ResolvePath(c.scratch, c.process.Patterns.PatternFolder);
  if (where.problem != PathProblem::kNone) return where.status;
  if (const int err = c.fs.Stat(where.host, true, folder); err != 0) {
    return Status::Fail(Text(texts::kPatternFolderRole) + Text(texts::kSettingFolderMissing) +
                        c.process.Patterns.PatternFolder + FailureReason(err));
  }
  for (const std::string& name : c.changed_tables) {
    const std::string path = c.process.Patterns.PatternFolder + name;
    const ResolvedPath r = ResolvePath(c.scratch, path);
    if (r.problem != PathProblem::kNone) return r.status;
    if (r.kind == EntryKind::kMissing) continue;
    if (r.kind != EntryKind::kFile) {
      return Status::Fail(Text(texts::kCannotWrite) + path + FailureReason(-EISDIR));
    }
    HostStat link, table;
    if (c.fs.Stat(r.host, false, link) != 0 || c.fs.Stat(r.host, true, table) != 0) {
      return Status::Fail(Text(texts::kCannotRead) + path);
    }
    std::string target = r.host;
    if (link.link) {
      if (c.fs.CanonicalPath(r.host, target) != 0) target = r.host;
      if (!OwnedByUserOrFolderOwner(link.uid, folder.uid) ||
          !OwnedByUserOrFolderOwner(table.uid, folder.uid)) {
        return Status::Fail(Text(texts::kUntrustedLink) + path + Text(texts::kLinkTargetBefore) +
                            ShownHost(target) + Text(texts::kNoteAfter));
      }
    }
    if (!c.fs.IsWritable(r.host)) return Status::Fail(Text(texts::kReadOnlyTable) + path);
    // The new file is the writer's: its mode it can always give, its group
    // only one of its own, or the one a set-group-id folder gives anyway.
    HostStat beside;
    const bool folder_gives = c.fs.Stat(HostParent(target), true, beside) == 0 &&
                              (beside.mode & 02000) != 0 && beside.gid == table.gid;
    if (!folder_gives && !MayGiveGroup(table.gid)) {
      return Status::Fail(Text(texts::kCannotKeepGroup) + path);
    }
    const int64_t size = c.fs.Size(r.host);
    if (size > 0) bytes += static_cast<uint64_t>(size);
  }
  return Status::Ok();
}

// An existing destination must take the new files.
Status CheckDestinationWritable(Checks& c) {
  const ResolvedPath r = ResolvePath(c.scratch, c.destination);
  if (c.destination_exists && !c.fs.IsWritable(r.host)) {
    return Status::Fail(Text(texts::kDestinationRole) + Text(texts::kFolderNotWritable) +
                        c.destination.substr(0, c.destination.size() - 1));
  }
  return Status::Ok();
}

std::string Kilobytes(uint64_t bytes) {
  return std::to_string((bytes + 1023) / 1024);
}

// Room for the copy and its conversion beside the destination, and for the
// tables that will change beside them.
Status CheckFreeSpace(Checks& c, uint64_t changed_table_bytes) {
  const ResolvedPath source = ResolvePath(c.scratch, c.source);
  const ResolvedPath destination = ResolvePath(c.scratch, c.destination);
  if (source.problem != PathProblem::kNone || destination.problem != PathProblem::kNone) {
    return Status::Ok();
  }
  uint64_t source_bytes = 0;
  std::vector<FolderEntry> files;
  if (ListPlainFiles(c.scratch, c.source, files)) {
    for (const FolderEntry& file : files) {
      const int64_t size = c.fs.Size(JoinHostPath(source.host, file.host_name));
      if (size > 0) source_bytes += static_cast<uint64_t>(size);
    }
  }
  struct Need {
    std::string shown;
    std::string host;  // an existing folder of that file system
    uint64_t bytes;
  };
  std::vector<Need> needs;
  std::string canonical, existing;
  if (CanonicalOf(c.fs, destination.host, canonical, &existing)) {
    needs.push_back({c.destination.substr(0, c.destination.size() - 1), existing,
                     kCopySpaceFactor * source_bytes + kDestinationSpareBytes});
  }
  if (!c.changed_tables.empty()) {
    const ResolvedPath pattern = ResolvePath(c.scratch, c.process.Patterns.PatternFolder);
    if (pattern.problem == PathProblem::kNone) {
      needs.push_back({c.process.Patterns.PatternFolder, pattern.host,
                       kTableSpaceFactor * changed_table_bytes + kPatternSpareBytes});
    }
  }
  // Folders on one file system share its free space.
  for (std::size_t i = 0; i < needs.size(); ++i) {
    uint64_t bytes = needs[i].bytes;
    uint64_t dev_i = 0, ino = 0;
    if (c.fs.Identity(needs[i].host, dev_i, ino) == 0) {
      for (std::size_t j = 0; j < needs.size(); ++j) {
        uint64_t dev_j = 0;
        if (j != i && c.fs.Identity(needs[j].host, dev_j, ino) == 0 && dev_j == dev_i) {
          bytes += needs[j].bytes;
        }
      }
    }
    uint64_t free_bytes = 0;
    if (c.fs.FreeSpace(needs[i].host, free_bytes) != 0) continue;  // nothing known
    if (free_bytes < bytes) {
      return Status::Fail(Text(texts::kNotEnoughSpace) + needs[i].shown +
                          Text(texts::kSpaceNeeded) + Kilobytes(bytes) + Text(texts::kSpaceFree) +
                          Kilobytes(free_bytes) + Text(texts::kSpaceEnd));
    }
  }
  return Status::Ok();
}

}  // namespace

Status CheckFoldersApartBeforeStartUp(ProcessState& process, const std::string& source_box,
                                      const std::string& destination_box) {
  // Each path as the run normalizes it; one that the run refuses by itself,
  // and settings that start-up cannot read, are left to them.
  auto normalized = [](const std::string& box, std::string& folder) {
    folder = Trim(box);
    if (folder.size() < 2 || folder[1] != ':') return false;
    if (FindChar(folder, '*') != kNoPos || FindChar(folder, '?') != kNoPos) return false;
    if (CharCount(folder) >= 3 && MidChars(folder, 2, 1) != "\\") {
      folder = folder.substr(0, 2) + "\\" + folder.substr(2);
    }
    if (folder.empty() || RightChars(folder, 1) != "\\") folder += "\\";
    return true;
  };
  std::string source, destination;
  if (!normalized(source_box, source) || !normalized(destination_box, destination)) {
    return Status::Ok();
  }
  Checks c(process, source, destination);
  std::string pattern_folder;
  if (!ReadPatternFolderSetting(c.scratch, pattern_folder) || pattern_folder.empty()) {
    return Status::Ok();
  }
  if (!ReadOldPatternFolderSetting(c.scratch, c.old_folder)) return Status::Ok();
  c.pattern_folder = pattern_folder;
  return CheckFoldersApart(c, /*pattern_folder_only=*/true);
}

Status RunPreflight(ProcessState& process, const std::string& source,
                    const std::string& destination, PreflightResult& result,
                    const PreflightPolicy& policy) {
  result = PreflightResult{};
  Checks c(process, source, destination);
  // Nothing changes while the checks read: each folder is listed once.
  const RunListings listings(c.scratch);
  // The converters read Dozozi.ini again when they need the old folder.
  if (Status read = ReadOldPatternFolderSetting(c.scratch, c.old_folder); !read) return read;
  const ResolvedPath d = ResolvePath(c.scratch, destination);
  c.destination_exists = d.problem == PathProblem::kNone && d.kind == EntryKind::kFolder;

  if (Status s = CheckPatternFolder(c); !s) return s;
  if (Status s = CheckFoldersApart(c); !s) return s;
  if (Status s = CheckDestinationWritable(c); !s) return s;
  if (Status s = CheckSourceLinks(c); !s) return s;
  // The data, in the order of the conversion sequence.
  if (Status s = CheckLayers(c); !s) return s;
  if (Status s = CheckOldSoilTables(c, policy); !s) return s;
  if (Status s = CheckCodedFamilies(c); !s) return s;
  if (Status s = CheckDepthTables(c); !s) return s;
  if (policy.strict) {
    // The process state holds the soil-name tables of start-up; the reads go
    // through the checks' file system, which changes nothing.
    const auto data_file = [&c](std::string_view name) { return DataFile(c, name); };
    Status predicted = PredictAlterations(c.scratch, c.records, process.Patterns, data_file,
                                          c.old_folder, result.alterations);
    if (!predicted) return predicted;
    if (!result.alterations.empty()) return Status::Fail(StrictRefusal(result.alterations));
  }
  uint64_t changed_table_bytes = 0;
  if (Status s = CheckChangedTables(c, changed_table_bytes); !s) return s;
  if (Status s = CheckFreeSpace(c, changed_table_bytes); !s) return s;

  if (!c.unconverted.empty()) {
    std::string names;
    for (const std::string& name : c.unconverted) names += (names.empty() ? "" : " ") + name;
    result.warnings.push_back(Text(texts::kLeftUnconverted) + names);
  }
  const SoilNameTables& names = process.Patterns;
  if (c.layers_name_soils && names.OldKishituTable.empty() && names.OldShituTable.empty() &&
      names.OldMajiriTable.empty()) {
    result.warnings.push_back(Text(texts::kNoSoilNames));
  }
  return Status::Ok();
}

}  // namespace ver4
