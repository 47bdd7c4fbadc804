#include "tables/pattern_table.h"

#include "platform/files.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

// Opens the two files of one kind as the old loader did: each is created empty
// when missing and left so, and the control records are read when both hold a
// whole record. False when a file cannot be created or read: the load ends there.
bool LoadKind(FileServices& ctx, const std::string& folder, const std::string& prefix) {
  const std::string data_path = folder + prefix + "PAT.DAT";
  const std::string control_path = folder + prefix + "PCNTL.DAT";
  if (!CreateIfMissing(ctx, data_path)) return false;
  if (!CreateIfMissing(ctx, control_path)) return false;
  const int64_t data_length = FileLength(ctx, data_path);
  const int64_t control_length = FileLength(ctx, control_path);
  if (data_length < 0 || control_length < 0) return false;
  if (data_length / static_cast<int64_t>(kDataRecordSize) == 0 ||
      control_length / static_cast<int64_t>(kControlRecordSize) == 0) {
    return true;
  }
  std::string bytes;
  return static_cast<bool>(
      ReadWholeFileWithin(ctx, control_path, PatternFileBounds(kControlRecordSize), bytes));
}

}  // namespace

void LoadPatternTables(FileServices& ctx, const std::string& folder) {
  // A run killed in the middle of its commit left the tables to be completed
  // by the next holder of the folder's lock. Loading goes on whether or not
  // that succeeds: only the sessions of the runs, which recover under the lock
  // themselves, rely on the tables agreeing.
  if (PatternCommitPending(ctx, folder)) {
    FolderLock lock;
    (void)LockPatternFolder(ctx, folder, lock);
  }
  if (!LoadKind(ctx, folder, "KS")) return;
  LoadKind(ctx, folder, "KO");
}

}  // namespace ver4
