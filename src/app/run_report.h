#pragma once
// The run report of --report FILE, for convert and batch: one JSON document
// with a header (the program and its version, the command, the start time,
// the settings' folders), one record per folder (its source and destination in
// drive-letter form and as host paths, what became of it, its messages and
// warnings, the files converted with their counts, the descriptions
// registered, the names added to the title code tables, the values altered)
// and the totals. Only
// the header carries a time: two runs that do the same give the same folder
// records and totals, byte for byte. The README describes the format.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "run/batch.h"

namespace ver4 {

struct Context;

class RunReport {
 public:
  // command is "convert" or "batch"; source and destination are the path box
  // texts of the two folders (the roots of a batch).
  RunReport(std::string command, std::chrono::system_clock::time_point started);

  // The folders the report is about, and the settings' folders, as ctx knows
  // them after start-up.
  void SetRun(Context& ctx, const std::string& source, const std::string& destination);
  // One folder, in the order converted.
  void AddFolder(Context& ctx, const FolderOutcome& folder);
  // The account of a whole copy of an archive: every entry that is not a
  // borehole folder with what became of it, and the counts of every entry
  // below the source root (which add up to their total).
  void SetArchive(Context& ctx, const BatchResult& result);
  // A run that was refused as a whole (a batch without folders ...).
  void SetRefused(const std::string& text) { refused_ = text; }
  // A dry run: the header says so; the rest tells what the real run would do.
  void SetDryRun(bool dry_run) { dry_run_ = dry_run; }
  // A run that a signal stopped before it ended: the header says so.
  void SetInterrupted(bool interrupted) { interrupted_ = interrupted; }

  // The document, with the exit status of the command (null: none yet).
  std::string Json(std::optional<int> exit_status) const;

 private:
  struct Folder {
    FolderOutcome outcome;
    std::string source_host;
    std::string destination_host;
  };
  std::string command_;
  std::chrono::system_clock::time_point started_;
  std::string system_dir_;
  std::string pattern_folder_, pattern_folder_host_;
  std::string old_pattern_folder_, old_pattern_folder_host_;
  std::string source_, source_host_, destination_, destination_host_;
  std::string refused_;
  bool dry_run_ = false;
  bool interrupted_ = false;
  std::vector<Folder> folders_;
  struct Entry {
    EntryOutcome outcome;
    std::string source_host;
  };
  bool whole_ = false;
  std::vector<Entry> entries_;
  // converted, refused, failed, left (folders); copied, already_new,
  // copy_failed, skipped, entries_left; the total.
  std::vector<std::pair<const char*, std::size_t>> counts_;
};

// The exit status of a batch that ran (not refused as a whole), before an
// index is written and whether or not it was interrupted: a failure outweighs
// a folder not confirmed on disk, and that a refusal. An entry skipped is one
// the new tree lacks: the batch did not carry the whole archive over, as a
// folder refused did not.
int BatchExitStatus(const BatchResult& result);

// Writes text to the host file path (UTF-8 as typed); the failure names it.
Status WriteReportFile(const std::string& path, const std::string& text);

// The report of a run that has begun (path; none when empty): written before
// the run changes anything, interrupted and without an exit status, so that a
// run that ends before it can write its own report (killed, stopped at once by
// a signal) leaves one that says so, never an earlier run's. A failure to
// write it is left to the report at the end.
void WriteBegunReport(const std::string& path, const RunReport& report);

}  // namespace ver4
