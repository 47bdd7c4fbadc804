/*
 * Draws old patterns into one list of 16-bit data records and splices that list into the KS
 * control and data records held by a session. InsertCompositePattern drives the path: it loads and
 * parses the old files, ComposePattern builds the list, and InsertPattern makes room and stores
 * it. PlaceOfPattern decides the position without changing anything, so a refusal comes before the
 * first record moves. Record numbers in the files count from 1, while the vectors count from 0.
 */
#include "tables/composite_pattern.h"

#include <cmath>
#include <limits>

#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "settings/settings.h"
#include "tables/pattern_folder.h"
#include "tables/pattern_session.h"

namespace ver4 {
namespace {

// A real value stored into a 16-bit field: nearest, halves to even; a value
// beyond the 16-bit range (only a damaged old file holds one) is held at the end
// of the range.
int16_t Round16(double x) {
  // NaN fails both range comparisons below, so it has to be caught before the conversion.
  if (std::isnan(x)) return 0;
  if (x >= 32767.0) return 32767;
  if (x <= -32768.0) return -32768;
  return RoundToInt16(x);
}

int16_t Clamp16(int32_t x) {
  if (x > 32767) return 32767;
  if (x < -32768) return -32768;
  return static_cast<int16_t>(x);
}

// Copies the old pattern numbered cell of one component into out and returns
// the number of groups copied.
int32_t CopyOldPattern(const OldPatternPair& pair, int component, int16_t cell, double e,
                       double x_offset, std::vector<DataRecord>& out) {
  if (pair.control.empty()) return 0;
  const OldControlRecord* chosen = nullptr;
  for (const OldControlRecord& r : pair.control) {
    // Set before the test, so that the loop ends with the last record when no number matches.
    // Among records with the same number the first wins.
    chosen = &r;
    if (r.number == static_cast<double>(cell)) break;
  }
  const double first = std::nearbyint(chosen->first);
  // The negated form also refuses NaN. It guards the read of data[p] below: with 3 data records, a
  // first of 4 copies nothing.
  if (!(first >= 1.0 && first <= static_cast<double>(pair.data.size()))) return 0;
  std::size_t p = static_cast<std::size_t>(first) - 1;
  const std::vector<OldDataRecord>& data = pair.data;
  const int16_t group_count = Round16(data[p].v[4]);
  const bool base_soil = component == 2;
  int32_t copied_groups = 0;
  for (int32_t k = 0; k < group_count && p < data.size(); ++k) {
    const OldDataRecord& h = data[p++];
    const int16_t line_count = Round16(h.v[3]);
    // A doubled base-soil group must still state its line count in 16 bits.
    const int32_t wanted =
        std::min<int32_t>(std::max<int32_t>(line_count, 0), base_soil ? 16383 : 32767);
    // An index and not a reference, because the push_back calls below may reallocate out. The line
    // count in the header stays 0 until the lines really copied are known.
    const std::size_t header_at = out.size();
    out.push_back(
        DataRecord{{Round16(h.v[0]), Round16(h.v[1] * e), Round16(h.v[2]), 0, Round16(h.v[4])}});
    int32_t copied = 0;
    for (; copied < wanted && p < data.size(); ++copied) {
      const OldDataRecord& l = data[p++];
      // Scaled first, then shifted: with e 0.5 and x_offset 32, an old x of 10 becomes 37 and 64
      // becomes 64.
      const int16_t x1 = Round16(l.v[0] * e + x_offset);
      const int16_t y1 = Round16(l.v[1]);
      const int16_t x2 = Round16(l.v[2] * e + x_offset);
      const int16_t y2 = Round16(l.v[3]);
      out.push_back(DataRecord{{x1, y1, x2, y2, 0}});
      if (base_soil) out.push_back(DataRecord{{x1, Clamp16(y1 + 32), x2, Clamp16(y2 + 32), 0}});
    }
    // Counts records written, not old lines: 3 base-soil lines give 6, and the cap of 16383 gives
    // 32766, which still fits.
    out[header_at].v[3] = static_cast<int16_t>(base_soil ? 2 * copied : copied);
    ++copied_groups;
    if (copied < wanted) break;  // the old data file ended inside the group
  }
  return copied_groups;
}

struct OldFileNames {
  std::string_view control;
  std::string_view data;
};
// Indexed by component number. The loops over components start at 1, so entry 0 is only a filler.
constexpr std::array<OldFileNames, 4> kOldFiles = {{{"", ""},
                                                    {"SIPCNTL.DAT", "SIPAT.DAT"},
                                                    {"KSPCNTL.DAT", "KSPAT.DAT"},
                                                    {"MAPCNTL.DAT", "MAPAT.DAT"}}};

}  // namespace

std::vector<DataRecord> ComposePattern(const OldPatternFiles& old, int16_t alternation,
                                       const OldPatternGrid& grid) {
  const bool alternate = alternation == 1;
  const float e = alternate ? 0.5f : 1.0f;
  std::vector<DataRecord> out;
  int32_t groups = 0;
  for (int s = 0; s <= (alternate ? 1 : 0); ++s) {
    const double x_offset = s == 1 ? 32.0 : 0.0;
    for (int i = 1; i <= 3; ++i) {
      if (grid[i][s] == 0) continue;
      // Adds the groups really copied, which may be fewer than the old header states when its data
      // ends early.
      groups += CopyOldPattern(old[i], i, grid[i][s], static_cast<double>(e), x_offset, out);
    }
  }
  if (alternate) {
    // A group header whose fourth value announces one line, followed by that line: vertical at x
    // 36, from y 0 to y 64.
    out.push_back(DataRecord{{1, 0, 0, 1, 1}});
    out.push_back(DataRecord{{36, 0, 36, 64, 0}});
    ++groups;
  }
  // Each first header copied still carries the group count of its own old pattern. Two patterns of
  // 2 and 3 groups plus the separator make 6 here.
  if (!out.empty()) out[0].v[4] = Clamp16(groups);
  return out;
}

std::optional<PatternPlace> PlaceOfPattern(const std::vector<ControlRecord>& control,
                                           std::size_t data_records, int16_t n,
                                           std::size_t pattern_records) {
  const int64_t o = static_cast<int64_t>(pattern_records);
  const int64_t d = static_cast<int64_t>(data_records);
  // Summed in 64 bits, because control records hold record numbers in 32 bits.
  if (d + o > std::numeric_limits<int32_t>::max()) return std::nullopt;
  std::size_t first_moved = control.size();
  // Only the unbroken run at the end moves. For numbers 1000, 1005, 1002, 1010 and n 1003, the
  // walk stops at 1002, so first_moved is 3 and 1005 stays in front.
  while (first_moved > 0 && control[first_moved - 1].number >= n) {
    const ControlRecord& r = control[first_moved - 1];
    // A last of first - 1 is accepted as a pattern without records. The 64-bit sum keeps last + 1
    // from overflowing.
    if (!(1 <= r.first && int64_t{r.first} <= int64_t{r.last} + 1 && r.last <= d)) {
      return std::nullopt;
    }
    --first_moved;
  }
  int64_t q = 1;
  if (first_moved < control.size()) {
    q = control[first_moved].first;
  } else if (!control.empty()) {
    q = int64_t{control.back().last} + 1;
    // d + 1 is allowed: the new pattern then starts directly behind the existing data.
    if (!(1 <= q && q <= d + 1)) return std::nullopt;
  }
  return PatternPlace{first_moved, q};
}

bool InsertPattern(std::vector<ControlRecord>& control, std::vector<DataRecord>& data, int16_t n,
                   const std::vector<DataRecord>& composite) {
  const std::optional<PatternPlace> place =
      PlaceOfPattern(control, data.size(), n, composite.size());
  if (!place) return false;
  const int64_t o = static_cast<int64_t>(composite.size());
  const std::size_t first_moved = place->first_moved;
  const int64_t q = place->first_record;
  // Move the patterns up, the last one first and each from its last record
  // down, so that no record is overwritten before it has been copied.
  auto record = [&data](int64_t at) -> DataRecord& {
    // Grows the data on demand, which can invalidate references returned earlier.
    if (static_cast<int64_t>(data.size()) < at) data.resize(static_cast<std::size_t>(at));
    return data[static_cast<std::size_t>(at - 1)];
  };
  for (std::size_t t = control.size(); t > first_moved; --t) {
    ControlRecord& r = control[t - 1];
    // With o = 2 and a pattern in records 4 to 5, record 5 goes to 7 and then 4 to 6. The bounds
    // are read from r, so first and last may change only after this loop.
    for (int64_t b = r.last; b >= r.first; --b) {
      // A copy by value, since record(b + o) may resize data.
      const DataRecord copy = record(b);
      record(b + o) = copy;
    }
    r.first = static_cast<int32_t>(r.first + o);
    r.last = static_cast<int32_t>(r.last + o);
  }
  // Inserted after the shift, so that the loop above sees only old patterns. An empty composite
  // gets last = q - 1, the form PlaceOfPattern accepts.
  control.insert(control.begin() + static_cast<std::ptrdiff_t>(first_moved),
                 NewControlRecord(static_cast<int32_t>(q), static_cast<int32_t>(q + o - 1), n));
  for (int64_t i = 0; i < o; ++i) record(q + i) = composite[static_cast<std::size_t>(i)];
  return true;
}

int16_t NewPatternNumber(const std::vector<int16_t>& numbers) {
  // Starting at 999 makes 1000 the result for an empty list. Numbers 1004, 4000 and 1002 give
  // 1005; the result cannot exceed 4000, so the cast loses nothing.
  int32_t largest = 999;
  for (int16_t v : numbers) {
    if (v < 4000 && v > largest) largest = v;
  }
  return static_cast<int16_t>(largest + 1);
}

Status InsertCompositePattern(FileServices& files, const Settings& settings,
                              PatternSession& session, const std::string& old_folder, int16_t n,
                              int16_t alternation, const OldPatternGrid& grid) {
  OldPatternFiles old;
  // Without an old folder every component stays empty, and ComposePattern yields at most the
  // separator group.
  if (!old_folder.empty()) {
    for (int i = 1; i <= 3; ++i) {
      // Must select the same cells as ComposePattern: a component skipped here has no records to
      // copy there.
      const bool wanted = grid[i][0] != 0 || (alternation == 1 && grid[i][1] != 0);
      if (!wanted) continue;
      const std::string* bytes = nullptr;
      Status st =
          session.OldPatternFile(files, old_folder + std::string(kOldFiles[i].control), bytes);
      if (!st) return st;
      old[i].control = ParseOldControlRecords(*bytes);
      st = session.OldPatternFile(files, old_folder + std::string(kOldFiles[i].data), bytes);
      if (!st) return st;
      old[i].data = ParseOldDataRecords(*bytes);
    }
  }
  const std::vector<DataRecord> composite = ComposePattern(old, alternation, grid);

  // Both pointers lead to the session's own lists, which InsertPattern edits in place. Both are
  // fetched before either is changed, so a failed load leaves them without a half-made insertion.
  std::vector<ControlRecord>* control = nullptr;
  Status st = session.KsControl(files, control);
  if (!st) return st;
  std::vector<DataRecord>* data = nullptr;
  st = session.KsData(files, data);
  if (!st) return st;
  if (!InsertPattern(*control, *data, n, composite)) {
    return Status::Fail(Cp932Text(texts::kDamagedPatternFile) + settings.PatternFolder +
                        std::string(kKsControlName));
  }
  // Reached only after a successful insertion; a refused one has left both lists as they were.
  session.KsChanged();
  return Status::Ok();
}

Status AddCompositePattern(FileServices& files, const Settings& settings, PatternSession* session,
                           const std::string& old_folder, int16_t n, int16_t alternation,
                           const OldPatternGrid& grid) {
  // The work uses the session handed to the lambda, not the session pointer, which need not refer
  // to an active one.
  return InPatternSession(files, settings, session, [&](PatternSession& in) {
    return InsertCompositePattern(files, settings, in, old_folder, n, alternation, grid);
  });
}

}  // namespace ver4
