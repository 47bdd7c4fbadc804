// The family descriptions: the sequence table and the descriptions name the
// same families in the same order; every column names what it reads from its
// own family; the fits place a value as their names say.

#include "convert/data/families.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/data/sequence.h"
#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/test_text.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

TEST(FamilyDescriptions, TheSequenceTableIndexesEveryDescriptionInItsOrder) {
  const auto steps = SequenceSteps();
  const auto families = AllFamilies();
  EXPECT_EQ(families.size(), 23u);
  ASSERT_EQ(steps.size(), families.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FamilyDescription& family = families[i];
    SCOPED_TRACE(family.name);
    EXPECT_EQ(family.step, static_cast<int>(i + 1));
    EXPECT_EQ(steps[i].step, family.step);
    EXPECT_STREQ(steps[i].family, family.name);
    EXPECT_STREQ(steps[i].converter, family.converter);
    EXPECT_EQ(&FamilyNamed(family.name), &family);
    // The index line names every old and new file of the description.
    const std::string files = steps[i].files;
    for (const char* name : family.old_files)
      EXPECT_NE(files.find(name), std::string::npos) << name;
    for (const char* name : family.new_files)
      EXPECT_NE(files.find(name), std::string::npos) << name;
    ASSERT_EQ(family.fields.size(), family.old_files.size());
    EXPECT_GT(family.fields[0], family.shape == FamilyShape::kCopy ? -1 : 0);
  }
}

// What the converters and the checks before a run rely on: a column reads a
// field its old file has and a table its family names; a record-by-record
// family reads only tables of PatternFolder that its data decide on, and has
// only columns the shared step fills.
TEST(FamilyDescriptions, EveryColumnNamesWhatItsFamilyReads) {
  for (const FamilyDescription& family : AllFamilies()) {
    SCOPED_TRACE(family.name);
    for (const Column& column : family.columns) {
      SCOPED_TRACE(column.name);
      EXPECT_GE(column.repeat, 1);
      ASSERT_GE(column.file, 0);
      ASSERT_LT(static_cast<std::size_t>(column.file), family.old_files.size());
      if (column.source == ValueSource::kField || column.source == ValueSource::kTableName) {
        EXPECT_GE(column.field, 1);
        EXPECT_LE(column.field, family.fields[static_cast<std::size_t>(column.file)]);
      }
      if (column.table != nullptr) {
        EXPECT_NO_THROW(TableOf(family, column.table));
      }
      if (column.source == ValueSource::kTableName) {
        EXPECT_NE(column.table, nullptr);
        EXPECT_NE(column.lookup, Lookup::kNone);
      }
      if (family.shape == FamilyShape::kRecords) {
        EXPECT_NE(column.source, ValueSource::kLineNumber);
        EXPECT_NE(column.source, ValueSource::kTableCode);
      }
    }
    for (const TableUse& use : family.tables) {
      SCOPED_TRACE(use.name);
      EXPECT_GE(use.old_file, -1);
      EXPECT_LT(use.old_file, static_cast<int>(family.old_files.size()));
      if (use.need == TableNeed::kRecordWithCode) {
        EXPECT_GE(use.code_field, 1);
        EXPECT_LE(use.code_field, family.fields[static_cast<std::size_t>(use.old_file)]);
      }
      if (family.shape == FamilyShape::kRecords) {
        EXPECT_EQ(use.folder, TableFolder::kPattern);
        EXPECT_TRUE(use.need == TableNeed::kAnyRecord || use.need == TableNeed::kRecordWithCode);
        EXPECT_LE(use.name_field, use.row_fields);
      }
    }
  }
}

// The layer step's registrations change the tables its description names.
TEST(FamilyDescriptions, TheLayerStepNamesTheTablesItsRegistrationsChange) {
  std::vector<std::string> changed;
  for (const TableUse& use : FamilyNamed("N1A").tables) {
    if (use.need == TableNeed::kRegistration && use.folder == TableFolder::kPattern) {
      changed.push_back(use.name);
    }
  }
  EXPECT_EQ(changed,
            (std::vector<std::string>{std::string(kKishituName), std::string(kXKishituName),
                                      std::string(kKsControlName), std::string(kKsDataName)}));
}

// The one decision by which a converter reads a table and the checks before a
// run ask for it: G72.TXT needs L18b.txt only for a record with a code.
TEST(FamilyDescriptions, ARecordNeedsATableAsItsUseSays) {
  const TableUse& names = TableOf(FamilyNamed("G72"), "L18b.txt");
  struct Case {
    const char* code;
    bool needs;
  };
  for (const Case& c :
       {Case{"3", true}, Case{" 12", true}, Case{"0", false}, Case{"", false}, Case{"  ", false}}) {
    const auto field = [&c](int k) { return k == 5 ? std::string(c.code) : std::string("9"); };
    EXPECT_EQ(RecordNeedsTable(names, field), c.needs) << "code '" << c.code << "'";
  }
  const auto any = [](int) { return std::string(); };
  EXPECT_TRUE(RecordNeedsTable(TableOf(FamilyNamed("G31"), "L13.txt"), any));
  EXPECT_FALSE(RecordNeedsTable(FamilyNamed("N1A").tables[0], any));  // read at start-up
}

// The lines of the families whose converters place their columns themselves
// have the width their layouts fix.
TEST(FamilyDescriptions, FixedLayoutsCountTheirColumns) {
  struct Layout {
    const char* family;
    int columns;
  };
  for (const Layout& layout : {Layout{"N6", 68}, Layout{"N7", 68}, Layout{"G9053", 15},
                               Layout{"G9051", 15}, Layout{"G9033", 13}}) {
    int count = 0;
    for (const Column& column : FamilyNamed(layout.family).columns) count += column.repeat;
    EXPECT_EQ(count, layout.columns) << layout.family;
  }
}

TEST(FamilyDescriptions, FitsPlaceAValueAsTheirNamesSay) {
  struct Case {
    Column column;
    std::string value;
    std::string fitted;
  };
  const Case cases[] = {
      {{.name = "last", .source = ValueSource::kField, .width = 2, .fit = Fit::kLastChars},
       "123",
       "23"},
      {{.name = "last", .source = ValueSource::kField, .width = 3, .fit = Fit::kLastChars},
       "5",
       "  5"},
      {{.name = "trimmed",
        .source = ValueSource::kField,
        .width = 3,
        .fit = Fit::kTrimmedLastChars},
       "7  ",
       "  7"},
      {{.name = "lead trimmed",
        .source = ValueSource::kField,
        .width = 3,
        .fit = Fit::kLeadTrimmedLastChars},
       "    12",
       " 12"},
      // The group first: six characters, then the trailing blanks go.
      {{.name = "group",
        .source = ValueSource::kField,
        .group = 6,
        .width = 2,
        .fit = Fit::kTrimmedLastChars},
       "1234567",
       "56"},
      {{.name = "first", .source = ValueSource::kField, .width = 4, .fit = Fit::kFirstChars},
       "ab",
       "ab  "},
      {{.name = "zero", .source = ValueSource::kField, .width = 3, .fit = Fit::kZeroLed},
       " 7",
       "007"},
      {{.name = "two zeros", .source = ValueSource::kField, .width = 3, .fit = Fit::kTwoZerosLed},
       "",
       "00"},
      {{.name = "two zeros", .source = ValueSource::kField, .width = 3, .fit = Fit::kTwoZerosLed},
       " 1234",
       "234"},
      {{.name = "decimals", .source = ValueSource::kField, .width = 7, .fit = Fit::kTwoDecimals},
       "2.579",
       "   2.57"},
      {{.name = "whole", .source = ValueSource::kField, .width = 3, .fit = Fit::kWholeLastChars},
       "4.0",
       "  4"},
      {{.name = "blanks", .source = ValueSource::kConstant, .width = 3, .fit = Fit::kBlanks},
       "x",
       "   "},
      {{.name = "constant", .source = ValueSource::kConstant, .text = "fixed"}, "x", "fixed"},
      {{.name = "mark",
        .source = ValueSource::kConstant,
        .width = 9,
        .fit = Fit::kLastChars,
        .text = "1"},
       "",
       "        1"},
      {{.name = "quoted", .source = ValueSource::kField, .fit = Fit::kQuoted}, "a b", "\"a b\""},
      // A name looked up from a grouped field keeps its length.
      {{.name = "name", .source = ValueSource::kTableName, .group = 6, .fit = Fit::kAsRead},
       "abcdefgh",
       "abcdefgh"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitValue(c.column, c.value), c.fitted) << c.column.name << " of " << c.value;
  }
  // The first bytes: a double-byte character cut in two becomes a blank.
  const Column bytes{
      .name = "bytes", .source = ValueSource::kField, .width = 3, .fit = Fit::kFirstBytes};
  EXPECT_EQ(FitValue(bytes, testing::Sj(u8"砂礫")), testing::Sj(u8"砂") + " ");
  EXPECT_EQ(FitValue(bytes, "a"), "a  ");
}

// Whether a fit alters the value, and why: padding keeps a value, a cut, a
// dropped decimal, a rounding, a double-byte character cut in two, a text
// that is no number and a value blanked alter it.
TEST(FamilyDescriptions, AFitAltersAValueOnlyWhenItWritesAnother) {
  using V = ValueSource;
  const Column last{.name = "last", .source = V::kField, .width = 3, .fit = Fit::kLastChars};
  const Column trimmed{
      .name = "trimmed", .source = V::kField, .width = 3, .fit = Fit::kTrimmedLastChars};
  const Column grouped{
      .name = "group", .source = V::kField, .group = 6, .width = 2, .fit = Fit::kTrimmedLastChars};
  const Column codes{.name = "codes", .source = V::kField, .group = 6};
  const Column zero{.name = "zero", .source = V::kField, .width = 3, .fit = Fit::kZeroLed};
  const Column zeros{.name = "zeros", .source = V::kField, .width = 3, .fit = Fit::kTwoZerosLed};
  const Column decimals{
      .name = "decimals", .source = V::kField, .width = 7, .fit = Fit::kTwoDecimals};
  const Column whole{
      .name = "whole", .source = V::kLineNumber, .width = 3, .fit = Fit::kWholeLastChars};
  const Column bytes{.name = "bytes", .source = V::kTableName, .width = 3, .fit = Fit::kFirstBytes};
  const Column blanks{.name = "blanks", .source = V::kField, .width = 3, .fit = Fit::kBlanks};
  const Column constant{
      .name = "constant", .source = V::kConstant, .width = 3, .fit = Fit::kBlanks};
  struct Case {
    const Column& column;
    std::string value;
    std::optional<std::u8string_view> why;
  };
  const Case cases[] = {
      {last, "5", std::nullopt},
      {last, "     5", std::nullopt},
      {last, "1500", texts::kAlteredCut},
      {last, "0.25", std::nullopt},  // ".25": the zero before the point was padding
      {last, "1.25", texts::kAlteredCut},
      {trimmed, "7  ", std::nullopt},
      {trimmed, "1500 ", texts::kAlteredCut},
      {grouped, "5", std::nullopt},
      {grouped, "123", texts::kAlteredCut},
      {grouped, "12     ", std::nullopt},  // blanks beyond the group are no loss
      {codes, "010203", std::nullopt},
      {codes, "0102030", texts::kAlteredCut},
      {zero, "7", std::nullopt},
      {zero, "1234", texts::kAlteredCut},
      {zeros, "", std::nullopt},
      {zeros, " 12", std::nullopt},
      {zeros, "1234", texts::kAlteredCut},
      {decimals, "", std::nullopt},
      {decimals, "1.5", std::nullopt},
      {decimals, "-0012.500", std::nullopt},
      {decimals, "1.234", texts::kAlteredDecimals},
      {decimals, "12345.6", texts::kAlteredCut},
      {decimals, "abc", texts::kAlteredNotNumber},
      {decimals, "1.5m", texts::kAlteredNotNumber},
      {whole, "999", std::nullopt},
      {whole, "1000", texts::kAlteredCut},
      {bytes, "abc", std::nullopt},
      {bytes, "ab", std::nullopt},
      {bytes, "abcd", texts::kAlteredCut},
      {bytes, testing::Sj(u8"砂礫"), texts::kAlteredCharCut},
      {blanks, "  ", std::nullopt},
      {blanks, "x", texts::kAlteredBlanked},
      {constant, "x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column.name) + " of \"" + c.value + "\"");
    const std::optional<std::u8string_view> why = FitAlteration(c.column, c.value);
    ASSERT_EQ(why.has_value(), c.why.has_value())
        << "fitted \"" << FitValue(c.column, c.value) << "\"";
    if (why) {
      EXPECT_EQ(Utf8Of(*why), Utf8Of(*c.why));
    }
  }
}

}  // namespace
}  // namespace ver4
