// The phases of one folder's run, composed by hand as the single run and the
// batch compose them: what each phase leaves visible, and who gives up what
// when a run fails after its levels were made.

#include "run/run_phases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context.h"
#include "run/run_conversion.h"
#include "run/run_fixture.h"
#include "tables/pattern_session.h"

namespace ver4 {
namespace {

using testing::RunFixture;

// The checks and the levels, for a destination whose two levels above it are
// missing (the question answered Yes).
void MakeNewLevels(RunFixture& f, ConversionRun& run) {
  ASSERT_FALSE(run.CheckPaths());
  ASSERT_TRUE(run.Preflight());
  bool missing = false;
  ASSERT_FALSE(run.FindLevels(missing));
  ASSERT_TRUE(missing);
  ASSERT_FALSE(run.CreateLevels());
  ASSERT_TRUE(f.ws.Exists("c/NEW2/A"));
}

// A run that fails once it is staged removes the levels it made, unless its
// composer took them (a batch removes them once every folder that may lie in
// them has ended): either way the staging folder goes and the failure is told.
TEST(RunPhasesTest, TheLevelsOfAFailedRunGoWithItUnlessTheComposerTookThem) {
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "taken" : "kept by the run");
    RunFixture f;
    f.ui.SetTexts("C:\\OLD\\B-1", "C:\\NEW2\\A\\B-1");
    f.ui.AnswerWith(Answer::kYes);
    FolderLocks locks(FolderLockWaitShown(f.ui));
    ConversionRun run(f.ctx.Process, f.ctx.Run, f.ui, nullptr);
    {
      const ConversionRun::Preparing preparing(run);
      MakeNewLevels(f, run);
      std::vector<std::string> levels;
      if (taken) levels = run.TakeCreatedLevels();
      ASSERT_TRUE(run.Stage(locks));
      ASSERT_TRUE(f.ws.Exists("c/NEW2/A/.B-1.ver4conv-staging"));
      EXPECT_EQ(run.Failed("the failure"), RunOutcome::kFailed);
      if (taken) {
        EXPECT_EQ(levels, (std::vector<std::string>{"C:\\NEW2", "C:\\NEW2\\A"}));
      }
    }
    EXPECT_FALSE(f.ws.Exists("c/NEW2/A/.B-1.ver4conv-staging"));
    EXPECT_FALSE(f.ws.Exists("c/NEW2/A/B-1"));
    EXPECT_EQ(f.ws.Exists("c/NEW2/A"), taken);
    ASSERT_FALSE(f.ui.Boxes().empty());
    EXPECT_NE(f.ui.Boxes().back().text.find("the failure"), std::string::npos);
  }
}

// The session phase works in the session it is given, and the staging in the
// staging folder: neither the pattern-data folder nor the destination shows
// anything of the run before the composer commits the session and swaps.
TEST(RunPhasesTest, NothingIsVisibleBeforeTheCommitAndTheSwap) {
  RunFixture f;  // the layers name a soil that KISHITU.TXT lacks
  f.ui.SetTexts("C:\\OLD\\B-1", "C:\\NEW");
  const std::string kishitu = f.ws.Get("c/PAT/NEW/KISHITU.TXT");
  FolderLocks locks(FolderLockWaitShown(f.ui));
  PatternSession session;
  ConversionRun run(f.ctx.Process, f.ctx.Run, f.ui, nullptr);
  {
    const ConversionRun::Preparing preparing(run);
    ASSERT_FALSE(run.CheckPaths());
    ASSERT_TRUE(run.Preflight());
    bool missing = true;
    ASSERT_FALSE(run.FindLevels(missing));
    EXPECT_FALSE(missing);
    ASSERT_TRUE(BeginPatternSession(f.ctx.Process.Files, f.ctx.Process.Patterns, session));
    ASSERT_TRUE(run.Stage(locks));
    ASSERT_TRUE(run.ConvertInSession(session));
    ASSERT_TRUE(run.ConvertRest());
    ASSERT_TRUE(run.Ready(/*sync_files=*/true));
  }
  EXPECT_TRUE(run.Prepared());
  EXPECT_TRUE(session.Changed());
  EXPECT_EQ(f.ws.Get("c/PAT/NEW/KISHITU.TXT"), kishitu);
  EXPECT_FALSE(f.ws.Exists("c/NEW/X1.txt"));
  EXPECT_EQ(f.ws.Get("c/NEW/MEMO.DOC"), "old memo");

  const CommitStatus committed = session.Commit(f.ctx.Process.Files);
  ASSERT_TRUE(committed) << committed.text;
  EXPECT_NE(f.ws.Get("c/PAT/NEW/KISHITU.TXT"), kishitu);
  EXPECT_FALSE(f.ws.Exists("c/NEW/X1.txt"));
  RunOutcome outcome = RunOutcome::kFailed;
  ASSERT_TRUE(run.Swap(true, "", outcome));
  EXPECT_EQ(outcome, RunOutcome::kCompleted);
  EXPECT_TRUE(f.ws.Exists("c/NEW/X1.txt"));
  EXPECT_EQ(f.ws.Get("c/NEW/MEMO.DOC"), "new memo");
  EXPECT_EQ(f.ctx.Run.TargetFolder, "C:\\NEW");
}

}  // namespace
}  // namespace ver4
