#pragma once
// A scratch workspace for converter tests: a temporary host folder mapped as
// drive T:, with a borehole folder T:\BORE and a pattern-data folder T:\PAT\.

#include <string>
#include <string_view>

#include "context.h"
#include "platform/cp932.h"
#include "support/temp_workspace.h"
#include "support/test_text.h"

namespace ver4::testing {

class ScratchFolder : public TempWorkspace {
 public:
  ScratchFolder() {
    MakeFolder("BORE");
    MakeFolder("PAT");
    ctx.Drives.Set('T', Root());
    ctx.CurrentDrive = 'T';
    ctx.PatternFolder = "T:\\PAT\\";
  }

  // The borehole folder in drive-letter form, without a final "\".
  std::string Folder() const { return "T:\\BORE"; }
  // The bytes of rel, or "<missing>".
  std::string Read(const std::string& rel) const {
    return Exists(rel) ? TempWorkspace::Read(rel) : "<missing>";
  }

  Context ctx;
};

}  // namespace ver4::testing
