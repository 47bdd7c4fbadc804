#pragma once
// Composite hatch patterns: a new KS pattern drawn from the old soil-quality,
// base-soil and admixture patterns of a description's parts, inserted into
// KSPCNTL.DAT and KSPAT.DAT of PatternFolder under its new pattern number,
// ahead of the patterns numbered at or above it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "tables/pattern_files.h"
#include "tables/soil_pattern.h"

namespace ver4 {

struct FileServices;
struct Settings;
class PatternSession;

// The old control and data records of one component (1 soil quality, 2 base
// soil, 3 admixture; index 0 unused), as far as they were read.
struct OldPatternPair {
  std::vector<OldControlRecord> control;
  std::vector<OldDataRecord> data;
};
using OldPatternFiles = std::array<OldPatternPair, 4>;

// The composite record list of the old patterns named by grid: for soil 0, and
// soil 1 when alternation is 1, the patterns of components 1, 2 and 3 whose grid
// cell is not 0; base-soil lines doubled 32 lower; in an alternation every x
// halved and the second soil shifted 32 right, then the separator group. Value
// 5 of the first record is the number of groups. Every value is rounded half to
// even into 16 bits. An old pattern is looked up by its number in the control
// records (the last record when none has it; nothing when there is none), and
// is copied only as far as its data records exist.
std::vector<DataRecord> ComposePattern(const OldPatternFiles& old, int16_t alternation,
                                       const OldPatternGrid& grid);

// Where pattern n of pattern_records records goes into the KS files whose
// control records and count of data records are given: the first control
// record that moves (control.size() when none does) and the first data record
// (from 1) of the new pattern. nullopt when a control record that the
// insertion relies on points outside the data records, or the data records
// would grow past their limit. The insertion and the checks before a run both
// decide by it.
struct PatternPlace {
  std::size_t first_moved = 0;
  int64_t first_record = 1;
};
std::optional<PatternPlace> PlaceOfPattern(const std::vector<ControlRecord>& control,
                                           std::size_t data_records, int16_t n,
                                           std::size_t pattern_records);

// Inserts composite as pattern n: the patterns numbered n and above at the end
// of control move one control record and composite.size() data records towards
// the end; the new pattern takes the place of the first of them, or follows the
// last pattern when none moves. False, changing nothing, when a control record
// that the insertion relies on points outside the data records.
bool InsertPattern(std::vector<ControlRecord>& control, std::vector<DataRecord>& data, int16_t n,
                   const std::vector<DataRecord>& composite);

// The new pattern number for the KS pattern numbers: one more than the largest
// number below 4000, and at least 1000.
int16_t NewPatternNumber(const std::vector<int16_t>& numbers);

// Builds pattern n from the old patterns of old_folder (its control and data
// files are created empty where missing, as the old random-access open did) and
// inserts it into the KS files of the session.
// A failure names the KS files of the PatternFolder of settings.
Status InsertCompositePattern(FileServices& files, const Settings& settings,
                              PatternSession& session, const std::string& old_folder, int16_t n,
                              int16_t alternation, const OldPatternGrid& grid);

// The same in session when it is active, else in a session of its own.
Status AddCompositePattern(FileServices& files, const Settings& settings, PatternSession* session,
                           const std::string& old_folder, int16_t n, int16_t alternation,
                           const OldPatternGrid& grid);

}  // namespace ver4
