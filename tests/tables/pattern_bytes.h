#pragma once
// Builders of the bytes of pattern files: new control and data files, and the
// fixed-width text records of the old ones.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/pattern_files.h"

namespace ver4::testing {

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
