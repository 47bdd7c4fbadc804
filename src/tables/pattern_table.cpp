#include "tables/pattern_table.h"

#include "context.h"
#include "platform/files.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

// Loads the pattern numbers of one kind. The two files are created empty when
// missing and left so. An empty control or data file loads nothing. False when
// a file cannot be created or read: the load ends there.
bool LoadKind(Context& ctx, const std::string& folder, const std::string& prefix,
              std::vector<int16_t>& numbers) {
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
  if (!ReadWholeFile(ctx, control_path, bytes)) return false;
  numbers = PatternNumbers(ParseControlRecords(bytes));
  return true;
}

}  // namespace

void LoadPatternTables(Context& ctx, const std::string& folder) {
  // A registration killed in the middle of its commit left the KS files to be
  // completed by the next holder of the folder's lock.
  // Loading goes on whether or not that succeeds: only the registrations, which
  // recover under the lock themselves, rely on the two files agreeing.
  if (PatternCommitPending(ctx, folder)) {
    FolderLock lock;
    (void)LockPatternFolder(ctx, folder, lock);
  }
  if (!LoadKind(ctx, folder, "KS", ctx.Patterns.KS)) return;
  LoadKind(ctx, folder, "KO", ctx.Patterns.KO);
}

}  // namespace ver4
