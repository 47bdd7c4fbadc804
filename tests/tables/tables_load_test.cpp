// Loading the soil-name tables and the pattern tables at start-up.
#include <gtest/gtest.h>

#include "support/borehole_fixture.h"
#include "tables/pattern_bytes.h"
#include "tables/pattern_table.h"
#include "tables/soil_tables.h"

namespace ver4 {
namespace {

using testing::ControlBytes;
using testing::D;
using testing::Sj;

// The bounds passed in are those of a 16-bit signed integer, and they apply after rounding. Halves
// go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 32767.5 would round to 32768 and
// is refused. A blank field counts as 0, and an exponent may be written with E or d (1.5d1 is 15),
// but a lone sign, a lone point or an exponent without digits fails.
TEST(ReadWholeNumberFieldTest, Cases) {
  struct Case {
    std::string field;
    bool ok;
    int64_t value;
  };
  for (const Case& c : std::vector<Case>{
           {"12", true, 12},    {"", true, 0},         {"    ", true, 0},   {"-7", true, -7},
           {"+7", true, 7},     {"2.5", true, 2},      {"3.5", true, 4},    {"-2.5", true, -2},
           {".5", true, 0},     {"1E3", true, 1000},   {"1.5d1", true, 15}, {"32767", true, 32767},
           {"32768", false, 0}, {"32767.5", false, 0}, {"abc", false, 0},   {"12abc", false, 0},
           {"1 2", false, 0},   {".", false, 0},       {"1E", false, 0},    {"-", false, 0}}) {
    // No case expects -99, so a call that reports success without storing a result is caught.
    // After a refusal the value is not checked.
    int64_t value = -99;
    EXPECT_EQ(ReadWholeNumberField(c.field, -32768, 32767, value), c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.field;
    }
  }
}

class SoilTablesTest : public testing::BoreholeFixture {
 protected:
  // Builds six-field rows whose codes run from first_code and whose last field runs from 0.
  // Rows(250) therefore ends with code 250 and last field 249.
  static std::string Rows(int count, int first_code = 1) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      out += std::to_string(first_code + i) + ",N" + std::to_string(i) + ",a,b,c," +
             std::to_string(i) + "\r\n";
    }
    return out;
  }
};

TEST_F(SoilTablesTest, OldTablesLoadInOrderWithTheirColumns) {
  // The first name is quoted and the third is not, yet both must read as the same name. Text in
  // fields three to five does not stop this table from loading.
  Put("OLDPAT/KISHITU.TXT", "1,\"砂\",x,y,z,12.5\r\n2,礫, , , ,13.5\r\n1,砂,,,,\r\n");
  Put("OLDPAT/SHITU.TXT", "5,シルト質,,,,3\r\n");
  Put("OLDPAT/MAJIRI.TXT", "");
  // The last field here is no number and the row must still load, whereas SHITU.TXT is rejected
  // for a last field that is out of range.
  Put("OLDPAT/KONNYU.TXT", "9,貝殻,a,b,c,d\r\n");
  EXPECT_TRUE(LoadOldSoilTables(ctx_.Process.Files, ctx_.Process.Patterns, "C:\\OLDPAT\\"));
  ASSERT_EQ(ctx_.Process.Patterns.OldKishituTable.size(), 3u);
  // Old pattern numbers: 12.5 gives 12, 13.5 gives 14, empty gives 0; duplicate
  // codes are both kept in file order.
  EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable[0].code, 1);
  EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable[0].pattern, 12);
  EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable[1].pattern, 14);
  EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable[2].code, 1);
  EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable[2].pattern, 0);
  EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable[0].name,
            ctx_.Process.Patterns.OldKishituTable[2].name);
  ASSERT_EQ(ctx_.Process.Patterns.OldShituTable.size(), 1u);
  EXPECT_EQ(ctx_.Process.Patterns.OldShituTable[0].pattern, 3);
  EXPECT_TRUE(ctx_.Process.Patterns.OldMajiriTable
                  .empty());  // an empty file: count 0, the next still loads
  ASSERT_EQ(ctx_.Process.Patterns.OldKonnyuTable.size(), 1u);
  EXPECT_EQ(ctx_.Process.Patterns.OldKonnyuTable[0].code, 9);
}

// The tables load in the order KISHITU, SHITU, MAJIRI, KONNYU, and the first file that fails stops
// the rest. Rows read before the fault are dropped too: a good first row followed by the code x
// leaves 0 rows, not 1. Tables loaded earlier keep theirs.
TEST_F(SoilTablesTest, AFailingFileEndsTheCall) {
  struct Case {
    std::string shitu;  // SHITU.TXT; absent when "-"
    // MAJIRI.TXT is empty in every case, so its count could not show where loading stopped; the
    // single row of KONNYU.TXT does.
    std::size_t kishitu_rows, shitu_rows, konnyu_rows;
  };
  for (const Case& c : std::vector<Case>{
           {"-", 2, 0, 0},                         // missing
           {"1,a,,,,1\r\nx,b,,,,1\r\n", 2, 0, 0},  // a code that is no number
           {"1,a,,,,1\r\n2,b,,,\r\n", 2, 0, 0},    // an incomplete last record
           {"1,a,,,,99999\r\n", 2, 0, 0},          // a pattern beyond 16 bits
           {"1,a,,,,1\r\n\r\n\r\n", 2, 1, 1},      // trailing blank lines are no record
           {"1,a,,,,1\r\n\x1A", 2, 1, 1},          // nor is an end-of-file byte
           {"1,a,,,,1", 2, 1, 1},                  // no final line end
       }) {
    Put("OLDPAT/KISHITU.TXT", "1,a,,,,1\r\n2,b,,,,2\r\n");
    if (c.shitu == "-") {
      Remove("OLDPAT/SHITU.TXT");
    } else {
      Put("OLDPAT/SHITU.TXT", c.shitu);
    }
    Put("OLDPAT/MAJIRI.TXT", "");
    Put("OLDPAT/KONNYU.TXT", "1,k,,,,\r\n");
    // The call reports success even when a file fails, so a caller can notice the failure only
    // from the table sizes.
    EXPECT_TRUE(LoadOldSoilTables(ctx_.Process.Files, ctx_.Process.Patterns, "C:\\OLDPAT\\"));
    EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable.size(), c.kishitu_rows) << c.shitu;
    EXPECT_EQ(ctx_.Process.Patterns.OldShituTable.size(), c.shitu_rows) << c.shitu;
    EXPECT_EQ(ctx_.Process.Patterns.OldKonnyuTable.size(), c.konnyu_rows) << c.shitu;
  }
}

// The four row counts all differ, so rows that landed in the wrong table would show up as well as
// rows cut off.
TEST_F(SoilTablesTest, NoRowLimit) {
  Put("OLDPAT/KISHITU.TXT", Rows(1001));
  Put("OLDPAT/SHITU.TXT", Rows(201));
  Put("OLDPAT/MAJIRI.TXT", Rows(200));
  Put("OLDPAT/KONNYU.TXT", Rows(250));
  EXPECT_TRUE(LoadOldSoilTables(ctx_.Process.Files, ctx_.Process.Patterns, "C:\\OLDPAT\\"));
  EXPECT_EQ(ctx_.Process.Patterns.OldKishituTable.size(), 1001u);
  EXPECT_EQ(ctx_.Process.Patterns.OldShituTable.size(), 201u);
  EXPECT_EQ(ctx_.Process.Patterns.OldMajiriTable.size(), 200u);
  ASSERT_EQ(ctx_.Process.Patterns.OldKonnyuTable.size(), 250u);
  EXPECT_EQ(ctx_.Process.Patterns.OldKonnyuTable[249].code, 250);
}

TEST_F(SoilTablesTest, NewTablesAfterRegistrations) {
  // Registered records carry four blanks in field 5: they read as 0.
  Put("PAT/KISHITU.TXT",
      Sj(u8"0001,砂,  ,  ,10,0001\r\n1000,砂混じり粘土,    ,    ,    ,1000\r\n"));
  // The blank line at the end is no record, which is why two rows are expected.
  Put("PAT/KONNYU.TXT", Sj(u8"1,貝殻,,,0,0\r\n2,木片,,,,\r\n\r\n"));
  EXPECT_TRUE(LoadSoilTables(ctx_.Process.Files, ctx_.Process.Patterns, "C:\\PAT\\"));
  ASSERT_EQ(ctx_.Process.Patterns.KonnyuTable.size(), 2u);
  EXPECT_EQ(ctx_.Process.Patterns.KonnyuTable[1].code, 2);
  EXPECT_EQ(ctx_.Process.Patterns.KonnyuTable[1].name, Sj(u8"木片"));

  // A field of KISHITU.TXT that is no number, or a missing KISHITU.TXT, leaves
  // the inclusion table empty.
  Put("PAT/KISHITU.TXT", "0001,砂,,,x,0001\r\n");
  // Here the fifth field must be a number, unlike in the old KISHITU.TXT, where text in that place
  // is accepted. The result is again success.
  EXPECT_TRUE(LoadSoilTables(ctx_.Process.Files, ctx_.Process.Patterns, "C:\\PAT\\"));
  // The first load left two rows, so an empty table proves that a failed load clears earlier
  // contents instead of keeping them.
  EXPECT_TRUE(ctx_.Process.Patterns.KonnyuTable.empty());
  Remove("PAT/KISHITU.TXT");
  EXPECT_TRUE(LoadSoilTables(ctx_.Process.Files, ctx_.Process.Patterns, "C:\\PAT\\"));
  EXPECT_TRUE(ctx_.Process.Patterns.KonnyuTable.empty());
}

class PatternTablesTest : public testing::BoreholeFixture {};

// Only one of the four files exists beforehand. Loading must create the other three with no
// content and still succeed, although the control record then has no data behind it.
TEST_F(PatternTablesTest, MissingFilesAreCreatedEmptyAndLoadNothing) {
  Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 1, 5}}));
  EXPECT_TRUE(LoadPatternTables(ctx_.Process.Files, "C:\\PAT\\"));
  EXPECT_TRUE(Exists("PAT/KSPAT.DAT"));
  EXPECT_EQ(Get("PAT/KSPAT.DAT"), "");
  EXPECT_TRUE(Exists("PAT/KOPAT.DAT"));
  EXPECT_TRUE(Exists("PAT/KOPCNTL.DAT"));
  EXPECT_FALSE(Exists("PAT/PATTERN.LCK"));  // no lock is needed to load
}

TEST_F(PatternTablesTest, FilesThatExistAreLeftAsTheyAre) {
  // A control record holds the first data record, the last data record and the pattern number. The
  // second one claims data records 2 to 3 while KSPAT.DAT holds just one; loading must accept this
  // and repair nothing.
  Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 1, 12}, {2, 3, 4001}}));
  Put("PAT/KSPAT.DAT", EncodeDataRecords({D(0, 0, 0, 0, 1)}));
  // A control file with a partial record at its end: whole records only.
  Put("PAT/KOPCNTL.DAT", ControlBytes({{1, 1, 7}}) + "xx");
  Put("PAT/KOPAT.DAT", std::string(15, '\0'));
  EXPECT_TRUE(LoadPatternTables(ctx_.Process.Files, "C:\\PAT\\"));
  EXPECT_EQ(Get("PAT/KSPCNTL.DAT"), ControlBytes({{1, 1, 12}, {2, 3, 4001}}));
  EXPECT_EQ(Get("PAT/KSPAT.DAT"), EncodeDataRecords({D(0, 0, 0, 0, 1)}));
  EXPECT_EQ(Get("PAT/KOPCNTL.DAT"), ControlBytes({{1, 1, 7}}) + "xx");
  EXPECT_EQ(Get("PAT/KOPAT.DAT"), std::string(15, '\0'));
}

// Missing files are created only inside a folder that exists. A missing folder is still a success,
// so the result does not tell whether any table was found.
TEST_F(PatternTablesTest, MissingFolderIsNotCreated) {
  EXPECT_TRUE(LoadPatternTables(ctx_.Process.Files, "C:\\NONE\\"));
  EXPECT_FALSE(Exists("NONE"));
}

}  // namespace
}  // namespace ver4
