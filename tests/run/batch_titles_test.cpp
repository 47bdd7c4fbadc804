// Title code tables within one group of a batch: a folder whose title sheet
// names a code that an earlier folder of the same group added to L1.txt,
// L2.txt or L3.txt finds its name, as it would once that folder's own process
// had committed it.

#include <gtest/gtest.h>

#include "app/startup.h"
#include "context.h"
#include "run/batch.h"
#include "run/registration_workspace.h"
#include "run/run_conversion.h"
#include "support/recording_ui.h"

namespace ver4 {
namespace {

using testing::RecordingUi;
using testing::Workspace;
using Tree = std::map<std::string, std::string>;

void StartUp(const Workspace& ws, Context& ctx) {
  ctx.Process.Files.Drives.Set('C', ws.Path("c"));
  ctx.Process.Files.SystemDir = ws.Path("c/SYS");
  RecordingUi ui;
  ASSERT_TRUE(RunStartUp(ctx, ui));
}

// Three folders: B-0 adds its spelling of each title name to L1.txt (code 11),
// L3.txt (code 5) and L2.txt (code 5); B-1 and B-2 name those new codes.
void LayOut(const Workspace& ws) {
  testing::LayOutRegistrations(ws, 3);
  for (const char* folder : {"c/OLD/B-1/titl1.txt", "c/OLD/B-2/titl1.txt"}) {
    std::string title;
    for (int field = 1; field <= 28; ++field) {
      if (field > 1) title += ",";
      title += field == 16 ? "11" : field == 18 || field == 27 ? "5" : "t" + std::to_string(field);
    }
    ws.Put(folder, title + "\r\n");
  }
}

TEST(BatchTitlesTest, ALaterFolderOfTheGroupFindsTheNamesAnEarlierOneAdded) {
  Workspace separate;
  LayOut(separate);
  for (int k = 0; k < 3; ++k) {
    Context own;
    StartUp(separate, own);
    const std::string folder = "B-" + std::to_string(k);
    RecordingUi ui("C:\\OLD\\" + folder, "C:\\NEW\\" + folder);
    ui.AnswerWith(Answer::kYes);
    ASSERT_EQ(RunConversion(own.Process, own.Run, ui), RunOutcome::kCompleted) << folder;
  }
  // The premise: B-0 gave the new codes, and B-1 looked them up.
  ASSERT_NE(separate.Get("c/PAT/L1.txt").find("11,AAAAAAAA"), std::string::npos);
  ASSERT_NE(separate.Get("c/NEW/B-1/titl02.txt").find("\r\n11\r\nAAAAAAAA\r\n"), std::string::npos);

  for (std::size_t jobs : {1u, 4u}) {
    Workspace batch;
    LayOut(batch);
    Context ctx;
    StartUp(batch, ctx);
    RecordingUi ui;
    ui.AnswerWith(Answer::kYes);
    BatchOptions options;
    options.group_time = std::chrono::hours(1);  // one group for the three
    options.jobs = jobs;
    const BatchResult result = RunBatch(ctx.Process, ui, "C:\\OLD", "C:\\NEW", nullptr, options);
    ASSERT_TRUE(result.refused) << result.refused.text;
    EXPECT_EQ(result.converted, 3u);
    EXPECT_EQ(batch.Snapshot("c/NEW"), separate.Snapshot("c/NEW")) << jobs << " threads";
    EXPECT_EQ(testing::PatternFolderOf(batch), testing::PatternFolderOf(separate))
        << jobs << " threads";
  }
}

}  // namespace
}  // namespace ver4
