/*
 * Holds, as constant arrays, what each of the 23 conversion steps reads and writes, together with
 * the routines that shape a value for its column and tell what the shaping lost. A family ties its
 * arrays together by index: old files with their field counts, then tables, new files and columns
 * in written order. A converter finds its family by name and walks the columns; FitValue gives the
 * text to write, and FitAlteration compares that text with the value it came from. Nothing changes
 * at run time, so the spans and references handed out stay valid throughout the program.
 */
#include "convert/data/families.h"

#include <stdexcept>
#include <string>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "records/format.h"

namespace ver4 {

namespace {

using VS = ValueSource;
// A table is known by folder and name together: KISHITU.TXT and KONNYU.TXT, for example, are
// listed in both folders with different row layouts.
constexpr TableFolder kPat = TableFolder::kPattern;
constexpr TableFolder kOld = TableFolder::kOldPattern;

// The line number and depth that stand before a family's own columns. The depth is taken as text,
// its last seven characters, and is not read as a number, so its decimals stay as the old file
// wrote them.
constexpr Column kLineHead[] = {
    {.name = "line number", .source = VS::kLineNumber, .width = 3, .fit = Fit::kWholeLastChars},
    {.name = "depth", .source = VS::kField, .field = 2, .width = 7, .fit = Fit::kLastChars},
};

// An old file read whole when it is not empty, copied as it is.
constexpr int kCopied = 0;

// ---- Steps 1 and 2, the layer step (layers.cpp).
constexpr const char* kN1aOld[] = {"N1A.TXT"};
// Each count belongs to the old file at the same index and says how many fields make one record. A
// wrong count would shift the fields of the records that follow.
constexpr int kN1aFields[] = {8};
constexpr const char* kN1aNew[] = {"X1.txt"};
// The two numbers after the folder are the fields per row and the field that holds the name.
// KISHITU.TXT has three fields a row in the old folder and six in the pattern folder, with the
// name in field 2 of both.
constexpr TableUse kN1aTables[] = {
    // The old soil-name tables that spell out fields 3 to 8.
    {"KISHITU.TXT", kOld, 3, 2, TableNeed::kAtStartUp},
    {"SHITU.TXT", kOld, 3, 2, TableNeed::kAtStartUp},
    {"MAJIRI.TXT", kOld, 3, 2, TableNeed::kAtStartUp},
    // The descriptions and their pattern codes; a description that neither
    // holds is registered with a new hatch pattern drawn from the old ones.
    {"KISHITU.TXT", kPat, 6, 2, TableNeed::kRegistration},
    {"XKISHITU.TXT", kPat, 6, 2, TableNeed::kRegistration},
    {"KSPCNTL.DAT", kPat, 0, 0, TableNeed::kRegistration},
    {"KSPAT.DAT", kPat, 0, 0, TableNeed::kRegistration},
    {"SIPCNTL.DAT", kOld, 0, 0, TableNeed::kRegistration},
    {"SIPAT.DAT", kOld, 0, 0, TableNeed::kRegistration},
    {"KSPCNTL.DAT", kOld, 0, 0, TableNeed::kRegistration},
    {"KSPAT.DAT", kOld, 0, 0, TableNeed::kRegistration},
    {"MAPCNTL.DAT", kOld, 0, 0, TableNeed::kRegistration},
    {"MAPAT.DAT", kOld, 0, 0, TableNeed::kRegistration},
};
// The text of these columns only describes them; FitValue reads a column's text for constant
// columns alone. The code column has the source kTableCode, which ConvertDescribedRecords refuses
// with an exception, so this family needs a step of its own.
constexpr Column kN1aColumns[] = {
    {.name = "pattern code",
     .source = VS::kTableCode,
     .table = "KISHITU.TXT",
     .text = "the code of the description in KISHITU.TXT, registered when missing; empty for a "
             "layer without a description"},
    {.name = "description",
     .source = VS::kComputed,
     .field = 3,
     .table = "KISHITU.TXT",
     .lookup = Lookup::kFirstRow,
     .text = "admixture, soil-quality and base-soil names of fields 3 to 5 (MAJIRI.TXT, "
             "SHITU.TXT, KISHITU.TXT of the old folder), and for an alternation those of fields "
             "6 to 8, joined by the word for \"and\" and followed by the word for \"alternation\" "
             "(texts kAnd, "
             "kAlternation)"},
};

constexpr const char* kN4Old[] = {"N4.TXT"};
constexpr int kN4Fields[] = {4};
constexpr const char* kN4New[] = {"X4.txt"};
// The two files of one name work as a pair: the old one turns the record's code into a name, and
// the new one is searched for that name to give the new code. TableOf returns the first entry of a
// name, here the old folder's.
constexpr TableUse kN4Tables[] = {
    {"KONNYU.TXT", kOld, 3, 2, TableNeed::kAtStartUp},
    {"KONNYU.TXT", kPat, 2, 2, TableNeed::kAtStartUp},
};
// The code is led by zeros to four characters, so "12" becomes "0012", and an empty value becomes
// the "0000" that stands for no match.
constexpr Column kN4Columns[] = {
    {.name = "empty field", .source = VS::kConstant, .width = 7, .fit = Fit::kBlanks},
    {.name = "inclusion code",
     .source = VS::kTableCode,
     .table = "KONNYU.TXT",
     .width = 4,
     .fit = Fit::kZeroLed,
     .text = "the code of the first row of the new KONNYU.TXT with the inclusion's name; 0000 "
             "when none"},
    {.name = "inclusion name",
     .source = VS::kTableName,
     .field = 4,
     .table = "KONNYU.TXT",
     .lookup = Lookup::kFirstRow,
     .text = "from the old KONNYU.TXT"},
};

// ---- Steps 3, 4 and 17 (coded_records.cpp).
constexpr const char* kN11Old[] = {"N11.TXT"};
constexpr int kN11Fields[] = {4};
constexpr const char* kN11New[] = {"X11.txt"};
constexpr TableUse kN11Tables[] = {{"l10.txt", kPat, 2, 2, TableNeed::kAnyRecord}};
// Field 3 is used twice: as the code, led by zeros to three characters ("7" becomes "007"), and as
// the key of its description. The lookup receives the field as read, not the zero-led text.
constexpr Column kN11Columns[] = {
    {.name = "code", .source = VS::kField, .field = 3, .width = 3, .fit = Fit::kZeroLed},
    {.name = "description",
     .source = VS::kTableName,
     .field = 3,
     .table = "l10.txt",
     .lookup = Lookup::kHundredsTensUnits},
    {.name = "note", .source = VS::kField, .field = 4},
};

constexpr const char* kN3Old[] = {"N3.TXT", "N3_1.txt"};
// N3.TXT has four fields a record and N3_1.txt three. The second file is a companion read in step
// with the first, so its record n supplies the note of line n.
constexpr int kN3Fields[] = {4, 3};
constexpr const char* kN3New[] = {"X3.txt"};
constexpr TableUse kN3Tables[] = {{"L4.txt", kPat, 2, 2, TableNeed::kAnyRecord}};
// Group 6 pads or cuts a code field to six characters before it is written, so "0102" becomes
// "0102" and two blanks. On the name columns the group does not shape the name: FitValue applies
// it to kField columns only, and the lookup gets the field as read together with the column.
constexpr Column kN3Columns[] = {
    {.name = "first codes", .source = VS::kField, .field = 3, .group = 6},
    {.name = "first names",
     .source = VS::kTableName,
     .field = 3,
     .table = "L4.txt",
     .lookup = Lookup::kThreeCodesOfGroup,
     .group = 6},
    {.name = "second codes", .source = VS::kField, .field = 4, .group = 6},
    {.name = "second names",
     .source = VS::kTableName,
     .field = 4,
     .table = "L4.txt",
     .lookup = Lookup::kThreeCodesOfGroup,
     .group = 6},
    {.name = "note", .source = VS::kField, .field = 3, .file = 1, .text = "N3_1.txt, field 3"},
};

constexpr const char* kN13Old[] = {"N13.TXT"};
constexpr int kN13Fields[] = {3};
constexpr const char* kN13New[] = {"R13.txt"};
constexpr TableUse kN13Tables[] = {{"L4.txt", kPat, 2, 2, TableNeed::kAnyRecord}};
// The same pairing of codes and names as in kN3Columns, for a single code field and without a
// note.
constexpr Column kN13Columns[] = {
    {.name = "codes", .source = VS::kField, .field = 3, .group = 6},
    {.name = "names",
     .source = VS::kTableName,
     .field = 3,
     .table = "L4.txt",
     .lookup = Lookup::kThreeCodesOfGroup,
     .group = 6},
};

// ---- Steps 5 and 6 (numbered_lists.cpp). The working file <name>.tmp is
// written first and copied to the new file.
constexpr int kListFields[] = {3};
// Shared by N12 and G101, so a change here alters both X12.TXT and X120.TXT. One entry can come
// from several old records, so the entry number is not the number of the old record. The text is
// put in quotation marks and is never cut.
constexpr Column kListColumns[] = {
    {.name = "entry number", .source = VS::kLineNumber, .width = 3, .fit = Fit::kWholeLastChars},
    {.name = "depth",
     .source = VS::kField,
     .field = 2,
     .width = 7,
     .fit = Fit::kTwoDecimals,
     .text = "a blank depth in the first record counts as 0"},
    {.name = "text",
     .source = VS::kField,
     .field = 3,
     .fit = Fit::kQuoted,
     .text = "the texts of the records that follow with a blank depth appended"},
};
constexpr const char* kN12Old[] = {"N12.TXT"};
constexpr const char* kN12New[] = {"X12.TXT"};
constexpr const char* kG101Old[] = {"G101.TXT"};
constexpr const char* kG101New[] = {"X120.TXT"};

// ---- Step 7 (value_records.cpp): the side files are carried over whole.
constexpr const char* kN5Old[] = {"N5.TXT", "N5.hed", "N5.hd2"};
// The counts stand in the order of kN5Old. A count of kCopied makes ConvertDescribedRecords skip
// the file when it opens companions, so no column may take a value from the two side files.
constexpr int kN5Fields[] = {10, kCopied, kCopied};
constexpr const char* kN5New[] = {"X5.txt", "X5.hed", "X5.hd2"};
// The count per 30 cm depends on the order of its operations. A count of 10 over an interval of 20
// gives 30 / 20 = 1.5, times 10 = 15; over an interval of 7 it gives 42.857, cut to 42. The other
// columns lose their trailing blanks first, since the last three characters of a padded field
// could otherwise be blanks instead of digits.
constexpr Column kN5Columns[] = {
    {.name = "count", .source = VS::kField, .field = 3, .width = 3, .fit = Fit::kTrimmedLastChars},
    {.name = "count per 30 cm",
     .source = VS::kComputed,
     .width = 3,
     .fit = Fit::kLastChars,
     .text = "30 / field 4, times field 3, in double precision, cut toward zero; field 3 when "
             "field 4 is 0"},
    {.name = "interval",
     .source = VS::kField,
     .field = 4,
     .width = 3,
     .fit = Fit::kTrimmedLastChars},
    {.name = "value 5",
     .source = VS::kField,
     .field = 5,
     .width = 3,
     .fit = Fit::kTrimmedLastChars},
    {.name = "value 6",
     .source = VS::kField,
     .field = 6,
     .width = 3,
     .fit = Fit::kTrimmedLastChars},
    {.name = "value 7",
     .source = VS::kField,
     .field = 7,
     .width = 3,
     .fit = Fit::kTrimmedLastChars},
    {.name = "value 8",
     .source = VS::kField,
     .field = 8,
     .width = 3,
     .fit = Fit::kTrimmedLastChars},
    {.name = "value 9",
     .source = VS::kField,
     .field = 9,
     .width = 3,
     .fit = Fit::kTrimmedLastChars},
    {.name = "value 10",
     .source = VS::kField,
     .field = 10,
     .width = 3,
     .fit = Fit::kTrimmedLastChars},
};

// ---- Steps 8 to 13 (paired_codes.cpp): two codes of one table per depth.
constexpr int kPairedFields[] = {4};
// One use defines the old file name, the table and the four columns of a family: base G30 makes
// kG30Old with "G30.TXT", kG30Tables and kG30Columns. The argument row_fields serves twice, as the
// fields per row and as the name's field, so the name must be the last field of a row. The code is
// padded to six characters by its group, and only the trimming in its fit keeps the last two
// characters from being blanks: "12" stays "12".
#define VER4_PAIRED(base, table_name, row_fields)                         \
  constexpr const char* k##base##Old[] = {#base ".TXT"};                  \
  constexpr TableUse k##base##Tables[] = {                                \
      {table_name, kPat, row_fields, row_fields, TableNeed::kAnyRecord}}; \
  constexpr Column k##base##Columns[] = {                                 \
      {.name = "first code",                                              \
       .source = VS::kField,                                              \
       .field = 3,                                                        \
       .group = 6,                                                        \
       .width = 2,                                                        \
       .fit = Fit::kTrimmedLastChars},                                    \
      {.name = "first name",                                              \
       .source = VS::kTableName,                                          \
       .field = 3,                                                        \
       .table = table_name,                                               \
       .lookup = Lookup::kRoundedLastRow,                                 \
       .group = 6},                                                       \
      {.name = "second code",                                             \
       .source = VS::kField,                                              \
       .field = 4,                                                        \
       .group = 6,                                                        \
       .width = 2,                                                        \
       .fit = Fit::kTrimmedLastChars},                                    \
      {.name = "second name",                                             \
       .source = VS::kTableName,                                          \
       .field = 4,                                                        \
       .table = table_name,                                               \
       .lookup = Lookup::kRoundedLastRow,                                 \
       .group = 6},                                                       \
  };
// The uses follow the step order 8 to 13, which is not the numeric order of the names: G34 and G35
// come before G32 and G33.
VER4_PAIRED(G30, "L19.txt", 2)
VER4_PAIRED(G31, "L13.txt", 2)
VER4_PAIRED(G34, "L16.txt", 2)
// L17.txt alone has three fields a row: the code, an unused field, the name.
VER4_PAIRED(G35, "L17.txt", 3)
VER4_PAIRED(G32, "L14.txt", 2)
VER4_PAIRED(G33, "L15.txt", 2)
#undef VER4_PAIRED
constexpr const char* kG30New[] = {"R30.txt"};
// The new names stand outside the macro because their prefix differs from that of the old files,
// and each array must match the base name that kFamilies joins it with.
constexpr const char* kG31New[] = {"R31.txt"};
constexpr const char* kG34New[] = {"R34.txt"};
constexpr const char* kG35New[] = {"R35.txt"};
constexpr const char* kG32New[] = {"R32.txt"};
constexpr const char* kG33New[] = {"R33.txt"};

// ---- Steps 14, 15, 16 and 23 (value_records.cpp).
constexpr const char* kG41Old[] = {"G41.TXT", "G41A.txt", "G41B.txt"};
// Five fields for G41.TXT, six for G41A.txt and four for G41B.txt. The order is that of kG41Old,
// and the file numbers in the columns refer to it.
constexpr int kG41Fields[] = {5, 6, 4};
constexpr const char* kG41New[] = {"R41.txt"};
// The new line takes the main file first, then file 2 (G41B.txt) and only then file 1 (G41A.txt).
// Sorting these rows by file number would change the layout of R41.txt.
constexpr Column kG41Columns[] = {
    {.name = "value 3", .source = VS::kField, .field = 3, .width = 3, .fit = Fit::kLastChars},
    {.name = "value 4", .source = VS::kField, .field = 4, .width = 3, .fit = Fit::kLastChars},
    {.name = "value 5", .source = VS::kField, .field = 5, .width = 3, .fit = Fit::kLastChars},
    {.name = "B value 3",
     .source = VS::kField,
     .field = 3,
     .file = 2,
     .width = 3,
     .fit = Fit::kLastChars},
    {.name = "B value 4",
     .source = VS::kField,
     .field = 4,
     .file = 2,
     .width = 3,
     .fit = Fit::kLastChars},
    {.name = "A value 3",
     .source = VS::kField,
     .field = 3,
     .file = 1,
     .width = 3,
     .fit = Fit::kLastChars},
    {.name = "A value 4",
     .source = VS::kField,
     .field = 4,
     .file = 1,
     .width = 3,
     .fit = Fit::kLastChars},
    {.name = "A value 5",
     .source = VS::kField,
     .field = 5,
     .file = 1,
     .width = 3,
     .fit = Fit::kLastChars},
    {.name = "A value 6",
     .source = VS::kField,
     .field = 6,
     .file = 1,
     .width = 3,
     .fit = Fit::kLastChars},
};

constexpr const char* kMitudoOld[] = {"MITUDO.TXT"};
constexpr int kMitudoFields[] = {4};
constexpr const char* kMitudoNew[] = {"X14.txt"};
// The two empty columns are constants written as 3 and 11 blanks; they keep their places in the
// line although no old field feeds them.
constexpr Column kMitudoColumns[] = {
    {.name = "density", .source = VS::kField, .field = 3},
    {.name = "value", .source = VS::kField, .field = 4},
    {.name = "empty field", .source = VS::kConstant, .width = 3, .fit = Fit::kBlanks},
    {.name = "empty field", .source = VS::kConstant, .width = 11, .fit = Fit::kBlanks},
};

constexpr const char* kG72Old[] = {"G72.TXT"};
constexpr int kG72Fields[] = {6};
constexpr const char* kG72New[] = {"R72.txt"};
// The last two values tie the table to old file 0 and its field 5. L18b.txt is read when a record
// first holds a code there, so a file without codes converts without needing the table.
constexpr TableUse kG72Tables[] = {{"L18b.txt", kPat, 2, 2, TableNeed::kRecordWithCode, 0, 5}};
// A code "5" is written as "005" and "12" as "012": two zeros are put before it and the last three
// characters kept. The name is measured in bytes, not characters, so a double-byte character that
// would cross the third byte is lost and a blank takes its place.
constexpr Column kG72Columns[] = {
    {.name = "value 3",
     .source = VS::kField,
     .field = 3,
     .width = 3,
     .fit = Fit::kLeadTrimmedLastChars},
    {.name = "value 4", .source = VS::kField, .field = 4, .width = 3, .fit = Fit::kTwoZerosLed},
    {.name = "empty field", .source = VS::kConstant},
    {.name = "code", .source = VS::kField, .field = 5, .width = 3, .fit = Fit::kTwoZerosLed},
    {.name = "name",
     .source = VS::kTableName,
     .field = 5,
     .table = "L18b.txt",
     .lookup = Lookup::kFirstRow,
     .width = 3,
     .fit = Fit::kFirstBytes,
     .text = "empty for the code 0"},
    {.name = "note", .source = VS::kField, .field = 6},
};

constexpr const char* kG9033Old[] = {"G9033.TXT"};
constexpr int kG9033Fields[] = {6};
constexpr const char* kG9033New[] = {"L202.txt"};
// With the line head before them these columns make 15 fields, 3, 7, 7 and twelve times 9 wide,
// which are the widths of a row of L200.txt and L201.txt. The 11 blank fields after the one value
// complete the twelve.
constexpr Column kG9033Columns[] = {
    {.name = "depth", .source = VS::kField, .field = 3, .width = 7, .fit = Fit::kLastChars},
    {.name = "value", .source = VS::kField, .field = 6, .width = 9, .fit = Fit::kLastChars},
    {.name = "empty field", .source = VS::kConstant, .width = 9, .fit = Fit::kBlanks, .repeat = 11},
};

// ---- Step 18 (flag_records.cpp): merged by depth, N6.txt first at a depth.
// A table with old_file -1 is needed by a record of either file.
constexpr const char* kX6Old[] = {"N6.txt", "G40.txt"};
constexpr int kX6Fields[] = {8, 8};
constexpr const char* kX6New[] = {"X6.txt"};
// L9.txt names the items of N6.txt (old file 0) and L22.txt those of G40.txt (old file 1), so the
// same flag position can mean different items in the two files. The other two tables serve records
// of both.
constexpr TableUse kX6Tables[] = {
    {"L100.txt", kPat, 2, 2, TableNeed::kAnyRecord, -1},
    {"L9.txt", kOld, 2, 2, TableNeed::kAnyRecord, 0},
    {"L22.txt", kOld, 2, 2, TableNeed::kAnyRecord, 1},
    {"L23.txt", kPat, 4, 2, TableNeed::kAnyRecord, -1},
};
// The item number, name and mark each fill 20 columns, and those three repeat counts must stay
// equal for every item to keep its number, name and mark. The mark is a constant whose text is the
// value itself: "1" set to the right of nine characters.
constexpr Column kX6Columns[] = {
    {.name = "line number", .source = VS::kLineNumber, .width = 3, .fit = Fit::kWholeLastChars},
    {.name = "depth text", .source = VS::kField, .field = 2},
    {.name = "code", .source = VS::kField, .field = 3},
    {.name = "code name",
     .source = VS::kTableName,
     .field = 3,
     .table = "L23.txt",
     .lookup = Lookup::kFirstRow},
    {.name = "depth",
     .source = VS::kField,
     .field = 4,
     .width = 7,
     .fit = Fit::kTwoDecimals,
     .text = "also the merge order"},
    {.name = "bottom", .source = VS::kField, .field = 5, .width = 7, .fit = Fit::kTwoDecimals},
    {.name = "value 6", .source = VS::kField, .field = 6, .width = 3, .fit = Fit::kWholeLastChars},
    {.name = "value 7", .source = VS::kField, .field = 7, .width = 3, .fit = Fit::kWholeLastChars},
    {.name = "item number",
     .source = VS::kTableCode,
     .field = 8,
     .table = "L100.txt",
     .width = 2,
     .fit = Fit::kWholeLastChars,
     .text = "the item of each set flag of field 8 (its first 15 characters; flag k set when "
             "character k is 1), named by L9.txt or L22.txt; the first 20 items met, ascending; "
             "empty when the record does not set it",
     .repeat = 20},
    {.name = "item name",
     .source = VS::kTableName,
     .field = 8,
     .table = "L100.txt",
     .lookup = Lookup::kRowOfNumber,
     .text = "empty when the record does not set it",
     .repeat = 20},
    {.name = "item mark",
     .source = VS::kConstant,
     .width = 9,
     .fit = Fit::kLastChars,
     .text = "1",
     .repeat = 20},
};

// ---- Step 19 (interval_records.cpp).
constexpr const char* kX7Old[] = {"N7.txt"};
constexpr int kX7Fields[] = {7};
constexpr const char* kX7New[] = {"X7.txt"};
constexpr TableUse kX7Tables[] = {{"L8.txt", kOld, 3, 2, TableNeed::kAnyRecord}};
// The last three kinds of column fill 20 places each: ten code columns of two places. Their repeat
// counts belong together, and a change of one without the others would break the pairs.
constexpr Column kX7Columns[] = {
    {.name = "line number", .source = VS::kLineNumber, .width = 3, .fit = Fit::kWholeLastChars},
    {.name = "depth text", .source = VS::kField, .field = 2},
    {.name = "empty field", .source = VS::kConstant, .width = 2, .fit = Fit::kBlanks},
    {.name = "empty field", .source = VS::kConstant},
    {.name = "top", .source = VS::kField, .field = 4, .width = 7, .fit = Fit::kTwoDecimals},
    {.name = "bottom", .source = VS::kField, .field = 5, .width = 7, .fit = Fit::kTwoDecimals},
    {.name = "empty field", .source = VS::kConstant, .width = 3, .fit = Fit::kBlanks},
    {.name = "length",
     .source = VS::kComputed,
     .text = "(bottom - top) x 100 in single precision, cut toward zero; three blanks when "
             "bottom is 0"},
    {.name = "code",
     .source = VS::kField,
     .field = 3,
     .width = 2,
     .fit = Fit::kWholeLastChars,
     .text = "twice, in the pair of its code column: the first ten codes of L8.txt met, "
             "ascending; empty in the other columns",
     .repeat = 20},
    {.name = "code name",
     .source = VS::kTableName,
     .field = 3,
     .table = "L8.txt",
     .lookup = Lookup::kFirstRow,
     .text = "twice, in the pair of its code column",
     .repeat = 20},
    {.name = "value 6 and value 7",
     .source = VS::kField,
     .field = 6,
     .text = "fields 6 and 7 in the pair of its code column",
     .repeat = 20},
};

// ---- Steps 20 and 21 (depth_tables.cpp): one row per distinct depth.
constexpr Column kDepthHead[] = {
    {.name = "row number", .source = VS::kLineNumber, .width = 3, .fit = Fit::kWholeLastChars},
    {.name = "interval",
     .source = VS::kComputed,
     .width = 7,
     .fit = Fit::kTwoDecimals,
     .text = "to the next depth; in the last row the largest interval value (field 2) of the "
             "records read for it"},
    {.name = "depth",
     .source = VS::kField,
     .field = 3,
     .width = 7,
     .fit = Fit::kTwoDecimals,
     .text = "every distinct depth of the files, ascending"},
};
// The argument is the index in the family's old files, given to all four columns so that a report
// names the right file. The expansion ends with a comma, so uses follow one another without one
// between them.
#define VER4_GROUP_OF_FOUR(old_file)                                                        \
  {.name = "value A",                                                                       \
   .source = VS::kField,                                                                    \
   .field = 4,                                                                              \
   .file = old_file,                                                                        \
   .width = 9,                                                                              \
   .fit = Fit::kTwoDecimals,                                                                \
   .text = "nine blanks when the file holds no record at the row's depth"},                 \
      {.name = "value B",                                                                   \
       .source = VS::kField,                                                                \
       .field = 5,                                                                          \
       .file = old_file,                                                                    \
       .width = 9,                                                                          \
       .fit = Fit::kTwoDecimals},                                                           \
      {.name = "A / B",                                                                     \
       .source = VS::kComputed,                                                             \
       .file = old_file,                                                                    \
       .width = 9,                                                                          \
       .fit = Fit::kTwoDecimals,                                                            \
       .text = "A / B cut toward zero to two decimals in single precision; 0 when B is 0"}, \
      {.name = "value C",                                                                   \
       .source = VS::kField,                                                                \
       .field = 6,                                                                          \
       .file = old_file,                                                                    \
       .width = 9,                                                                          \
       .fit = Fit::kTwoDecimals},
// The order decides the place in the row: ConvertToL200 gives file i the group that starts at
// position 4 + 4 * i, so G9053.txt starts at 4, G9054.txt at 8 and G9055.txt at 12.
constexpr const char* kL200Old[] = {"G9053.txt", "G9054.txt", "G9055.txt"};
// The merge reads these files with a literal six fields per record, so a change of the counts here
// has to be made there as well.
constexpr int kL200Fields[] = {6, 6, 6};
constexpr const char* kL200New[] = {"L200.txt"};
// A column's index plus one is its position in the row of the merge. TellRowAlterations picks
// columns by index: 0 for the row number, 2 for the depth and 3 as the model of every value
// column. A column put in before index 3, or a first value column unlike the rest, would make its
// reports wrong. The merge formats with literal widths of 7 and 9, which must agree with the
// widths given here.
constexpr Column kL200Columns[] = {kDepthHead[0], kDepthHead[1], kDepthHead[2],
                                   VER4_GROUP_OF_FOUR(0) VER4_GROUP_OF_FOUR(1)
                                       VER4_GROUP_OF_FOUR(2)};
#undef VER4_GROUP_OF_FOUR
// ConvertToL201 picks these files by index: the first fills position 6 and the second position 4,
// so exchanging the names would exchange their columns.
constexpr const char* kL201Old[] = {"G9051.txt", "G90511.txt"};
constexpr int kL201Fields[] = {6, 6};
constexpr const char* kL201New[] = {"L201.txt"};
// The value of the second file stands first. Positions 4 and 6 hold the two values, while 5 and 7
// to 15 are the blanks with which the merge starts each row, so the row has 15 fields like that of
// L200.txt.
constexpr Column kL201Columns[] = {
    kDepthHead[0],
    kDepthHead[1],
    kDepthHead[2],
    {.name = "value C of G90511.txt",
     .source = VS::kField,
     .field = 6,
     .file = 1,
     .width = 9,
     .fit = Fit::kTwoDecimals,
     .text = "nine blanks when the file holds no record at the row's depth"},
    {.name = "empty field", .source = VS::kConstant, .width = 9, .fit = Fit::kBlanks},
    {.name = "value C of G9051.txt",
     .source = VS::kField,
     .field = 6,
     .file = 0,
     .width = 9,
     .fit = Fit::kTwoDecimals,
     .text = "nine blanks when the file holds no record at the row's depth"},
    {.name = "empty field", .source = VS::kConstant, .width = 9, .fit = Fit::kBlanks, .repeat = 9},
};

// ---- Step 22 (copy_only.cpp).
constexpr const char* kG100Old[] = {"G100.TXT"};
// The file is carried over without being split into records, which is why the family has neither
// tables nor columns.
constexpr int kG100Fields[] = {kCopied};
constexpr const char* kG100New[] = {"K100.TXT"};

using FS = FamilyShape;

// The fixed order of the families, as in the table of sequence.cpp.
constexpr FamilyDescription kFamilies[] = {
    {1, "N1A", kN1aOld, kN1aFields, kN1aTables, kN1aNew, kN1aColumns, FS::kLayers, false,
     "layers.cpp"},
    {2, "N4", kN4Old, kN4Fields, kN4Tables, kN4New, kN4Columns, FS::kLayers, false, "layers.cpp"},
    {3, "N11", kN11Old, kN11Fields, kN11Tables, kN11New, kN11Columns, FS::kRecords, false,
     "coded_records.cpp"},
    {4, "N3", kN3Old, kN3Fields, kN3Tables, kN3New, kN3Columns, FS::kRecords, false,
     "coded_records.cpp"},
    {5,
     "N12",
     kN12Old,
     kListFields,
     {},
     kN12New,
     kListColumns,
     FS::kList,
     false,
     "numbered_lists.cpp"},
    {6,
     "G101",
     kG101Old,
     kListFields,
     {},
     kG101New,
     kListColumns,
     FS::kList,
     false,
     "numbered_lists.cpp"},
    {7, "N5", kN5Old, kN5Fields, {}, kN5New, kN5Columns, FS::kRecords, false, "value_records.cpp"},
    {8, "G30", kG30Old, kPairedFields, kG30Tables, kG30New, kG30Columns, FS::kRecords, false,
     "paired_codes.cpp"},
    {9, "G31", kG31Old, kPairedFields, kG31Tables, kG31New, kG31Columns, FS::kRecords, false,
     "paired_codes.cpp"},
    {10, "G34", kG34Old, kPairedFields, kG34Tables, kG34New, kG34Columns, FS::kRecords, false,
     "paired_codes.cpp"},
    {11, "G35", kG35Old, kPairedFields, kG35Tables, kG35New, kG35Columns, FS::kRecords, false,
     "paired_codes.cpp"},
    {12, "G32", kG32Old, kPairedFields, kG32Tables, kG32New, kG32Columns, FS::kRecords, false,
     "paired_codes.cpp"},
    {13, "G33", kG33Old, kPairedFields, kG33Tables, kG33New, kG33Columns, FS::kRecords, false,
     "paired_codes.cpp"},
    {14,
     "G41",
     kG41Old,
     kG41Fields,
     {},
     kG41New,
     kG41Columns,
     FS::kRecords,
     false,
     "value_records.cpp"},
    {15,
     "MITUDO",
     kMitudoOld,
     kMitudoFields,
     {},
     kMitudoNew,
     kMitudoColumns,
     FS::kRecords,
     false,
     "value_records.cpp"},
    {16, "G72", kG72Old, kG72Fields, kG72Tables, kG72New, kG72Columns, FS::kRecords, false,
     "value_records.cpp"},
    {17, "N13", kN13Old, kN13Fields, kN13Tables, kN13New, kN13Columns, FS::kRecords, false,
     "coded_records.cpp"},
    {18, "N6", kX6Old, kX6Fields, kX6Tables, kX6New, kX6Columns, FS::kFlags, true,
     "flag_records.cpp"},
    {19, "N7", kX7Old, kX7Fields, kX7Tables, kX7New, kX7Columns, FS::kIntervals, true,
     "interval_records.cpp"},
    {20,
     "G9053",
     kL200Old,
     kL200Fields,
     {},
     kL200New,
     kL200Columns,
     FS::kMergedByDepth,
     false,
     "depth_tables.cpp"},
    {21,
     "G9051",
     kL201Old,
     kL201Fields,
     {},
     kL201New,
     kL201Columns,
     FS::kMergedByDepth,
     false,
     "depth_tables.cpp"},
    {22, "G100", kG100Old, kG100Fields, {}, kG100New, {}, FS::kCopy, false, "copy_only.cpp"},
    {23,
     "G9033",
     kG9033Old,
     kG9033Fields,
     {},
     kG9033New,
     kG9033Columns,
     FS::kRecords,
     false,
     "value_records.cpp"},
};

}  // namespace

// Judged by the number and not by the text, so "0" and "000" both count as holding no code.
bool HoldsCode(std::string_view text) {
  return ValueOfText(text) != 0;
}

// Given apart from the families, so that a step which writes the line head and a check that
// predicts it work from the same two columns.
std::span<const Column> LineHeadColumns() {
  return kLineHead;
}

// The families stand in step order, 1 to 23. The span refers to a constant array and may be kept.
std::span<const FamilyDescription> AllFamilies() {
  return kFamilies;
}

// The name must match exactly, letter case included. It is not always the stem of each old file:
// "N6" also covers G40.txt, and "G9053" stands for three files. An unknown name is a mistake in
// the calling code and therefore throws instead of returning a failure status.
const FamilyDescription& FamilyNamed(std::string_view name) {
  for (const FamilyDescription& family : kFamilies) {
    if (name == family.name) return family;
  }
  throw std::logic_error("no description of the family " + std::string(name));
}

// Gives the first entry of that name, whatever its folder. Where a family lists one name for both
// folders, as N1A does with KISHITU.TXT, the entry listed first is the one returned.
const TableUse& TableOf(const FamilyDescription& family, std::string_view table) {
  for (const TableUse& use : family.tables) {
    if (table == use.name) return use;
  }
  throw std::logic_error("the family " + std::string(family.name) + " describes no table " +
                         std::string(table));
}

// Padded with blanks or cut to the group's length, counted from the left: with group 6, "12" gains
// four blanks and a seventh character is dropped. Group 0 leaves the field as it is.
std::string GroupOf(const Column& column, std::string_view field) {
  if (column.group == 0) return std::string(field);
  return LeftAligned(field, static_cast<std::size_t>(column.group));
}

// Works in two stages: it chooses the text to shape (the column's own text, the grouped field, or
// the value unchanged), then applies the column's fit to it. Nothing is reported from here;
// FitAlteration has to be asked whether the result still holds the whole value.
std::string FitValue(const Column& column, std::string_view value) {
  // A constant column fits its own text; the group shapes an old field, not
  // a name looked up from it.
  const std::string grouped = column.source == ValueSource::kConstant ? std::string(column.text)
                              : column.source == ValueSource::kField  ? GroupOf(column, value)
                                                                      : std::string(value);
  const auto width = static_cast<std::size_t>(column.width);
  switch (column.fit) {
    case Fit::kAsRead:
      return grouped;
    case Fit::kLastChars:
      return RightAligned(grouped, width);
    case Fit::kTrimmedLastChars:
      // Trailing blanks go first because the width keeps the end of the text: "12" padded to six
      // characters would otherwise leave only blanks in a column of two.
      return RightAligned(TrimRight(grouped), width);
    case Fit::kLeadTrimmedLastChars:
      return RightAligned(TrimLeft(grouped), width);
    case Fit::kFirstChars:
      return LeftAligned(grouped, width);
    case Fit::kFirstBytes:
      // Counts bytes where kFirstChars counts characters, so a double-byte character takes up two
      // of the width.
      return LeftAlignedBytes(grouped, width);
    case Fit::kZeroLed:
      // Leading blanks are removed first; they would otherwise take the places that the zeros
      // should fill.
      return ZeroPadded(TrimLeft(grouped), width);
    case Fit::kTwoZerosLed:
      // Adds exactly two zeros and keeps the last characters: at width 3, "7" gives "007" and
      // "1234" gives "234".
      return RightChars("00" + TrimLeft(grouped), width);
    case Fit::kTwoDecimals:
      // The text passes through single precision, so a long number can change in its last digits.
      // At width 7, "1.5" gives "1.50" with three blanks before it.
      return FormatFixed2(width, SingleOfText(grouped));
    case Fit::kWholeLastChars:
      // Going through a number drops padding zeros: "007" gives "7" after two blanks at width 3. A
      // number longer than the width loses its leading digits, so 1234 becomes "234".
      return RightAligned(NumberText(SingleOfText(grouped)), width);
    case Fit::kBlanks:
      // The value is dropped whatever it holds; FitAlteration tells when that loses something.
      return std::string(width, ' ');
    case Fit::kQuoted:
      return "\"" + grouped + "\"";
  }
  return grouped;
}

namespace {

// Line ends are not blanks here; PlainNumber passes over them itself.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A text without the blanks around it and the zeros before it: two texts that
// give the same are one value padded two ways.
std::string_view Kept(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  // Zero, however written without a point, and an empty text both end up empty: "000", "0" and ""
  // are alike. Zeros behind a sign stay, so "-05" and "-5" still differ and are left to
  // PlainNumber.
  return text;
}

// A number written plainly as the old program reads it (blanks anywhere
// ignored, a sign, digits, one point), in one form for every way of writing
// it: "-012.50" and "-12.5" both give "-12.5", "" and "0.00" both "0".
// Nullopt for a text that is not wholly such a number (letters, an exponent).
std::optional<std::string> PlainNumber(std::string_view text) {
  // The digits are gathered without the point, whose place is kept in point_at. For "-012.50" they
  // are "01250" with the point at 3; the parts "012" and "50" are then stripped to "12" and "5".
  std::string digits;
  bool negative = false, point = false, any_digit = false, sign_allowed = true;
  std::size_t point_at = 0;
  for (char c : text) {
    if (IsBlank(c) || c == '\n' || c == '\r') continue;
    // A sign counts only before the first digit or point. A later or second one falls through to
    // the last branch, so "1-2" is no number.
    if (sign_allowed && (c == '+' || c == '-')) {
      negative = c == '-';
      sign_allowed = false;
      continue;
    }
    sign_allowed = false;
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      any_digit = true;
    } else if (c == '.' && !point) {
      point = true;
      point_at = digits.size();
    } else {
      return std::nullopt;
    }
  }
  // Without a point all digits belong to the whole part and the fraction is empty.
  if (!point) point_at = digits.size();
  std::string whole = digits.substr(0, point_at), fraction = digits.substr(point_at);
  while (!whole.empty() && whole.front() == '0') whole.erase(0, 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!any_digit && (negative || point)) return std::nullopt;  // "-" or "." alone
  // Decided before the sign is put back, so "-0.00" gives "0" and equals a plain zero.
  if (whole.empty() && fraction.empty()) return std::string("0");
  std::string out = negative ? "-" : "";
  out += whole.empty() ? "0" : whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// Whether a number text and the number fitted from it differ only by blanks
// around, zeros before, and zeros after the point ("1.5" and "  1.50", "7" and
// "7.00"), told without taking either apart: most numbers are written so.
bool SameDecimalText(std::string_view read, std::string_view fitted) {
  // Zeros at the end are dropped only when there is a point; without this test "100" and "1" would
  // pass as equal. A point left bare goes too, so "7.00" becomes "7".
  const auto trimmed = [](std::string_view text) {
    text = Kept(text);
    if (text.find('.') != std::string_view::npos) {
      while (!text.empty() && text.back() == '0') text.remove_suffix(1);
      if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    }
    return text;
  };
  const std::string_view kept = Kept(read);
  if (kept.find('.') != kept.rfind('.')) return false;  // two points: no number
  return trimmed(read) == trimmed(fitted);
}

// Decimals of a plain number ("1.234" has 3).
std::size_t DecimalsOf(const std::string& plain) {
  // The text comes from PlainNumber without zeros at the end of its fraction, so "1.500" counts
  // one decimal and is not taken for a number with too many.
  const std::size_t point = plain.find('.');
  return point == std::string::npos ? 0 : plain.size() - point - 1;
}

}  // namespace

// For a caller that has only the value: it fits the value first and then compares.
std::optional<std::u8string_view> FitAlteration(const Column& column, std::string_view value) {
  return FitAlteration(column, value, FitValue(column, value));
}

// Gives the reason why the fitted text no longer holds the value, or nullopt when nothing was
// lost. The text passed as fitted must be what FitValue gives for the same column and value, since
// every test compares the two. The tests run from cheap to costly, and the first that applies
// decides the reason.
std::optional<std::u8string_view> FitAlteration(const Column& column, std::string_view value,
                                                std::string_view fitted) {
  // FitValue ignores the value of such a column, so nothing of the record can be lost in it.
  if (column.source == ValueSource::kConstant) return std::nullopt;
  // Written as read, or padded another way: nothing to look into (most
  // values; a group makes its own field first).
  const bool grouped_itself = column.source == ValueSource::kField && column.group > 0;
  // A grouped field may not take the short way over equal kept texts: seven zeros in a group of
  // six lose a character, yet both texts are empty once their zeros are stripped.
  if (fitted == value || (!grouped_itself && Kept(fitted) == Kept(value))) return std::nullopt;
  // The group cuts an old field to its length first.
  if (column.source == ValueSource::kField && column.group > 0 &&
      CharCount(TrimRight(value)) > static_cast<std::size_t>(column.group)) {
    // Trailing blanks were not counted, so a field that is merely padded beyond its group is not
    // reported.
    return texts::kAlteredCut;
  }
  std::string grouped_field;
  std::string_view grouped = value;
  if (column.source == ValueSource::kField && column.group > 0) {
    // From here on the fitted text is compared with the grouped field, since that is what the fit
    // worked on.
    grouped_field = GroupOf(column, value);
    grouped = grouped_field;
  }
  switch (column.fit) {
    case Fit::kAsRead:
    case Fit::kQuoted:
      return std::nullopt;
    case Fit::kBlanks:
      // Blanks and zeros count as nothing to lose, so only a field with other content is reported.
      if (Kept(grouped).empty()) return std::nullopt;
      return texts::kAlteredBlanked;
    case Fit::kLastChars:
    case Fit::kTrimmedLastChars:
    case Fit::kLeadTrimmedLastChars:
    case Fit::kFirstChars:
    case Fit::kFirstBytes:
    case Fit::kZeroLed:
    case Fit::kTwoZerosLed: {
      if (Kept(fitted) == Kept(grouped)) return std::nullopt;
      // A double-byte character the width cut in two leaves a blank at the end.
      const auto width = static_cast<std::size_t>(column.width);
      // A blank in the last place may also be padding or part of the value. It marks a divided
      // character only when the value reaches the full width and has something other than a blank
      // at that byte.
      if (column.fit == Fit::kFirstBytes && width > 0 && fitted.size() == width &&
          fitted.back() == ' ' && grouped.size() >= width && grouped[width - 1] != ' ') {
        return texts::kAlteredCharCut;
      }
      return texts::kAlteredCut;
    }
    case Fit::kTwoDecimals:
    case Fit::kWholeLastChars: {
      // Settles most numbers without building strings. Those it cannot match, such as "-01.5"
      // against "-1.50", are compared in plain form below.
      if (SameDecimalText(grouped, fitted)) return std::nullopt;
      const std::optional<std::string> before = PlainNumber(grouped);
      // Letters or an exponent mean that the field was not plainly a number, whatever the fitting
      // made of it.
      if (!before) return texts::kAlteredNotNumber;
      const std::optional<std::string> after = PlainNumber(fitted);
      if (after && *after == *before) return std::nullopt;
      // Asked before the width, so a number that has too many decimals and is also too long is
      // reported for its decimals. "1.234" written as "1.23" ends here.
      if (column.fit == Fit::kTwoDecimals && DecimalsOf(*before) > 2)
        return texts::kAlteredDecimals;
      // The number as written before the width: longer than the column, cut.
      const std::string whole = column.fit == Fit::kTwoDecimals
                                    ? FormatFixed2(64, SingleOfText(grouped))
                                    : NumberText(SingleOfText(grouped));
      // The number is formatted again without the column's limit to see its full length:
      // "123456.5" becomes "123456.50", nine characters, too many for a column of seven.
      if (CharCount(Trim(whole)) > static_cast<std::size_t>(column.width)) {
        return texts::kAlteredCut;
      }
      // What remains fits the width but has changed in single precision: "131072.01" has no exact
      // single value and is written as "131072.02" in a column of nine.
      return texts::kAlteredRounded;
    }
  }
  // Each case above returns, so only a fit without a case of its own gets here and counts as
  // unaltered.
  return std::nullopt;
}

}  // namespace ver4
