// The readers of the hatch-pattern files, old and new, and what is built from
// them: the composite pattern and its insertion into the KS files.
//
// Input: one byte of alternation flag and grid choice, then four parts split at
// the bytes 0xFF 0xFE: old control, old data, new control, new data.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "tables/composite_pattern.h"
#include "tables/pattern_files.h"

namespace {

using ver4::fuzz::Check;

std::vector<std::string_view> Split(std::string_view bytes) {
  std::vector<std::string_view> parts;
  while (parts.size() < 3) {
    const std::size_t at = bytes.find("\xFF\xFE");
    if (at == std::string_view::npos) break;
    parts.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + 2);
  }
  parts.push_back(bytes);
  while (parts.size() < 4) parts.push_back({});
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ver4;
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const std::vector<std::string_view> parts =
      Split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  // New files: whole records only, written back byte for byte.
  const std::vector<ControlRecord> control = ParseControlRecords(parts[2]);
  const std::vector<DataRecord> records = ParseDataRecords(parts[3]);
  Check(control.size() == parts[2].size() / kControlRecordSize);
  Check(records.size() == parts[3].size() / kDataRecordSize);
  Check(EncodeControlRecords(control) == parts[2].substr(0, control.size() * kControlRecordSize));
  Check(EncodeDataRecords(records) == parts[3].substr(0, records.size() * kDataRecordSize));

  // Old files: every component draws on the same pair.
  OldPatternFiles old;
  for (int i = 1; i <= 3; ++i) {
    old[i].control = ParseOldControlRecords(parts[0]);
    old[i].data = ParseOldDataRecords(parts[1]);
  }
  Check(old[1].control.size() == parts[0].size() / kOldControlRecordSize);
  const int16_t alternation = choice & 1;
  OldPatternGrid grid{};
  for (int i = 1; i <= 3; ++i) {
    for (int s = 0; s < 2; ++s) {
      if (choice & (1 << (2 * i + s - 1))) {
        const double first = old[i].control.empty() ? 1 : old[i].control[0].number;
        grid[i][s] = first >= -32768 && first <= 32767 ? static_cast<int16_t>(first) : 1;
      }
    }
  }
  const std::vector<DataRecord> composite = ComposePattern(old, alternation, grid);
  // Never more than the old data can give: doubled lines and headers, per soil
  // and component, and the separator.
  Check(composite.size() <= 2 * 3 * 2 * (old[1].data.size() + 1) + 2);

  std::vector<ControlRecord> new_control = control;
  std::vector<DataRecord> new_records = records;
  const int16_t n = NewPatternNumber(PatternNumbers(control));
  Check(n >= 1000 && n <= 4000);
  if (InsertPattern(new_control, new_records, n, composite)) {
    Check(new_control.size() == control.size() + 1);
    Check(new_records.size() <= records.size() + composite.size());
  } else {
    Check(EncodeControlRecords(new_control) == EncodeControlRecords(control));
    Check(new_records == records);
  }
  return 0;
}
