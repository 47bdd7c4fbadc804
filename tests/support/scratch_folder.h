#pragma once
// A scratch workspace for converter tests: a temporary host folder mapped as
// drive T:, with a borehole folder T:\BORE and a pattern-data folder T:\PAT\.

#include <stdexcept>
#include <string>
#include <string_view>

#include "context.h"
#include "platform/cp932.h"
#include "support/temp_workspace.h"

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

// Code page 932 bytes of a UTF-8 literal of a test.
inline std::string Sj(std::u8string_view utf8) {
  auto converted =
      Utf8ToCp932(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  if (!converted) throw std::runtime_error("test text has no code page 932 form");
  return *converted;
}

}  // namespace ver4::testing
