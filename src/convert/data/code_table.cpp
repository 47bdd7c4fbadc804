/*
 * Reads tables of numeric codes and names, and spells out a code field with them. CodeTable::Load
 * fills two maps from the rows, one for the last and one for the first row of a code. NameOfCode
 * picks the map and the keys by the column's lookup; Load must have succeeded before, or every
 * name comes out empty.
 */
#include "convert/data/code_table.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/files.h"
#include "records/format.h"

namespace ver4 {

Status ReadCodeTable(FileServices& files, const std::string& path, int field_count,
                     std::vector<Record>& records) {
  int64_t length = -1;
  if (Status measured = MeasureFile(files, path, length); !measured) return measured;
  // A negative length means no file; an empty file goes on to be read.
  if (length < 0) return MissingTableFailure(path);
  return ReadWholeRecords(files, path, field_count, records);
}

Status CodeTable::Load(FileServices& files) {
  if (loaded_) return Status::Ok();
  std::vector<Record> rows;
  if (Status read = ReadCodeTable(files, path_, fields_per_row_, rows); !read) return read;
  for (const Record& row : rows) {
    const double code = ValueOfText(row[0]);
    const std::string& name = row[static_cast<std::size_t>(name_field_ - 1)];
    // Assignment overwrites and emplace keeps: rows 5,A and 5,B leave B in last_ and A in first_.
    last_[code] = name;
    first_.emplace(code, name);
  }
  // Set only after a complete read, so a failed Load can be tried again.
  loaded_ = true;
  return Status::Ok();
}

namespace {
// Gives the lookups something lasting to refer to when no name is found.
const std::string kNoName;
}  // namespace

const std::string& CodeTable::LastMatchName(double key) const {
  if (key == 0) return kNoName;
  auto it = last_.find(key);
  return it == last_.end() ? kNoName : it->second;
}

const std::string& CodeTable::FirstMatchName(double key) const {
  auto it = first_.find(key);
  return it == first_.end() ? kNoName : it->second;
}

namespace {

// The three keys of a code x of a hierarchy: its hundreds (123 gives 100),
// its tens (120; 0 when the tens digit is 0) and x itself (0 when the units
// digit is 0).
std::array<double, 3> HierarchyKeys(double x) {
  // 105 gives 100, 0 and 105; LastMatchName turns the 0 into an empty name, so that level adds
  // nothing.
  const double hundreds = 100 * std::trunc(x / 100);
  const double tens_part = std::trunc(x / 10);
  const double tens = std::fmod(tens_part, 10) != 0 ? 10 * tens_part : 0;
  const double full = std::fmod(std::trunc(x), 10) != 0 ? x : 0;
  return {hundreds, tens, full};
}

}  // namespace

std::string NameOfCode(const Column& column, const CodeTable& table, std::string_view field) {
  const std::string code = GroupOf(column, field);
  switch (column.lookup) {
    case Lookup::kRoundedLastRow:
      return table.LastMatchName(std::nearbyint(ValueOfText(code)));
    case Lookup::kThreeCodesOfGroup: {
      // Each pair is taken as a number and rounded to a whole one.
      std::string names;
      // "010203" is looked up as 1, 2 and 3, the names joined without a separator.
      for (std::size_t place = 0; place < 3; ++place) {
        const int16_t pair = RoundToInt16(ValueOfText(MidChars(code, 2 * place, 2)));
        names += table.LastMatchName(pair);
      }
      return names;
    }
    case Lookup::kHundredsTensUnits: {
      std::string names;
      for (double key : HierarchyKeys(ValueOfText(code))) names += table.LastMatchName(key);
      return names;
    }
    case Lookup::kFirstRow:
      return table.FirstMatchName(ValueOfText(code));
    case Lookup::kRowOfNumber:
    case Lookup::kNone:
      break;
  }
  throw std::logic_error(std::string("the column ") + column.name + " names no lookup");
}

}  // namespace ver4
