// The batch in one process against each folder converted by a context of its
// own, as separate processes would: the same trees, the same pattern-data
// folder, with a failure injected half way through one folder's conversion;
// and the reset between folders, part by part.

#include "run/batch.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "context.h"
#include "run/run_conversion.h"
#include "support/recording_ui.h"
#include "support/scripted_fault_fs.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::RecordingUi;
using testing::ScriptedFaultFs;
using testing::Tree;
using testing::Workspace;

// Drive C: holds C:\OLD with three boreholes in two groups, each with layers
// whose descriptions the pattern-data folder C:\PAT\NEW\ lacks (some shared,
// so that a code given by one folder is found by the next), title files in the
// first; writing X7.txt of the second fails for lack of space, after its
// layers were registered.
class Archive {
 public:
  Archive() {
    ws.Put("c/OLD/G/B-1/N1A.TXT", "1,1.50,0,0,1,0,0,0\r\n2,3.00,0,0,2,0,0,0\r\n");
    ws.Put("c/OLD/G/B-1/N7.txt", "1,1.00,1,1.00,2.00,a,b\r\n");
    ws.Put("c/OLD/G/B-1/titl1.txt",
           "A,B,C,D,E,F,G,2001,1,2,3,4,5,6,7,1,8,9,9,10,11,12,13,14,15,16,1,18\r\n");
    ws.Put("c/OLD/G/B-2/N1A.TXT", "1,1.00,0,1,3,0,0,0\r\n2,2.00,0,0,3,0,0,0\r\n");
    ws.Put("c/OLD/G/B-2/N7.txt", "1,1.00,1,1.00,2.00,a,b\r\n");
    ws.Put("c/OLD/H/B-3/N1A.TXT", "1,1.00,0,0,3,0,0,0\r\n2,2.00,0,1,2,0,0,0\r\n");
    ws.Put("c/OLD/H/B-3/N11.TXT", "1,1.00,123,x\r\n");

    ws.Put("c/PAT/NEW/KISHITU.TXT", "1000,CLAY,    ,    ,    ,1000\r\n");
    ws.Put("c/PAT/NEW/XKISHITU.TXT", "1000,CLAY,    ,    ,    ,1000\r\n");
    ws.Put("c/PAT/NEW/KONNYU.TXT", "");
    ws.Put("c/PAT/NEW/KSPCNTL.DAT", "");
    ws.Put("c/PAT/NEW/KSPAT.DAT", "");
    ws.Put("c/PAT/NEW/l10.txt", "100,A\r\n120,B\r\n");
    ws.Put("c/PAT/NEW/L1.txt", "1,ONE\r\n");
    ws.Put("c/PAT/NEW/L2.txt", "1,TWO\r\n");
    ws.Put("c/PAT/NEW/L3.txt", "1,FOUR\r\n");
    ws.Put("c/PAT/OLD/KISHITU.TXT", "1,CLAY,,,,0\r\n2,SILT,,,,0\r\n3,SAND,,,,0\r\n");
    ws.Put("c/PAT/OLD/SHITU.TXT", "1,SANDY,,,,0\r\n");
    ws.Put("c/PAT/OLD/MAJIRI.TXT", "");
    ws.Put("c/PAT/OLD/KONNYU.TXT", "");
    ws.Put("c/PAT/OLD/L8.txt", "1,Y,0\r\n");
    for (const char* name :
         {"SIPCNTL.DAT", "SIPAT.DAT", "KSPCNTL.DAT", "KSPAT.DAT", "MAPCNTL.DAT", "MAPAT.DAT"}) {
      ws.Put(std::string("c/PAT/OLD/") + name, "");
    }
    ws.PutSetting("sys/Dozozi32.ini", "C:\\PAT\\NEW\\");
    ws.PutSetting("sys/Dozozi.ini", "C:\\PAT\\OLD\\");
    fs.FailWritesTo("/.B-2.ver4conv-staging/X7.txt");
  }

  // The context of a process after start-up.
  void StartUp(Context& ctx) {
    ctx.Fs = &fs;
    ctx.Drives.Set('C', ws.Path("c"));
    ctx.SystemDir = ws.Path("sys");
    RecordingUi ui;
    ASSERT_TRUE(RunStartUp(ctx, ui));
  }

  Workspace ws;
  ScriptedFaultFs fs;
};

const char* const kFolders[] = {"G\\B-1", "G\\B-2", "H\\B-3"};

TEST(BatchRunTest, OneContextGivesWhatAContextForEachFolderGives) {
  Archive batch, separate;

  Context ctx;
  batch.StartUp(ctx);
  RecordingUi ui;
  ui.AnswerWith(Answer::kYes);
  const BatchResult result = RunBatch(ctx, ui, "C:\\OLD", "C:\\NEW");
  ASSERT_TRUE(result.refused) << result.refused.text;
  ASSERT_EQ(result.folders.size(), 3u);
  EXPECT_EQ(result.converted, 2u);
  EXPECT_EQ(result.failed, 1u);
  EXPECT_EQ(result.folders[1].status, FolderStatus::kFailed);
  EXPECT_EQ(result.folders[1].messages.size(), 1u);
  // One question for the whole batch.
  std::size_t questions = 0;
  for (const testing::UiEvent& e : ui.events) questions += e.buttons == Buttons::kYesNo;
  EXPECT_EQ(questions, 1u);

  for (const char* folder : kFolders) {
    Context own;
    separate.StartUp(own);
    RecordingUi own_ui(std::string("C:\\OLD\\") + folder, std::string("C:\\NEW\\") + folder);
    own_ui.AnswerWith(Answer::kYes);
    (void)RunConversion(own, own_ui);
  }

  EXPECT_FALSE(batch.ws.Exists("c/NEW/G/B-2"));
  EXPECT_TRUE(batch.ws.Exists("c/NEW/H/B-3/X1.txt"));
  for (const char* dir : {"c/NEW", "c/OLD", "c/PAT/NEW"}) {
    EXPECT_EQ(batch.ws.Snapshot(dir), separate.ws.Snapshot(dir)) << dir;
  }
  EXPECT_NE(batch.ws.Get("c/PAT/NEW/KISHITU.TXT"), "1000,CLAY,    ,    ,    ,1000\r\n");
}

TEST(BatchRunTest, ResetLeavesWhatAFreshContextHolds) {
  Archive archive;
  Context ctx;
  archive.StartUp(ctx);
  RecordingUi ui("C:\\OLD\\G\\B-1", "C:\\NEW\\B-1");
  ui.AnswerWith(Answer::kYes);
  ASSERT_EQ(RunConversion(ctx, ui), RunOutcome::kCompleted);
  // The run left its traces in each part.
  const Context fresh;
  ASSERT_NE(ctx.FieldBuffer, fresh.FieldBuffer);
  ASSERT_NE(ctx.RecordPositions, fresh.RecordPositions);
  ASSERT_NE(ctx.TitleGrid.cells, fresh.TitleGrid.cells);
  ASSERT_NE(ctx.TargetFolder, fresh.TargetFolder);
  ASSERT_NE(ctx.MessageShown, fresh.MessageShown);

  ResetForNextRun(ctx);
  EXPECT_EQ(ctx.FieldBuffer, fresh.FieldBuffer);
  EXPECT_EQ(ctx.RecordPositions, fresh.RecordPositions);
  EXPECT_EQ(ctx.TitleGrid.cells, fresh.TitleGrid.cells);
  EXPECT_EQ(ctx.TitleGrid.code_not_looked_up, fresh.TitleGrid.code_not_looked_up);
  EXPECT_FALSE(ctx.RecordFile.open);
  EXPECT_EQ(ctx.TargetFolder, fresh.TargetFolder);
  EXPECT_EQ(ctx.MessageShown, fresh.MessageShown);
  // What start-up read stays.
  EXPECT_EQ(ctx.PatternFolder, "C:\\PAT\\NEW\\");
  EXPECT_EQ(ctx.OldKishituTable.size(), 3u);
}

}  // namespace
}  // namespace ver4
