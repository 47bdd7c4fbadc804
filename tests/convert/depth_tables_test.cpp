// The depth tables G9053.txt, G9054.txt, G9055.txt (to L200.txt) and G9051.txt,
// G90511.txt (to L201.txt), merged one row per depth.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/data/steps.h"
#include "support/borehole_fixture.h"
#include "support/faulty_host_fs.h"

namespace ver4 {
namespace {

using testing::Joined;
using testing::Lines;

using DepthTablesTest = testing::BoreholeFixture;

// Value columns are nine characters wide, so the blanks keep the columns after a missing value in
// their places. A value of zero is something else: it is written as 0.00.
const std::string kNine(9, ' ');  // a column without a value
// Stands for a table that has no record at the depth of the row.
const std::vector<std::string> kBlankGroup = {kNine, kNine, kNine, kNine};

// Fields 1 to 3 and then the three groups of L200.txt.
std::string L200Row(const std::string& n, const std::string& interval, const std::string& depth,
                    const std::vector<std::string>& g1, const std::vector<std::string>& g2,
                    const std::vector<std::string>& g3) {
  // A group has four columns: fields 4 and 5 of the table's record, their quotient, and field 6.
  // Three groups make 3 + 12 = 15 fields, in the order G9053.txt, G9054.txt, G9055.txt.
  std::vector<std::string> fields = {n, interval, depth};
  for (const auto* group : {&g1, &g2, &g3})
    fields.insert(fields.end(), group->begin(), group->end());
  return Joined(fields);
}

TEST_F(DepthTablesTest, ThreeTablesWithTheSameDepthsFillEveryGroup) {
  // The tables share the depths 0.00, 1.00 and 2.50, so each row takes one record from each table.
  // An interval is the distance to the next depth, here 1.00 - 0.00 and 2.50 - 1.00; field 2 of
  // the records counts only in the last row, which has no next depth. Values are cut to two
  // decimals, not rounded: 2.579 gives 2.57.
  Put("DATA/G9053.txt", Lines({"1,0.10,0.00,1,3,5", "2,0.20,1.00,29,100,6", "3,0.30,2.50,2,0,7"}));
  Put("DATA/G9054.txt",
      Lines({"1,0.40,0.00,10,4,1.5", "2,0.50,1.00,-1,4,0", "3,0.90,2.50,5,2,2.579"}));
  Put("DATA/G9055.txt", Lines({"1,0.70,0.00,0,1,0", "2,0.80,1.00,1,1,1", "3,0.60,2.50,9,3,3"}));

  ASSERT_TRUE(ConvertToL200(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  // Quotients: 1/3 gives 0.33; 10/4 2.50; 29/100 0.29 in single precision
  // (0.28 in double); -1/4 -0.25; B 0 gives 0.00. The last row's interval is the
  // largest field 2 of the records read for it: 0.90.
  const std::string expected = Lines({
      L200Row("  1", "   1.00", "   0.00", {"     1.00", "     3.00", "     0.33", "     5.00"},
              {"    10.00", "     4.00", "     2.50", "     1.50"},
              {"     0.00", "     1.00", "     0.00", "     0.00"}),
      L200Row("  2", "   1.50", "   1.00", {"    29.00", "   100.00", "     0.29", "     6.00"},
              {"    -1.00", "     4.00", "    -0.25", "     0.00"},
              {"     1.00", "     1.00", "     1.00", "     1.00"}),
      L200Row("  3", "   0.90", "   2.50", {"     2.00", "     0.00", "     0.00", "     7.00"},
              {"     5.00", "     2.00", "     2.50", "     2.57"},
              {"     9.00", "     3.00", "     3.00", "     3.00"}),
  });
  EXPECT_EQ(Get("DATA/L200.txt"), expected);
  for (const char* old : {"DATA/G9053.txt", "DATA/G9054.txt", "DATA/G9055.txt"}) {
    EXPECT_FALSE(Exists(old)) << old;
  }

  // The row is built in FieldBuffer positions 2 to 15, which keep the last row.
  const std::vector<std::string> last = {
      "   0.90",   "   2.50",   "     2.00", "     0.00", "     0.00", "     7.00", "     5.00",
      "     2.00", "     2.50", "     2.57", "     9.00", "     3.00", "     3.00", "     3.00"};
  // The list starts with position 2, hence p - 2: position 2 is the interval, position 15 the last
  // column of the third group. Position 1 is not compared.
  for (int p = 2; p <= 15; ++p)
    EXPECT_EQ(ctx_.Run.Records.FieldBuffer[p], last[p - 2]) << "position " << p;
}

TEST_F(DepthTablesTest, OnlyTheMiddleTableWithOneDepth) {
  // A table keeps its own group even when it is the only one: the values must stand in the second
  // group, with blanks on both sides.
  Put("DATA/G9054.txt", Lines({"1,0.5,1.00,1,2,3"}));

  ASSERT_TRUE(ConvertToL200(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  // One row: its interval is field 2 of the one record read for it.
  EXPECT_EQ(Get("DATA/L200.txt"),
            Lines({L200Row("  1", "   0.50", "   1.00", kBlankGroup,
                           {"     1.00", "     2.00", "     0.50", "     3.00"}, kBlankGroup)}));
  // The length test created the two missing tables; they are gone again.
  EXPECT_FALSE(Exists("DATA/G9053.txt"));
  EXPECT_FALSE(Exists("DATA/G9054.txt"));
  EXPECT_FALSE(Exists("DATA/G9055.txt"));
}

TEST_F(DepthTablesTest, RecordWaitingForTheLastDepthDoesNotGiveItsInterval) {
  // The depths merge to 1.00, 2.00 and 3.00. Only G9054.txt has 2.00, so G9053.txt is one record
  // ahead in that row and its group stays blank. The first two intervals are 2.00 - 1.00 and 3.00
  // - 2.00, whatever field 2 says.
  Put("DATA/G9053.txt", Lines({"1,0.70,1.00,1,1,1", "2,0.90,3.00,2,1,2"}));
  Put("DATA/G9054.txt", Lines({"1,0.10,1.00,1,1,1", "2,0.20,2.00,1,1,1", "3,0.30,3.00,1,1,1"}));
  Put("DATA/G9055.txt", "");

  ASSERT_TRUE(ConvertToL200(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  // The 3.00 record of G9053.txt was read in the row of 2.00 and waited, so only
  // field 2 of G9054.txt counts in the last row: 0.30, not 0.90.
  const std::vector<std::string> ones = {"     1.00", "     1.00", "     1.00", "     1.00"};
  EXPECT_EQ(
      Get("DATA/L200.txt"),
      Lines({L200Row("  1", "   1.00", "   1.00", ones, ones, kBlankGroup),
             L200Row("  2", "   1.00", "   2.00", kBlankGroup, ones, kBlankGroup),
             L200Row("  3", "   0.30", "   3.00",
                     {"     2.00", "     1.00", "     2.00", "     2.00"}, ones, kBlankGroup)}));
  EXPECT_FALSE(Exists("DATA/G9055.txt"));
}

TEST_F(DepthTablesTest, AllTablesMissingOrEmptyWriteNothing) {
  // An empty table and a missing one count alike. Having nothing to convert is a success, and the
  // folder must end up without a new table and without empty leftovers.
  Put("DATA/G9054.txt", "");

  ASSERT_TRUE(ConvertToL200(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  EXPECT_FALSE(Exists("DATA/L200.txt"));
  EXPECT_FALSE(Exists("DATA/G9053.txt"));
  EXPECT_FALSE(Exists("DATA/G9054.txt"));
  EXPECT_FALSE(Exists("DATA/G9055.txt"));
}

TEST_F(DepthTablesTest, RowNumbersKeepTheirLastThreeCharactersBeyondAThousandRows) {
  std::string bytes;
  // One record for each depth from 1 to 1001 gives as many rows. The row number has three
  // characters, so row 1000 is written as 000 and row 1001 as 001.
  for (int i = 1; i <= 1001; ++i) {
    bytes += std::to_string(i) + ",1," + std::to_string(i) + ",1,1,1\r\n";
  }
  Put("DATA/G9055.txt", bytes);

  ASSERT_TRUE(ConvertToL200(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  const std::vector<std::string> lines = LinesOf("DATA/L200.txt");
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[998].substr(0, 4), "999,");
  // Indexes start at 0, so this is row 1000. Its depth 1000.00 just fills the seven characters;
  // the two blanks after it begin the first group, which is empty because only G9055.txt has
  // records.
  EXPECT_EQ(lines[999].substr(0, 22), "000,   1.00,1000.00,  ");
  // Row 1001: only its record's interval counts, and the depth keeps 7 characters.
  EXPECT_EQ(lines[1000].substr(0, 20), "001,   1.00,1001.00,");
}

TEST_F(DepthTablesTest, TableOutOfDepthOrderIsTakenInDepthOrder) {
  // The record at 1.00 stands second in the file but becomes row 1, so the rows are numbered anew
  // and field 1 of the record is not carried over. Row 1 gets the distance 2.00 - 1.00; the last
  // row gets field 2 of its own record, 0.40, although that record stood first.
  Put("DATA/G9053.txt", Lines({"1,0.40,2.00,2,1,2", "2,0.10,1.00,1,1,1"}));

  ASSERT_TRUE(ConvertToL200(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  EXPECT_EQ(Get("DATA/L200.txt"),
            Lines({L200Row("  1", "   1.00", "   1.00",
                           {"     1.00", "     1.00", "     1.00", "     1.00"}, kBlankGroup,
                           kBlankGroup),
                   L200Row("  2", "   0.40", "   2.00",
                           {"     2.00", "     1.00", "     2.00", "     2.00"}, kBlankGroup,
                           kBlankGroup)}));
  EXPECT_FALSE(Exists("DATA/G9053.txt"));
}

TEST_F(DepthTablesTest, RepeatedDepthKeepsTheTablesAndFails) {
  const std::string g9053 = Lines({"1,0.10,1.00,1,1,1", "2,0.20,2.00,1,1,1"});
  // 1.00 and 1.0 are one depth in two spellings, so depths must be compared as numbers, not as
  // text. L200.txt has one row per depth and one group per table, which leaves no place for the
  // second record.
  const std::string g9054 = Lines({"1,0.10,1.00,1,1,1", "2,0.20,1.0,5,5,5"});
  Put("DATA/G9053.txt", g9053);
  Put("DATA/G9054.txt", g9054);
  Put("DATA/L200.txt", "earlier\r\n");

  const Status status =
      ConvertToL200(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_);

  EXPECT_FALSE(status);
  // The message gives the table and the depth as the file spells it, so the record can be found by
  // searching for it.
  EXPECT_NE(status.text.find("G9054.txt"), std::string::npos) << status.text;
  EXPECT_NE(status.text.find("(1.0)"), std::string::npos) << status.text;
  // The failure must come before anything is lost: both tables keep their bytes, and the L200.txt
  // of an earlier run is not overwritten.
  EXPECT_EQ(Get("DATA/G9053.txt"), g9053);
  EXPECT_EQ(Get("DATA/G9054.txt"), g9054);
  EXPECT_EQ(Get("DATA/L200.txt"), "earlier\r\n");
  EXPECT_FALSE(Exists("DATA/G9055.txt"));  // empty, made by the length test
}

// Fields 1 to 3, then field 4 (G90511.txt) and field 6 (G9051.txt); fields 5
// and 7 to 15 are nine blanks.
std::string L201Row(const std::string& n, const std::string& interval, const std::string& depth,
                    const std::string& field4, const std::string& field6) {
  // The row has fifteen fields like one of L200.txt, but only fields 4 and 6 can hold a value.
  std::vector<std::string> fields = {n, interval, depth, field4, kNine, field6};
  for (int p = 7; p <= 15; ++p) fields.push_back(kNine);
  return Joined(fields);
}

TEST_F(DepthTablesTest, L201SecondTableFillsField4AndFirstField6) {
  // The value taken from a record is its field 6, such as 3.5 or 7; fields 4 and 5 do not appear
  // in the row. The depths merge to 0.00, 1.00 and 2.00, and only 0.00 is in both tables, so rows
  // 2 and 3 each have one of the two columns blank.
  Put("DATA/G9051.txt", Lines({"1,0.40,0.00,1,2,3.5", "2,0.60,2.00,1,2,4"}));
  Put("DATA/G90511.txt", Lines({"1,0.50,0.00,1,2,7", "2,0.80,1.00,1,2,8.25"}));

  ASSERT_TRUE(ConvertToL201(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  // Row 3: the G9051.txt record at 2.00 was read in row 2 and G90511.txt is
  // exhausted, so the last interval is 0.00.
  EXPECT_EQ(Get("DATA/L201.txt"),
            Lines({
                L201Row("  1", "   1.00", "   0.00", "     7.00", "     3.50"),
                L201Row("  2", "   1.00", "   1.00", "     8.25", kNine),
                L201Row("  3", "   0.00", "   2.00", kNine, "     4.00"),
            }));
  EXPECT_FALSE(Exists("DATA/G9051.txt"));
  EXPECT_FALSE(Exists("DATA/G90511.txt"));
}

TEST_F(DepthTablesTest, L201SameDepthsTakeTheLargerLastInterval) {
  // Both second records are read for the last row, so the larger of their fields 2, 0.25 and 0.75,
  // becomes its interval. The interval of row 1 is the distance 0.50 - 0.00.
  Put("DATA/G9051.txt", Lines({"1,0.40,0.00,1,2,3", "2,0.25,0.50,1,2,4"}));
  Put("DATA/G90511.txt", Lines({"1,0.50,0.00,1,2,5", "2,0.75,0.50,1,2,6"}));

  ASSERT_TRUE(ConvertToL201(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  EXPECT_EQ(Get("DATA/L201.txt"),
            Lines({
                L201Row("  1", "   0.50", "   0.00", "     5.00", "     3.00"),
                L201Row("  2", "   0.75", "   0.50", "     6.00", "     4.00"),
            }));
}

TEST_F(DepthTablesTest, L201OnlyFirstTable) {
  // The minus sign counts among the nine characters, so -2.25 is right-aligned with four blanks
  // before it. The single row is also the last and takes its interval, 1.5, from field 2.
  Put("DATA/G9051.txt", Lines({"1,1.5,0.00,1,2,-2.25"}));

  ASSERT_TRUE(ConvertToL201(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));

  EXPECT_EQ(Get("DATA/L201.txt"),
            Lines({L201Row("  1", "   1.50", "   0.00", kNine, "    -2.25")}));
  EXPECT_FALSE(Exists("DATA/G9051.txt"));
  EXPECT_FALSE(Exists("DATA/G90511.txt"));
}

TEST_F(DepthTablesTest, FailedWriteOfTheNewTableKeepsTheOldTables) {
  // Both steps have this signature, so one loop can check them by the same rule.
  struct Case {
    Status (*step)(FileServices&, RecordFiles&, RunFacts*, const std::string&);
    const char* first;
    const char* second;
    const char* new_file;
  };
  for (const Case& c :
       {Case{&ConvertToL200, "DATA/G9053.txt", "DATA/G9055.txt", "DATA/L200.txt"},
        Case{&ConvertToL201, "DATA/G9051.txt", "DATA/G90511.txt", "DATA/L201.txt"}}) {
    SCOPED_TRACE(c.new_file);
    // Different depths in the two tables give the new file two rows to write.
    const std::string first = Lines({"1,0.10,1.00,1,1,1"});
    const std::string second = Lines({"1,0.20,2.00,1,1,1"});
    Put(c.first, first);
    Put(c.second, second);
    // Until the new table is complete the old ones hold the only copy of the data, so a failed
    // write must be reported and must leave both as they were.
    EXPECT_FALSE(OnFullDisk(
        [&] { return c.step(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_); }, 10));
    EXPECT_EQ(Get(c.first), first);
    EXPECT_EQ(Get(c.second), second);
  }
}

}  // namespace
}  // namespace ver4
