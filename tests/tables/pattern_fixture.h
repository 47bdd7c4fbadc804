#pragma once
// A context over a temporary drive C: that holds a pattern-data folder C:\PAT\,
// an old pattern-data folder C:\OLD\ and a system directory whose Dozozi.ini
// names the old folder; and builders of the bytes of pattern files.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "context.h"
#include "platform/texts.h"
#include "support/temp_dir.h"
#include "tables/pattern_files.h"

namespace ver4::testing {

class PatternFolderTest : public ::testing::Test {
 protected:
  PatternFolderTest() {
    dir.MakeFolder("PAT");
    dir.MakeFolder("OLD");
    dir.MakeFolder("SYS");
    dir.WriteFile("SYS/Dozozi.ini", "[OLD]\r\nC:\\OLD\\\r\n");
    Prepare(ctx);
  }

  // Points a context at the folders of this test.
  void Prepare(Context& c) {
    c.Drives.Set('C', dir.path());
    c.SystemDir = dir / "SYS";
    c.PatternFolder = "C:\\PAT\\";
    c.OldPatternFolder = "C:\\OLD\\";
  }

  std::string Pat(const std::string& name) const { return dir.ReadFile("PAT/" + name); }
  void WritePat(const std::string& name, const std::string& bytes) const {
    dir.WriteFile("PAT/" + name, bytes);
  }
  bool PatExists(const std::string& name) const { return dir.Exists("PAT/" + name); }
  void WriteOld(const std::string& name, const std::string& bytes) const {
    dir.WriteFile("OLD/" + name, bytes);
  }

  TempDir dir;
  Context ctx;
};

// Code page 932 bytes of a UTF-8 literal.
inline std::string J(std::u8string_view utf8) {
  return Cp932Text(utf8);
}

// Bytes of new control and data files.
inline std::string ControlBytes(const std::vector<std::array<int32_t, 3>>& records) {
  std::vector<ControlRecord> out;
  for (const auto& r : records) {
    out.push_back(NewControlRecord(r[0], r[1], static_cast<int16_t>(r[2])));
  }
  return EncodeControlRecords(out);
}

inline DataRecord D(int16_t a, int16_t b, int16_t c, int16_t d, int16_t e) {
  return DataRecord{{a, b, c, d, e}};
}

// A number text right-aligned in 4 bytes, as the old files hold them.
inline std::string Text4(const std::string& number) {
  std::string t = "    " + number;
  return t.substr(t.size() - 4);
}

// An old control record: first data record, pattern number, the rest blank.
inline std::string OldControl(const std::string& first, const std::string& number) {
  return Text4(first) + "    " + Text4(number) + std::string(24, ' ');
}

inline std::string OldData(const std::string& v1, const std::string& v2, const std::string& v3,
                           const std::string& v4, const std::string& v5) {
  return Text4(v1) + Text4(v2) + Text4(v3) + Text4(v4) + Text4(v5);
}

}  // namespace ver4::testing
