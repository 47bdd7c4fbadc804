#pragma once
// Hatch patterns as drawings: the line records of each pattern of a pair of
// pattern files (control and data), walked group by group, with what is wrong
// with them.
//
// A pattern is a sequence of groups from its first data record on: a header
// (value 4 the number of line records that follow; value 5 of the first header
// the number of groups), then that many line records, each a line from (value
// 1, value 2) to (value 3, value 4) in the 64 x 64 cell that patterns are built
// in, x to the right and y downwards. A pattern of the new files ends at the
// last record its control record names; one of the old files (SIPAT.DAT,
// KSPAT.DAT, MAPAT.DAT with number texts) ends with its last group.
//
// A damaged pattern is read as far as it is sound: a control record pointing
// outside the data file gives no lines; a group cut short by the end of the
// pattern keeps the lines before the cut; a line with a point more than one
// cell outside the cell (beyond -64..128) is left out. Each such fault is
// reported in the pattern's faults, never by failing.

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"
#include "tables/pattern_files.h"

namespace ver4 {

struct HatchLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct HatchPattern {
  int number = 0;  // the pattern number of its control record
  std::vector<HatchLine> lines;
  // One text per fault (code page 932), each naming the pattern and its file.
  std::vector<std::string> faults;
};

// The smallest and largest coordinate of a line that is drawn.
inline constexpr double kHatchCell = 64.0;
inline constexpr double kHatchLowest = -64.0;
inline constexpr double kHatchHighest = 128.0;

// The patterns of a new control and data file, one per control record, in file
// order. file_name names the data file in the fault texts.
std::vector<HatchPattern> ReadHatchPatterns(const std::vector<ControlRecord>& control,
                                            const std::vector<DataRecord>& data,
                                            std::string_view file_name);
// The same for an old control and data file.
std::vector<HatchPattern> ReadOldHatchPatterns(const std::vector<OldControlRecord>& control,
                                               const std::vector<OldDataRecord>& data,
                                               std::string_view file_name);

// The patterns of the pair of files control_name and data_name in folder
// (drive-letter form ending with "\"), old or new layout. A missing or
// unreadable file gives no patterns and one text in notes; nothing is created.
std::vector<HatchPattern> ReadHatchPatternFiles(FileServices& files, const std::string& folder,
                                                std::string_view control_name,
                                                std::string_view data_name, bool old_layout,
                                                std::vector<std::string>& notes);

// A record of a soil table that names a hatch pattern: its code and name
// (code page 932, without blanks at both ends) and the pattern number of its
// sixth field.
struct PatternName {
  std::string code;
  std::string name;
  int pattern = 0;
};

// The records of the tables (KISHITU.TXT, XKISHITU.TXT ...) of folder, table
// after table, in file order; a record whose code or sixth field is not a
// number is left out. A missing or unreadable table adds a text to notes;
// present tells whether any table was there.
std::vector<PatternName> ReadPatternNames(FileServices& files, const std::string& folder,
                                          const std::vector<std::string_view>& tables,
                                          std::vector<std::string>& notes, bool& present);

// A number field: blanks around it, nothing else in front of it; false for
// an empty field, letters, or a number out of range.
bool ReadNumberField(std::string_view field, double& out);

// The first pattern numbered number; nullptr when there is none.
const HatchPattern* FindHatchPattern(const std::vector<HatchPattern>& patterns, int number);

}  // namespace ver4
