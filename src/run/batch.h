#pragma once
// The batch conversion of an archive: every borehole folder at or below a
// source root converted into the same relative folder below a destination
// root, one after the other in the order FindBatchFolders gives, each as the
// conversion command would convert it in a process of its own.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "run/batch_folders.h"
#include "run/preflight.h"
#include "run/run_observer.h"
#include "run/user_interface.h"

namespace ver4 {

struct ProcessState;

enum class FolderStatus {
  kConverted,
  kRefused,  // a check refused it (already converted, pre-flight ...), or it could not be walked
  kFailed,   // its run failed; its destination is as it was
  // An earlier run of the same batch, interrupted, converted it, and its
  // destination is complete (see BatchRecord): not converted again.
  kKept,
  // Converted, not confirmed on disk: its destination is complete and in
  // place, but a sync after the group's commit failed.
  kUnconfirmed,
};

// What became of one folder. messages are the texts of the message boxes its
// run showed (code page 932), in order; record what its run told (the facts
// of a run that did not complete never took effect).
struct FolderOutcome {
  BatchFolder folder;
  FolderStatus status = FolderStatus::kConverted;
  std::vector<std::string> messages;
  RunRecord record;
};

// What became of an entry of a whole copy that is not a borehole folder.
enum class EntryFate {
  kCopied,
  kAlreadyNew,  // a folder already in the new layout, copied as it is
  kFailed,      // its copy failed; nothing of it is in the new tree
  kSkipped,     // not copied, by rule (a link, a special file ...), with the reason
  kLeft,        // a stop request ended the batch before its turn
};
struct EntryOutcome {
  ArchiveEntry entry;
  EntryFate fate = EntryFate::kCopied;
  std::vector<std::string> messages;  // code page 932
};

struct BatchResult {
  // Not ok: the batch as a whole was refused (a root path, overlapping roots,
  // no borehole folder at all) and no folder was looked at; the text says why.
  Status refused = Status::Ok();
  // Every folder found, in the order converted, then every folder that could
  // not take part (refused).
  std::vector<FolderOutcome> folders;
  // converted counts the folders converted, unconfirmed those of them that
  // are kUnconfirmed; kept the folders an interrupted run converted.
  std::size_t converted = 0, refused_count = 0, failed = 0, unconfirmed = 0, kept = 0;
  // A stop request ended the batch before every folder found had its run:
  // folders holds those that had (a prefix of the order), left counts the
  // others, whose destinations are as they were.
  bool interrupted = false;
  std::size_t left = 0;
  // A whole copy: every other entry below the source root, in the walk's
  // order (the root itself, when it is no borehole folder, is not one of
  // them: its files are). The by-rule skips of the walk (a link to a folder,
  // a mount point) are entries here, skipped, rather than refused folders.
  bool whole = false;
  std::vector<EntryOutcome> entries;
  std::size_t copied = 0, already_new = 0, copy_failed = 0, skipped = 0, entries_left = 0;
  // Every entry below the source root: folders plus entries (the root aside).
  std::size_t Total() const;
};

// Converts the archive below source_root into destination_root (path box
// texts: drive-letter paths, each checked as the conversion command checks
// its paths). process has been through start-up; the settings and tables it
// holds serve every folder, and each folder's run starts from a fresh run
// state (the record file and its buffers, the title grid, the message state),
// as a process of its own would. ui answers the destination question, asked once for
// the whole batch (the first folder whose destination levels are missing),
// and shows the refusals of the two roots. observer, when given, hears the
// batch start and each folder start and end (with what its run told).
//
// The folders go in groups: the pattern-data folder is committed once for a
// group (after group_folders folders or group_time, whichever comes first,
// and before the group of a folder whose destination holds or lies in one of
// the group's), always before any destination of the group is swapped in, so
// that a batch killed loses at most the group in progress and leaves each of
// its destinations as it was. Between groups the lock of the pattern-data
// folder is free for other conversions; the tables are read again when
// another process changed them meanwhile.
//
// facts: whether each folder's record gathers the facts of its conversion (for
// a report); its warnings and the values its run altered it keeps in any case.
// policy: --strict and --without-old-tables, for each folder's checks.
//
// jobs: the threads that prepare the folders of a group side by side (see
// BatchGroups in batch.cpp); whatever their number, every tree, code and
// message is that of the folders converted one after the other.
//
// stop_requested, when given, is asked between the steps of the batch (it may
// be asked from any of its threads). Once it says true, no folder joins the
// group in progress; the first folder that reaches the step of its
// destination's levels (before it stages anything) or its step at the
// pattern-data folder (before it registers anything) after that ends there,
// taken back, and so does every folder after it; a wait for the lock of the
// pattern-data folder ends as well. The folders before it are finished and
// committed as a group, and the batch ends, interrupted. So the folders
// converted are always the first ones of the order, exactly as an undisturbed
// batch converts them, and the batch leaves no staging folder.
struct BatchOptions {
  std::size_t group_folders = 32;
  std::chrono::milliseconds group_time{2000};
  bool facts = true;
  // The values altered that each folder's record keeps (it counts them all):
  // a front end that shows only the first few keeps no more.
  std::size_t kept_alterations = RunRecorder::kEveryAlteration;
  std::size_t jobs = 1;
  std::function<bool()> stop_requested;
  // A whole copy of the archive: every other file and folder copied as it is
  // (see CopyArchiveEntries), after the borehole folders are converted. Off:
  // the borehole folders alone.
  bool whole = false;
  PreflightPolicy policy;
};
BatchResult RunBatch(ProcessState& process, UserInterface& ui, const std::string& source_root,
                     const std::string& destination_root, RunObserver* observer = nullptr,
                     const BatchOptions& options = {});

// The folders of a group for a batch on jobs threads: 32 a thread, up to four
// threads' worth. A group ends with its slowest folder, and the next one
// begins only after its commit, so that threads wait at each end of a group;
// the group time still bounds the work a kill loses and another conversion's
// wait for the lock.
std::size_t GroupFoldersFor(std::size_t jobs);

}  // namespace ver4
