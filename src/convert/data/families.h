#pragma once
// The description of every old file family, once: its old files and the
// fields of a record, the code tables it needs and when, its new files, and
// each column of a new line: the old field or table value it comes from, its
// width and how a value is fitted into it. The converters take their files,
// tables and columns from here; the checks before a run derive from here every
// table a folder's data will need. The table of sequence.cpp stays the index:
// each of its entries names the description of its step.
//
// Where a converter's logic does not fit a column list (the layer step, the
// flag and interval records, the merged depth tables) the description still
// names its inputs, tables and columns, and its columns say where each value
// comes from and how it is fitted, so that every place a value is cut,
// wrapped, rounded or blanked has a name.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ver4 {

// Where a code table lies.
enum class TableFolder {
  kPattern,     // PatternFolder
  kOldPattern,  // OldPatternFolder (Dozozi.ini), read again by the step
};

// When a step reads a table.
enum class TableNeed {
  // The first record of the old file (old_file) needs it.
  kAnyRecord,
  // The first record whose field code_field holds a code other than 0.
  kRecordWithCode,
  // Read when the program starts, whatever the data: not a matter of the
  // folder's checks.
  kAtStartUp,
  // Read or changed when a layer's description is not yet registered; the
  // checks before the run follow the registrations of the layer step.
  kRegistration,
};

struct TableUse {
  const char* name;
  TableFolder folder;
  int row_fields;  // fields of one row as the step reads it
  int name_field;  // the field that holds the name
  TableNeed need;
  int old_file = 0;    // index in old_files of the file whose records need it;
                       // -1: a record of any of them
  int code_field = 0;  // kRecordWithCode: the field that holds the code
};

// Where the value of a column comes from.
enum class ValueSource {
  kField,       // field `field` of the old file `file` (0 the main one)
  kTableName,   // the name of the code of field `field`, from table `table`
  kLineNumber,  // the line's number, from 1
  kComputed,    // computed from fields of the record (see note)
  kConstant,    // the text `text`
  kTableCode,   // the code that table `table` gives the value (see note)
};

// How a code of a field is looked up in a table.
enum class Lookup {
  kNone,
  // The field made exactly `group` characters, taken as a number and rounded
  // to a whole one; the last row of that code names it, 0 names nothing.
  kRoundedLastRow,
  // The three two-character codes of the group, each rounded to a whole
  // number; their names (last row of a code) joined; 0 names nothing.
  kThreeCodesOfGroup,
  // The hundreds (123 gives 100), the tens (120; none when the tens digit is
  // 0) and the code itself (none when the units digit is 0), names joined.
  kHundredsTensUnits,
  // The code as a number; the first row of that code names it.
  kFirstRow,
  // The row of that number, from 1 (the items of the flag records).
  kRowOfNumber,
};

// How a value is fitted into its column.
enum class Fit {
  kAsRead,                // the value whole, as long as it is
  kLastChars,             // blanks before, the last `width` characters kept
  kTrimmedLastChars,      // trailing blanks removed, then kLastChars
  kLeadTrimmedLastChars,  // leading blanks removed, then kLastChars
  kFirstChars,            // blanks after, the first `width` characters kept
  kFirstBytes,            // blanks after, the first `width` bytes kept (a
                          // double-byte character cut in two becomes a blank)
  kZeroLed,               // leading blanks removed, zeros before, last `width` kept
  kTwoZerosLed,           // leading blanks removed, "00" before, last `width` kept
                          // (an empty value gives "00")
  kTwoDecimals,           // a number with two decimals, cut toward zero, blanks
                          // before to `width`
  kWholeLastChars,        // a number written whole, then kLastChars
  kBlanks,                // `width` blanks, whatever the data
  kQuoted,                // the value whole between double quotes
};

struct Column {
  const char* name;
  ValueSource source;
  int field = 0;  // the old field, 1-based (for kField, kTableName)
  int file = 0;   // index in old_files (0 the main file)
  const char* table = nullptr;
  Lookup lookup = Lookup::kNone;
  // The field first made exactly group characters long (blanks appended, the
  // first kept) before it is fitted or looked up; 0: taken as read.
  int group = 0;
  int width = 0;  // 0: as long as the value
  Fit fit = Fit::kAsRead;
  const char* text = "";  // kConstant: the text; otherwise a note
  int repeat = 1;         // columns of this description in a row
};

// How the converter goes through the old files.
enum class FamilyShape {
  kRecords,        // record by record, through the line head and `columns`
  kList,           // a numbered list of whole entries
  kCopy,           // copied byte for byte
  kLayers,         // the layer step (layers, then inclusions): descriptions
                   // registered as they are met
  kFlags,          // merged by depth, each set flag an item column
  kIntervals,      // each code a code column of its own
  kMergedByDepth,  // one row per distinct depth of the files
};

struct FamilyDescription {
  int step;
  const char* name;                        // the base name of its first old file, such as "G31"
  std::span<const char* const> old_files;  // the main file first, then companions and side files
  std::span<const int> fields;             // fields of a record, per old file (0: copied whole)
  std::span<const TableUse> tables;
  std::span<const char* const> new_files;
  std::span<const Column> columns;
  FamilyShape shape;
  // A family read only with an old pattern-data folder: without one its old
  // files stay as they are.
  bool needs_old_folder = false;
  const char* converter = "";  // the file of src/convert/data that converts it
};

// Whether the text of a code field holds a code (a number other than 0).
bool HoldsCode(std::string_view text);

// Whether a record needs the table use: every record for kAnyRecord, one
// whose code field holds a code for kRecordWithCode, none for a table read at
// start-up or on a registration. field(k) gives field k (1-based) of the
// record. The converters load a table by it, and the checks before a run
// predict by it which tables a folder's data need.
template <typename FieldOf>
bool RecordNeedsTable(const TableUse& use, const FieldOf& field) {
  switch (use.need) {
    case TableNeed::kAnyRecord:
      return true;
    case TableNeed::kRecordWithCode:
      return HoldsCode(field(use.code_field));
    case TableNeed::kAtStartUp:
    case TableNeed::kRegistration:
      break;
  }
  return false;
}

// The line head that a record-by-record step writes before its columns: the
// line number and the depth of field 2.
std::span<const Column> LineHeadColumns();

// Every family, in the order of the conversion sequence.
std::span<const FamilyDescription> AllFamilies();

// The family of that name ("G31", "N1A" ...); it must exist.
const FamilyDescription& FamilyNamed(std::string_view name);

// The table use of family named table; it must exist.
const TableUse& TableOf(const FamilyDescription& family, std::string_view table);

// value fitted into column: an old field made as its group asks, then the
// column's fit (the sources are the caller's). A kConstant column fits its
// own text whatever value is; kBlanks gives its blanks.
std::string FitValue(const Column& column, std::string_view value);

// The field made as column.group asks (the field itself when group is 0).
std::string GroupOf(const Column& column, std::string_view field);

// Whether fitting value into column writes something other than the value,
// and why: the text of texts.inc that says so (kAlteredCut, kAlteredDecimals,
// kAlteredRounded, kAlteredNotNumber, kAlteredCharCut, kAlteredBlanked), or
// nullopt when FitValue keeps it. Blanks or zeros put before or after a value,
// trailing blanks trimmed, and an empty number written as 0 keep it; a cut, a
// dropped decimal, a single-precision rounding, a double-byte character cut in
// two, text that is no number, a value blanked do not. A kConstant column
// holds no old value and alters nothing. The converters record an alteration
// by it, the checks before a run predict them by it, and a reader of the new
// files tells by it which of its differences the conversion reported.
std::optional<std::u8string_view> FitAlteration(const Column& column, std::string_view value);
// The same for the text FitValue(column, value) already gave.
std::optional<std::u8string_view> FitAlteration(const Column& column, std::string_view value,
                                                std::string_view fitted);

}  // namespace ver4
