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

#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "convert/data/steps.h"
#include "support/faulty_host_fs.h"
#include "support/test_text.h"
#include "support/workspace.h"

namespace ver4::testing {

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
    MapDrive(ctx.Drives, 'C');
    ctx.CurrentDrive = 'C';
    ctx.SystemDir = Path("SYS");
    ctx.PatternFolder = "C:\\PAT\\";
    ctx.OldPatternFolder = "C:\\OLDPAT\\";
    ctx.TargetFolder = folder_;
  }

  // The lines of the file rel, each without its CR LF; the file must be there
  // and end every line with CR LF.
  std::vector<std::string> LinesOf(std::string_view rel) const {
    SCOPED_TRACE(rel);
    EXPECT_TRUE(Exists(rel)) << rel << " was not written";
    return CrLfLines(Get(rel));
  }

  // Runs step on the borehole folder over a disk that takes `bytes` more bytes,
  // then puts the real file system back.
  Status OnFullDisk(StepFunction step, uint64_t bytes) {
    FaultyHostFs fs;
    fs.DiskFullAfter(bytes);
    ctx_.Fs = &fs;
    const Status status = step(ctx_, folder_);
    ctx_.Fs = &RealHostFs();
    return status;
  }

  const std::string folder_ = "C:\\DATA";
  Context ctx_;
};

}  // namespace ver4::testing
