// What a run says once the pattern-data folder is committed: the journal of the
// destination is written before that commit, so that a full disk fails the run
// with nothing changed; a sync that fails after it leaves the destination
// complete and in place, said as converted but not confirmed on disk; a rename
// that fails twice leaves the registrations in the pattern-data folder and the
// destination as it was, said so, and the run done again gives the undisturbed
// result (its registrations found, not added again). A conversion and a batch.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <string>

#include "app/startup.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "run/batch.h"
#include "run/fault_sweep.h"
#include "run/registration_workspace.h"
#include "run/run_conversion.h"
#include "support/faulty_host_fs.h"
#include "support/recording_ui.h"

namespace ver4 {
namespace {

using testing::FaultyHostFs;
using testing::FsCall;
using testing::FsOp;
using testing::RecordingUi;
using testing::Tree;
using testing::Workspace;

constexpr int kFolders = 2;

// The faults, each a hook over the calls of the run: state it keeps between
// calls lives in the hook.
using Fault = std::function<FaultyHostFs::Hook()>;

// The first write into the destination's journal (under its temporary name)
// fails for want of space.
FaultyHostFs::Hook JournalOutOfSpace() {
  auto opened = std::make_shared<bool>(false);
  return [opened](const FsCall& call) {
    if (call.op == FsOp::kOpen && call.path.ends_with("/.ver4conv-journal.tmp")) *opened = true;
    if (call.op == FsOp::kWrite && *opened) {
      *opened = false;
      return -ENOSPC;
    }
    return 0;
  };
}

// The sync of the folder at rel (in the workspace) fails once the journal (or
// the staging folder of a missing destination) has been renamed into place.
FaultyHostFs::Hook FinalSyncFails(const Workspace& ws, std::string rel) {
  auto committed = std::make_shared<bool>(false);
  return [committed, folder = ws.Path(rel)](const FsCall& call) {
    if (call.op == FsOp::kRename &&
        (call.path2.ends_with("/.ver4conv-journal") || call.path2 == folder + "/B-0")) {
      *committed = true;
    }
    if (call.op != FsOp::kSyncFolder || !*committed || call.path != folder) return 0;
    *committed = false;  // once
    return -EIO;
  };
}

// Every rename of the first destination's journal into place fails.
FaultyHostFs::Hook JournalRenameFails(const Workspace& ws) {
  return [staging = ws.Path("c/NEW/.B-0")](const FsCall& call) {
    return call.op == FsOp::kRename && call.path2.ends_with("/.ver4conv-journal") &&
                   call.path2.starts_with(staging)
               ? -EIO
               : 0;
  };
}

// The sync of the pattern-data folder after its tables are renamed fails.
FaultyHostFs::Hook PatternSyncFails(const Workspace& ws) {
  auto renamed = std::make_shared<bool>(false);
  auto failed = std::make_shared<bool>(false);
  return [renamed, failed, folder = ws.Path("c/PAT")](const FsCall& call) {
    if (call.op == FsOp::kRename && call.path2 == folder + "/KISHITU.TXT") *renamed = true;
    if (call.op != FsOp::kSyncFolder || !*renamed || *failed || call.path != folder) return 0;
    *failed = true;  // once
    return -EIO;
  };
}

// The borehole folders of the registration workspace, each destination
// holding a file of its own already (so that it has a journal), or none.
void LayOut(const Workspace& ws, bool destinations) {
  testing::LayOutRegistrations(ws, kFolders);
  if (!destinations) return;
  for (int k = 0; k < kFolders; ++k)
    ws.Put("c/NEW/B-" + std::to_string(k) + "/NOTE.TXT", "kept\r\n");
}

struct Ran {
  std::vector<RunOutcome> outcomes;  // one a folder (a batch: its status as an outcome)
  std::vector<std::string> messages;
  std::size_t unconfirmed = 0;
};

void PointAt(Context& ctx, const Workspace& ws, HostFs& fs) {
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  ctx.Process.Files.Fs = &fs;
}

// The folders of only (one bit each) converted by runs of their own, in order.
Ran ConvertSome(const Workspace& ws, HostFs& fs, uint32_t only) {
  Ran ran;
  for (int k = 0; k < kFolders; ++k) {
    if ((only & (1u << k)) == 0) continue;
    Context ctx;
    PointAt(ctx, ws, fs);
    const std::string name = "B-" + std::to_string(k);
    RecordingUi ui("C:\\OLD\\" + name, "C:\\NEW\\" + name);
    ui.AnswerWith(Answer::kYes);
    EXPECT_TRUE(RunStartUp(ctx, ui));
    ran.outcomes.push_back(RunConversion(ctx.Process, ctx.Run, ui));
    for (const auto& event : ui.events) {
      if (event.kind == testing::UiEvent::kMessageBox) ran.messages.push_back(event.text);
    }
    if (ran.outcomes.back() == RunOutcome::kUnconfirmed) ++ran.unconfirmed;
  }
  return ran;
}

Ran Convert(const Workspace& ws, HostFs& fs) {
  return ConvertSome(ws, fs, (1u << kFolders) - 1);
}

// The folders converted by one batch, in one group.
Ran Batch(const Workspace& ws, HostFs& fs) {
  Context ctx;
  PointAt(ctx, ws, fs);
  RecordingUi ui;
  ui.AnswerWith(Answer::kYes);
  EXPECT_TRUE(RunStartUp(ctx, ui));
  BatchOptions options;
  options.group_time = std::chrono::hours(1);
  const BatchResult result = RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW", nullptr, options);
  Ran ran;
  for (const FolderOutcome& folder : result.folders) {
    ran.outcomes.push_back(folder.status == FolderStatus::kConverted     ? RunOutcome::kCompleted
                           : folder.status == FolderStatus::kUnconfirmed ? RunOutcome::kUnconfirmed
                           : folder.status == FolderStatus::kRefused     ? RunOutcome::kRefused
                                                                         : RunOutcome::kFailed);
    ran.messages.insert(ran.messages.end(), folder.messages.begin(), folder.messages.end());
  }
  ran.unconfirmed = result.unconfirmed;
  return ran;
}

// What the workspace holds where: each destination and the pattern-data
// folder as before the run or as the undisturbed run leaves them.
enum class Holds { kBefore, kUndisturbed };

struct Case {
  const char* name;
  bool destinations;  // the destinations exist before the run
  std::function<FaultyHostFs::Hook(const Workspace&)> fault;
  std::vector<RunOutcome> outcomes;
  std::u8string_view message;  // the text a message begins with (empty: none)
  Holds pattern_folder;
  std::vector<Holds> destination;
};

const Case kCases[] = {
    {"the journal cannot be written for want of space (before the commit)",
     true,
     [](const Workspace&) { return JournalOutOfSpace(); },
     {RunOutcome::kFailed, RunOutcome::kFailed},
     texts::kCannotWrite,
     Holds::kBefore,
     {Holds::kBefore, Holds::kBefore}},
    {"the destination's sync fails after its journal is in place",
     true,
     [](const Workspace& ws) { return FinalSyncFails(ws, "c/NEW/B-0"); },
     {RunOutcome::kUnconfirmed, RunOutcome::kCompleted},
     texts::kConvertedNotDurable,
     Holds::kUndisturbed,
     {Holds::kUndisturbed, Holds::kUndisturbed}},
    {"the sync of a missing destination's folder fails after its rename",
     false,
     [](const Workspace& ws) { return FinalSyncFails(ws, "c/NEW"); },
     {RunOutcome::kUnconfirmed, RunOutcome::kCompleted},
     texts::kConvertedNotDurable,
     Holds::kUndisturbed,
     {Holds::kUndisturbed, Holds::kUndisturbed}},
    {"the pattern-data folder's sync fails after its tables are renamed",
     true,
     [](const Workspace& ws) { return PatternSyncFails(ws); },
     {RunOutcome::kUnconfirmed, RunOutcome::kCompleted},
     texts::kReplacedNotDurable,
     Holds::kUndisturbed,
     {Holds::kUndisturbed, Holds::kUndisturbed}},
    {"the journal's rename fails, and again",
     true,
     [](const Workspace& ws) { return JournalRenameFails(ws); },
     {RunOutcome::kFailed, RunOutcome::kCompleted},
     texts::kRegistrationsKept,
     Holds::kUndisturbed,
     {Holds::kBefore, Holds::kUndisturbed}},
};

// Of tree, the entries below rel.
Tree Below(const Tree& tree, const std::string& rel) {
  Tree out;
  for (const auto& [name, bytes] : tree) {
    if (name.starts_with(rel)) out.emplace(name, bytes);
  }
  return out;
}

using Work = Ran (*)(const Workspace&, HostFs&);

void Check(const Case& c, Work work, bool batch) {
  SCOPED_TRACE(c.name);
  Workspace clean;
  LayOut(clean, c.destinations);
  (void)work(clean, testing::SweepDiskFs());
  const Tree undisturbed = testing::Comparable(clean);

  Workspace ws;
  LayOut(ws, c.destinations);
  const Tree before = testing::Comparable(ws);
  FaultyHostFs faulty(testing::SweepDiskFs());
  faulty.SetHook(c.fault(ws));
  const Ran ran = work(ws, faulty);
  std::vector<RunOutcome> wanted = c.outcomes;
  // In a batch a pattern-data folder not confirmed on disk is every folder's,
  // and so is a failed sync of the destinations' renames: the group makes
  // them durable together, by one sync of their folder or file system.
  if (batch &&
      (c.message == texts::kReplacedNotDurable || c.message == texts::kConvertedNotDurable))
    wanted.assign(kFolders, RunOutcome::kUnconfirmed);
  EXPECT_EQ(ran.outcomes, wanted);
  EXPECT_EQ(ran.unconfirmed, static_cast<std::size_t>(std::count(wanted.begin(), wanted.end(),
                                                                 RunOutcome::kUnconfirmed)));
  // The first message past the destination question says what came of it.
  auto said = std::find_if(ran.messages.begin(), ran.messages.end(), [](const std::string& text) {
    return !text.starts_with(Cp932Text(texts::kCreateFolder));
  });
  ASSERT_NE(said, ran.messages.end());
  EXPECT_EQ(said->rfind(Cp932Text(c.message), 0), 0u) << *said;
  if (c.message == texts::kRegistrationsKept) {
    // It goes on with the failure itself.
    EXPECT_NE(said->find(Cp932Text(texts::kCannotWrite)), std::string::npos);
  }

  const Tree after = testing::Comparable(ws);
  const auto from = [&](Holds holds) -> const Tree& {
    return holds == Holds::kBefore ? before : undisturbed;
  };
  EXPECT_EQ(Below(after, "c/PAT/"), Below(from(c.pattern_folder), "c/PAT/"));
  for (int k = 0; k < kFolders; ++k) {
    const std::string place = "c/NEW/B-" + std::to_string(k) + "/";
    EXPECT_EQ(Below(after, place), Below(from(c.destination[k]), place)) << place;
  }
  // Nothing else of the run is left beside the destinations.
  for (const auto& [name, bytes] : Below(after, "c/NEW/")) {
    EXPECT_FALSE(name.starts_with("c/NEW/.")) << name;
  }

  // The folders that failed converted again on a sound disk give the
  // undisturbed result: the registrations a failure left are found, not
  // added again.
  uint32_t failed = 0;
  for (int k = 0; k < kFolders; ++k) {
    if (ran.outcomes[k] == RunOutcome::kFailed) failed |= 1u << k;
  }
  const Ran again = ConvertSome(ws, testing::SweepDiskFs(), failed);
  EXPECT_EQ(again.outcomes, std::vector<RunOutcome>(std::popcount(failed), RunOutcome::kCompleted));
  EXPECT_EQ(testing::Comparable(ws), undisturbed);
}

TEST(AfterThePatternCommit, AConversionSaysWhatItLeaves) {
  for (const Case& c : kCases) Check(c, Convert, false);
}

TEST(AfterThePatternCommit, ABatchSaysWhatItLeavesOfEachFolder) {
  for (const Case& c : kCases) Check(c, Batch, true);
}

}  // namespace
}  // namespace ver4
