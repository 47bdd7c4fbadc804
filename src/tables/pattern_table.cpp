#include "tables/pattern_table.h"

#include "platform/files.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

// Opens the two files of one kind as the old loader did: each is created empty
// when missing and left so, and the control records are read when both hold a
// whole record. loaded is false when the folder is not there: the load ends
// there (the checks of the run refuse such a folder). A file that cannot be
// created, or is there but cannot be examined or read, is a failure.
Status LoadKind(FileServices& ctx, const std::string& folder, const std::string& prefix,
                bool& loaded) {
  loaded = false;
  const ResolvedPath where = ResolvePath(ctx, folder);
  if (where.problem == PathProblem::kUnreadable) return where.status;
  if (where.problem != PathProblem::kNone || where.kind != EntryKind::kFolder) return Status::Ok();
  const std::string data_path = folder + prefix + "PAT.DAT";
  const std::string control_path = folder + prefix + "PCNTL.DAT";
  if (Status st = CreateIfMissing(ctx, data_path); !st) return st;
  if (Status st = CreateIfMissing(ctx, control_path); !st) return st;
  int64_t data_length = -1, control_length = -1;
  if (Status st = MeasureFile(ctx, data_path, data_length); !st) return st;
  if (Status st = MeasureFile(ctx, control_path, control_length); !st) return st;
  if (data_length < 0 || control_length < 0) return Status::Ok();
  loaded = true;
  if (data_length / static_cast<int64_t>(kDataRecordSize) == 0 ||
      control_length / static_cast<int64_t>(kControlRecordSize) == 0) {
    return Status::Ok();
  }
  std::string bytes;
  return ReadWholeFileWithin(ctx, control_path, PatternFileBounds(kControlRecordSize), bytes);
}

}  // namespace

Status LoadPatternTables(FileServices& ctx, const std::string& folder) {
  // A run killed in the middle of its commit left the tables to be completed
  // by the next holder of the folder's lock. Loading goes on whether or not
  // that succeeds: only the sessions of the runs, which recover under the lock
  // themselves, rely on the tables agreeing.
  if (PatternCommitPending(ctx, folder)) {
    FolderLock lock;
    (void)LockPatternFolder(ctx, folder, lock);
  }
  bool loaded = false;
  if (Status st = LoadKind(ctx, folder, "KS", loaded); !st || !loaded) return st;
  return LoadKind(ctx, folder, "KO", loaded);
}

}  // namespace ver4
