#pragma once
// The workspace of the converter and table tests, as start-up leaves the
// system before a conversion. Drive C: is the workspace root and the current
// drive, and holds
//   DATA/    the borehole folder being converted: folder_, also TargetFolder;
//   PAT/     the pattern-data folder C:\PAT\ (PatternFolder);
//   OLDPAT/  the old pattern-data folder C:\OLDPAT\ (OldPatternFolder);
//   SYS/     the system directory, whose Dozozi32.ini names C:\PAT\ and whose
//            Dozozi.ini names C:\OLDPAT\.
// A test puts the old files and the tables in place by their paths in the
// workspace ("DATA/N1A.TXT", "PAT/KISHITU.TXT") and reads back the same way.

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "convert/data/sequence.h"
#include "convert/data/steps.h"
#include "platform/status.h"
#include "support/faulty_host_fs.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4::testing {

// The parts of ctx that the conversion sequence hands its steps, without a
// pattern-folder session: every lookup on its own.
inline StepParts PartsOf(Context& ctx) {
  return {ctx.Process.Files, ctx.Run.Records, ctx.Process.Patterns, nullptr, ctx.Run.Facts};
}

// The step of the sequence that converts family (its first step).
inline StepFunction StepOf(std::string_view family) {
  for (const SequenceStep& step : SequenceSteps()) {
    if (family == step.family) return step.run;
  }
  return nullptr;
}

class BoreholeFixture : public ::testing::Test, public Workspace {
 protected:
  BoreholeFixture() {
    MakeFolder("DATA");
    MakeFolder("PAT");
    MakeFolder("OLDPAT");
    PutSetting("SYS/Dozozi32.ini", "C:\\PAT\\");
    PutSetting("SYS/Dozozi.ini", "C:\\OLDPAT\\");
    PointAt(ctx_);
  }

  // Points a context (one more process, say) at the folders of this workspace.
  void PointAt(Context& ctx) const {
    MapDrive(ctx.Process.Files.Drives, 'C');
    ctx.Process.Files.CurrentDrive = 'C';
    ctx.Process.Files.SystemDir = Path("SYS");
    ctx.Process.Patterns.PatternFolder = "C:\\PAT\\";
    ctx.Process.Patterns.OldPatternFolder = "C:\\OLDPAT\\";
    ctx.Run.TargetFolder = folder_;
  }

  // The lines of the file rel, each without its CR LF; the file must be there
  // and end every line with CR LF.
  std::vector<std::string> LinesOf(std::string_view rel) const {
    SCOPED_TRACE(rel);
    EXPECT_TRUE(Exists(rel)) << rel << " was not written";
    return CrLfLines(Get(rel));
  }

  // Runs step (a converter called on folder_ with the parts of ctx_ it
  // takes) over a disk that takes `bytes` more bytes, then puts the real file
  // system back.
  Status OnFullDisk(const std::function<Status()>& step, uint64_t bytes) {
    FaultyHostFs fs;
    fs.DiskFullAfter(bytes);
    ctx_.Process.Files.Fs = &fs;
    const Status status = step();
    ctx_.Process.Files.Fs = &RealHostFs();
    return status;
  }

  const std::string folder_ = "C:\\DATA";
  Context ctx_;
};

}  // namespace ver4::testing
