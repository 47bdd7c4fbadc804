/*
 * Turns pairs of hatch files, a control file that says where each pattern starts and a data file
 * of records, into patterns made of lines, for an old and a new record layout. Both layouts go
 * through the same walk over the data records, which stores the drawable lines and notes faults in
 * the pattern itself instead of giving up the whole file. Failures to read a file go to the
 * caller's notes. Separate text tables supply names, which carry a pattern number to look up among
 * the patterns read.
 */
#include "render/hatch.h"

#include <cmath>
#include <cstdint>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "tables/text_table.h"

namespace ver4 {
namespace {

// A value of a record taken as a count: NaN and what lies beyond the 32-bit
// range are held at its ends, so that a damaged number never overflows.
int64_t CountOf(double v) {
  // NaN must be caught first: it fails both comparisons below and would reach the cast, where the
  // result is undefined.
  if (std::isnan(v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483648LL;
  // Rounds to the nearest whole number, so a stored 2.9999 counts as 3; a plain cast would give 2.
  return static_cast<int64_t>(std::nearbyint(v));
}

bool Drawable(double v) {
  return std::isfinite(v) && v >= kHatchLowest && v <= kHatchHighest;
}

// Takes the number from pattern, so the callers set it before they walk the records.
std::string FaultText(const HatchPattern& pattern, std::string_view file,
                      std::u8string_view fault) {
  return Cp932Text(texts::kPatternAt) + std::to_string(pattern.number) + " (" + std::string(file) +
         ")" + Cp932Text(fault);
}

// Walks the records first to last (1-based, inclusive; last is the end of the
// data when the pattern has no end of its own) into out. value(record, i) is
// value i + 1 of a record.
template <typename Record, typename Value>
void WalkGroups(const std::vector<Record>& data, int64_t first, int64_t last, bool bounded,
                Value value, std::string_view file, HatchPattern& out) {
  const int64_t size = static_cast<int64_t>(data.size());
  // A new pattern may be empty (its last record the one before its first); an
  // old one always starts at a record of the file.
  const bool sound = bounded ? first >= 1 && first <= size + 1 && last >= first - 1 && last <= size
                             : first >= 1 && first <= size;
  // A pattern that starts inside the data is still read as far as it goes: with 10 records, first
  // 8 and last 12 give a fault, and records 8 to 10 are walked.
  if (!sound) {
    out.faults.push_back(FaultText(out, file, texts::kHatchOutsideData));
    if (first < 1 || first > size) return;
    if (last > size) last = size;
    if (last < first) return;
  }
  if (first > last) return;  // an empty pattern: no groups at all
  int64_t p = first;
  // The first record serves twice: its fifth value counts the groups, and its fourth counts the
  // lines of the first group. For 2 groups of 3 and 1 lines from record 1, record 1 is a head, 2
  // to 4 are lines, 5 is the next head and 6 its line; p ends at 7.
  const int64_t groups = CountOf(value(data[p - 1], 4));
  if (groups < 0) {
    out.faults.push_back(FaultText(out, file, texts::kHatchBadCount));
    return;
  }
  int64_t left_out = 0;
  bool cut = false;
  // A huge count from a damaged file does no harm to the running time: each group uses up at least
  // its head record, so the walk ends at last.
  for (int64_t k = 0; k < groups && !cut; ++k) {
    if (p > last) {
      cut = true;
      break;
    }
    const int64_t lines = CountOf(value(data[p - 1], 3));
    ++p;
    if (lines < 0) {
      // Lines stored from earlier groups stay in the pattern.
      out.faults.push_back(FaultText(out, file, texts::kHatchBadCount));
      return;
    }
    for (int64_t m = 0; m < lines; ++m) {
      if (p > last) {
        cut = true;
        break;
      }
      const Record& r = data[p - 1];
      ++p;
      HatchLine line{value(r, 0), value(r, 1), value(r, 2), value(r, 3)};
      // A line with one bad coordinate is dropped whole, not clipped, and is counted so that the
      // pattern gets one fault however many are dropped.
      if (Drawable(line.x1) && Drawable(line.y1) && Drawable(line.x2) && Drawable(line.y2)) {
        out.lines.push_back(line);
      } else {
        ++left_out;
      }
    }
  }
  if (cut) out.faults.push_back(FaultText(out, file, texts::kHatchCut));
  if (left_out > 0) out.faults.push_back(FaultText(out, file, texts::kHatchOutsideCell));
  // Without an end of its own, a pattern has last at the end of the data, so records left over
  // there say nothing about it.
  if (bounded && !cut && p <= last) {
    out.faults.push_back(FaultText(out, file, texts::kHatchExtraRecords));
  }
}

}  // namespace

// Gives one pattern for each control record, in the same order, even when it has faults or no
// lines.
std::vector<HatchPattern> ReadHatchPatterns(const std::vector<ControlRecord>& control,
                                            const std::vector<DataRecord>& data,
                                            std::string_view file_name) {
  std::vector<HatchPattern> out;
  out.reserve(control.size());
  for (const ControlRecord& c : control) {
    HatchPattern pattern;
    pattern.number = c.number;
    WalkGroups(
        data, c.first, c.last, true,
        [](const DataRecord& r, int i) { return static_cast<double>(r.v[i]); }, file_name, pattern);
    out.push_back(std::move(pattern));
  }
  return out;
}

std::vector<HatchPattern> ReadOldHatchPatterns(const std::vector<OldControlRecord>& control,
                                               const std::vector<OldDataRecord>& data,
                                               std::string_view file_name) {
  std::vector<HatchPattern> out;
  out.reserve(control.size());
  for (const OldControlRecord& c : control) {
    HatchPattern pattern;
    // CountOf keeps the value within 32 bits, so the narrowing to int loses nothing.
    pattern.number = static_cast<int>(CountOf(c.number));
    WalkGroups(
        data, CountOf(c.first), static_cast<int64_t>(data.size()), false,
        [](const OldDataRecord& r, int i) { return r.v[i]; }, file_name, pattern);
    out.push_back(std::move(pattern));
  }
  return out;
}

std::vector<HatchPattern> ReadHatchPatternFiles(FileServices& files, const std::string& folder,
                                                std::string_view control_name,
                                                std::string_view data_name, bool old_layout,
                                                std::vector<std::string>& notes) {
  std::string bytes[2];
  const std::string_view names[2] = {control_name, data_name};
  for (int i = 0; i < 2; ++i) {
    // The name is joined on directly, so folder must bring its own closing separator.
    const std::string path = folder + std::string(names[i]);
    if (!FileExists(files, path)) {
      notes.push_back(Cp932Text(texts::kNotDrawnMissing) + path);
      return {};
    }
    // Record sizes of the control file, the data file (old layout, new layout).
    const std::size_t record_size = old_layout
                                        ? (i == 0 ? kOldControlRecordSize : kOldDataRecordSize)
                                        : (i == 0 ? kControlRecordSize : kDataRecordSize);
    Status read = ReadWholeFileWithin(files, path, PatternFileBounds(record_size), bytes[i]);
    if (!read) {
      notes.push_back(read.text);
      // Either file failing gives no patterns at all, since neither is of use without the other.
      return {};
    }
  }
  if (old_layout) {
    return ReadOldHatchPatterns(ParseOldControlRecords(bytes[0]), ParseOldDataRecords(bytes[1]),
                                data_name);
  }
  return ReadHatchPatterns(ParseControlRecords(bytes[0]), ParseDataRecords(bytes[1]), data_name);
}

// When the first character already rules the field out, out is left untouched; after a conversion
// that is not finite it has been overwritten, so use it only on true.
bool ReadNumberField(std::string_view field, double& out) {
  const std::string t = Trim(field);
  if (t.empty()) return false;
  const char c = t[0];
  if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
  out = ValueOfText(t);
  return std::isfinite(out);
}

std::vector<PatternName> ReadPatternNames(FileServices& files, const std::string& folder,
                                          const std::vector<std::string_view>& tables,
                                          std::vector<std::string>& notes, bool& present) {
  std::vector<PatternName> names;
  present = false;
  for (std::string_view table_name : tables) {
    const std::string path = folder + std::string(table_name);
    TextTable table;
    Status read = ReadTextTable(files, path, table);
    if (!read) {
      notes.push_back(read.text);
      // One unreadable or missing table does not stop the others; present becomes true as soon as
      // one is found and read.
      continue;
    }
    if (!table.present) {
      notes.push_back(Cp932Text(texts::kNotDrawnMissing) + path);
      continue;
    }
    present = true;
    for (const TextRow& row : table.rows) {
      double code = 0, number = 0;
      // Rows without a number in both fields, such as a heading, are passed over without a note.
      if (!ReadNumberField(row[0], code) || !ReadNumberField(row[5], number)) continue;
      // Checked before the cast to int, which is undefined for a value out of range.
      if (std::fabs(number) > 2147483647.0) continue;
      names.push_back(
          PatternName{Trim(row[0]), Trim(row[1]), static_cast<int>(std::nearbyint(number))});
    }
  }
  return names;
}

// With duplicate numbers the first pattern wins. The pointer leads into patterns and holds only
// while that vector lives unchanged.
const HatchPattern* FindHatchPattern(const std::vector<HatchPattern>& patterns, int number) {
  for (const HatchPattern& p : patterns) {
    if (p.number == number) return &p;
  }
  return nullptr;
}

}  // namespace ver4
