// Writing the new title sheets titl01.txt to titl03.txt, the names turned back
// into codes of L1.txt, L3.txt and L2.txt, and the mesh code.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "convert/titles/titles.h"
#include "support/borehole_fixture.h"
#include "support/scripted_fault_fs.h"
#include "tables/pattern_folder.h"

namespace ver4 {
namespace {

using testing::Record;
using testing::Sj;

using Lines = std::vector<std::string>;

class TitleSheetsTest : public testing::BoreholeFixture {
 protected:
  // The lines of a sheet of the data folder.
  Lines SheetLines(const std::string& name) const { return LinesOf("DATA/" + name); }
};

// Fields named after their file and position ("a1" is field 1 of titl1.txt),
// except where a field holds a date, a position or a code.
std::string Numbered(const char* prefix, int count, std::map<int, std::string> fields) {
  // emplace leaves a key that is already there alone, so the fields given by the caller win over
  // the generated names. The map is taken by value because it is filled up here.
  for (int i = 1; i <= count; ++i) fields.emplace(i, prefix + std::to_string(i));
  return Record(count, fields);
}

// Reading turns the codes into names held in ctx_.Run.Titles, and writing looks those names up
// again to get the codes. The sheets therefore depend on both calls running in this order on the
// same titles.
TEST_F(TitleSheetsTest, OldFilesToNewSheets) {
  Put("DATA/titl1.txt", Numbered("a", 28,
                                 {{10, "1997"},
                                  {11, "8"},
                                  {12, "11"},
                                  {13, "1998"},
                                  {14, "12"},
                                  {15, "3"},
                                  {16, "2"},
                                  {18, "3"},
                                  {27, "4"}}));
  Put("DATA/titl2.txt",
      Numbered("b", 15, {{5, "35"}, {6, "40"}, {7, "0"}, {8, "139"}, {9, "45"}, {10, "0"}}));
  Put("DATA/titl21.txt",
      Numbered("c", 9, {{3, "2001"}, {4, "4"}, {5, "1"}, {6, "2001"}, {7, "4"}, {8, "30"}}));
  Put("DATA/titl3.txt",
      Numbered("d", 11, {{1, "2002"}, {2, "10"}, {3, "5"}, {4, "2002"}, {5, "11"}, {6, "15"}}));
  Put("DATA/titl4.txt", Numbered("e", 6, {}));
  Put("DATA/titl5.txt", Numbered("f", 30, {}));
  Put("DATA/g102.txt", Numbered("g", 5, {}));
  const std::string l1 = "1,SAND\r\n2,CLAY\r\n";
  const std::string l2 = "4,name4\r\n";
  const std::string l3 = "3,AB\r\n";
  Put("PAT/L1.txt", l1);
  Put("PAT/L2.txt", l2);
  Put("PAT/L3.txt", l3);

  int16_t counter = 0;
  ASSERT_TRUE(ReadOldTitleSheets(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                                 nullptr, ctx_.Run.TargetFolder, ctx_.Run.Titles, counter));
  ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                               ctx_.Run.TargetFolder, ctx_.Run.Titles));

  EXPECT_EQ(counter, 0);
  // Months and days are right-aligned to two characters in this sheet (" 8"), but left-aligned in
  // the other two ("4 "). Seconds are right-aligned to five. Some neighbouring fields are joined
  // into one line, such as a1 and a2.
  EXPECT_EQ(
      SheetLines("titl01.txt"),
      (Lines{"a1a2",  "a4",  "a3", "1997",  " 8",   "11", "1998", "12",  " 3",  "a6a7", " 35", "40",
             "    0", "139", "45", "    0", "b1b2", "b3", "b4",   "b15", "a20", "a21",  "a28"}));
  EXPECT_EQ(
      SheetLines("titl02.txt"),
      (Lines{
          "a5", "2001",  "4 ",         "1 ", "2001", "4 ",  "30",  "c1c2",     "",    "",
          "",   "",      "",           "",   "a23",  "a22", "2",   "CLAY    ", "a17", "b11",
          "3",  "AB  ",  "a19",        "c9", "b12",  "b13", "b14", "a24",      "a25", "a26",
          "4",  "name4", "g1g2g3g4g5", "e1", "e2",   "e3",  "e4",  "e5",       "e6",  "53394600   ",
          ""}));
  EXPECT_EQ(SheetLines("titl03.txt"),
            (Lines{"2002", "10",  "5 ",  "2002", "11",  "15",  "f15", "f16", "f17", "f18",
                   "f19",  "f20", "f21", "f22",  "f23", "f24", "f25", "f26", "f27", "d11",
                   "d8",   "d9",  "f28", "f29",  "d10", "f30", "d7",  "f1",  "f2",  "f3",
                   "f4",   "f5",  "f6",  "f7",   "f8",  "f9",  "f10", "f11", "f12", "f13"}));
  // Every name was found: the code tables are unchanged.
  EXPECT_EQ(Get("PAT/L1.txt"), l1);
  EXPECT_EQ(Get("PAT/L2.txt"), l2);
  EXPECT_EQ(Get("PAT/L3.txt"), l3);
}

// Nothing is read first, so the grid is empty. The sheets must still have their full 23, 41 and 40
// lines, since a value is recognised by its line number alone.
TEST_F(TitleSheetsTest, EmptyGridAndNoTables) {
  // The 500 bytes are longer than the new sheet, so anything left over from the old content would
  // show up as extra text or lines.
  Put("DATA/titl02.txt", std::string(500, 'x'));  // an earlier sheet is replaced
  ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                               ctx_.Run.TargetFolder, ctx_.Run.Titles));
  Lines sheet1 = SheetLines("titl01.txt");
  Lines sheet2 = SheetLines("titl02.txt");
  Lines sheet3 = SheetLines("titl03.txt");
  EXPECT_EQ(sheet1, Lines(23, ""));
  EXPECT_EQ(sheet3, Lines(40, ""));
  Lines expected2(41, "");
  expected2[16] = "  ";  // line 17: no L1.txt code
  expected2[20] = " ";   // line 21: no L3.txt code
  expected2[30] = " ";   // line 31: no L2.txt code
  expected2[39] = "00000000   ";
  EXPECT_EQ(sheet2, expected2);
  // A missing code table is not created.
  EXPECT_FALSE(Exists("PAT/L1.txt"));
  EXPECT_FALSE(Exists("PAT/L2.txt"));
  EXPECT_FALSE(Exists("PAT/L3.txt"));
}

// One name lookup: the table before the run, the name in the grid, and the code line and table
// expected afterwards. An unset before or after means that the table does not exist.
struct NameCase {
  const char* what;
  const char* table;  // L1.txt, L3.txt or L2.txt
  std::optional<std::string> before;
  std::string name;  // the cell of the line after the code
  std::string line;  // the code line
  std::optional<std::string> after;
};

// A name found in the table gives its code as written there, such as 07. A name not found is
// appended with the largest code plus one, up to 99. A blank name, a missing table or a full one
// gives blanks, two for L1.txt and one for the others, and leaves the table as it was.
TEST_F(TitleSheetsTest, NamesToCodes) {
  // The largest code has to be found by number: compared as text, 9 would beat 12 and the next
  // code would come out as 10 instead of 13.
  const std::string twelve =
      "1,A\r\n2,B\r\n3,C\r\n4,D\r\n5,E\r\n6,F\r\n7,G\r\n8,H\r\n9,I\r\n10,J\r\n11,K\r\n12,L\r\n";
  // The character takes two bytes in the old encoding, so six blanks fill the cell to its eight
  // bytes.
  const std::string kGravel = Sj("礫");
  // The tables differ in how names are compared. L1.txt names are trimmed, so " CLAY " matches,
  // while the L3.txt name "AB " is taken as read, does not match AB, and a second record is added.
  // Before an addition, trailing blank lines and the end-of-file byte are dropped and a missing
  // final line end is supplied; without an addition the bytes stay as they are.
  const std::vector<NameCase> cases = {
      {"L1 lacks the name, codes up to 12", "L1.txt", twelve, "GRAVEL  ", "13",
       twelve + "13,GRAVEL\r\n"},
      {"L1 codes up to 99", "L1.txt", "1,A\r\n99,B\r\n", "GRAVEL  ", "  ", "1,A\r\n99,B\r\n"},
      {"L1 largest 98", "L1.txt", "98,A\r\n5,B\r\n", "GRAVEL  ", "99",
       "98,A\r\n5,B\r\n99,GRAVEL\r\n"},
      {"L1 blank name", "L1.txt", twelve, "        ", "  ", twelve},
      {"L1 name found, code as read", "L1.txt", "1,A\r\n07,CLAY\r\n", "CLAY    ", "07",
       "1,A\r\n07,CLAY\r\n"},
      {"L1 table name trimmed", "L1.txt", "3,\" CLAY \"\r\n", "CLAY    ", "3", "3,\" CLAY \"\r\n"},
      {"L1 double-byte name", "L1.txt", "1,A\r\n", kGravel + "      ", "2",
       "1,A\r\n2," + kGravel + "\r\n"},
      {"L1 matched record without code", "L1.txt", ",CLAY\r\n2,B\r\n", "CLAY    ", "  ",
       ",CLAY\r\n2,B\r\n"},
      {"L1 missing", "L1.txt", std::nullopt, "CLAY    ", "  ", std::nullopt},
      {"L1 without records", "L1.txt", "\r\n", "CLAY    ", "1", "1,CLAY\r\n"},
      {"L1 blank lines after the last record", "L1.txt", "1,A\r\n\r\n  \r\n\x1A", "CLAY    ", "2",
       "1,A\r\n2,CLAY\r\n"},
      {"L1 only an end-of-file byte", "L1.txt", "\x1A", "CLAY    ", "1", "1,CLAY\r\n"},
      {"L1 end-of-file byte after the last line", "L1.txt", "1,A\r\n\x1A", "CLAY    ", "2",
       "1,A\r\n2,CLAY\r\n"},
      {"L1 last line without line end", "L1.txt", "1,A\r\n2,B\x1A", "CLAY    ", "3",
       "1,A\r\n2,B\r\n3,CLAY\r\n"},
      {"L3 name as read in the table", "L3.txt", "3,\"AB \"\r\n", "AB  ", "4",
       "3,\"AB \"\r\n4,AB\r\n"},
      {"L3 name found", "L3.txt", "3,AB\r\n", "AB  ", "3", "3,AB\r\n"},
      {"L3 blank name", "L3.txt", "3,AB\r\n", "    ", " ", "3,AB\r\n"},
      {"L3 missing", "L3.txt", std::nullopt, "AB  ", " ", std::nullopt},
      {"L2 name found", "L2.txt", "4,name4\r\n", "name4", "4", "4,name4\r\n"},
      {"L2 name added", "L2.txt", "4,name4\r\n", " MUD ", "5", "4,name4\r\n5,MUD\r\n"},
      {"L2 codes up to 99", "L2.txt", "99,x\r\n", "MUD", " ", "99,x\r\n"},
      {"L2 missing", "L2.txt", std::nullopt, "MUD", " ", std::nullopt},
      // A comma or line end in the name would split the new record: it is
      // added in quotes, which the record syntax reads back whole.
      {"L2 name holding a comma", "L2.txt", "4,name4\r\n", " MUD,SILT ", "5",
       "4,name4\r\n5,\"MUD,SILT\"\r\n"},
      {"L1 name holding a comma", "L1.txt", "1,A\r\n", "A,B     ", "2", "1,A\r\n2,\"A,B\"\r\n"},
      {"L2 name holding a comma and a quote", "L2.txt", "4,x\r\n", "A,\"B", " ", "4,x\r\n"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = c.table;
    // The grid item that holds the name and the sheet line that gets its code go together: 13 and
    // 17 for L1.txt, 14 and 21 for L3.txt, 18 and 31 for L2.txt. A change to one mapping needs the
    // other.
    const int item = table == "L1.txt" ? 13 : table == "L3.txt" ? 14 : 18;
    const int line = table == "L1.txt" ? 17 : table == "L3.txt" ? 21 : 31;
    // A new context for each case keeps a name set for one table from being looked up, or added,
    // while another table is tested.
    Context fresh;
    PointAt(fresh);
    fresh.Run.Titles.TitleGrid(0, item) = c.name;
    PutIf("PAT/" + table, c.before);
    ASSERT_TRUE(WriteTitleSheets(fresh.Process.Files, fresh.Process.Patterns, nullptr,
                                 fresh.Run.Facts, fresh.Run.TargetFolder, fresh.Run.Titles));
    Lines sheet2 = SheetLines("titl02.txt");
    ASSERT_EQ(sheet2.size(), 41u);
    EXPECT_EQ(sheet2[line - 1], c.line);
    // line counts from 1 and the index from 0, so this is the line after the code. It repeats the
    // cell with its blanks, even where the table gets the trimmed name.
    EXPECT_EQ(sheet2[line], c.name);
    // Comparing optionals also covers the missing tables: one that was not there before must not
    // be there afterwards.
    EXPECT_EQ(GetIfAny("PAT/" + table), c.after);
    // The next case may expect this table to be missing, so it cannot be left behind.
    Remove("PAT/" + table);
  }
}

TEST_F(TitleSheetsTest, AddedNamesAreFoundInTheNextRun) {
  Put("PAT/L1.txt", "12,L\r\n");
  Put("PAT/L3.txt", "1,AB\r\n");
  Put("PAT/L2.txt", "1,x\r\n");
  ctx_.Run.Titles.TitleGrid(0, 13) = "CLAY    ";
  ctx_.Run.Titles.TitleGrid(0, 14) = "SI  ";
  ctx_.Run.Titles.TitleGrid(0, 18) = "MUD";
  // The grid stays the same for both runs. The first adds CLAY as 12 + 1 = 13 and the second must
  // find it there. A second addition would give 14 and one more record in the tables checked after
  // the loop.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                                 ctx_.Run.TargetFolder, ctx_.Run.Titles));
    Lines sheet2 = SheetLines("titl02.txt");
    ASSERT_EQ(sheet2.size(), 41u);
    EXPECT_EQ(sheet2[16], "13");
    EXPECT_EQ(sheet2[20], "2");
    EXPECT_EQ(sheet2[30], "2");
  }
  EXPECT_EQ(Get("PAT/L1.txt"), "12,L\r\n13,CLAY\r\n");
  EXPECT_EQ(Get("PAT/L3.txt"), "1,AB\r\n2,SI\r\n");
  EXPECT_EQ(Get("PAT/L2.txt"), "1,x\r\n2,MUD\r\n");
}

// A missing L1.txt ends the lookups of the old titles, so the L3.txt and
// L2.txt cells still hold codes: they name nothing, get the fallbacks, and no
// code is added to a shared table as if it were a name.
TEST_F(TitleSheetsTest, CodesLeftByStoppedLookupsAreNeverAddedAsNames) {
  Put("PAT/L3.txt", "1,AB\r\n");
  Put("PAT/L2.txt", "1,x\r\n");
  // Codes 7 and 2 are in neither L3.txt nor L2.txt. If they were taken for names they would be
  // appended as new records, which the table checks below would show.
  Put("DATA/titl1.txt", Numbered("a", 28, {{16, "3"}, {18, "7"}, {27, "2"}}));
  int16_t counter = 0;
  ASSERT_TRUE(ReadOldTitleSheets(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                                 nullptr, ctx_.Run.TargetFolder, ctx_.Run.Titles, counter));
  // The read succeeds although the lookups stopped, so success alone does not tell whether a cell
  // holds a name or still a code.
  EXPECT_EQ(ctx_.Run.Titles.TitleGrid(0, 14), "7");
  EXPECT_EQ(ctx_.Run.Titles.TitleGrid(0, 18), "2");
  ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                               ctx_.Run.TargetFolder, ctx_.Run.Titles));
  Lines sheet2 = SheetLines("titl02.txt");
  ASSERT_EQ(sheet2.size(), 41u);
  EXPECT_EQ(sheet2[16], "  ");  // L1.txt missing
  EXPECT_EQ(sheet2[20], " ");
  EXPECT_EQ(sheet2[30], " ");
  EXPECT_EQ(Get("PAT/L3.txt"), "1,AB\r\n");
  EXPECT_EQ(Get("PAT/L2.txt"), "1,x\r\n");
  EXPECT_FALSE(Exists("PAT/L1.txt"));
}

// A name added in quotes (it holds a comma) is found in the next run and not
// added again.
TEST_F(TitleSheetsTest, AQuotedAddedNameIsFoundInTheNextRun) {
  Put("PAT/L2.txt", "1,x\r\n");
  ctx_.Run.Titles.TitleGrid(0, 18) = "MUD,SILT";
  // The first run has to write the quotes and the second has to read them back as one field.
  // Unquoted, the record would read as the name MUD followed by a third field, and the name would
  // be added again.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                                 ctx_.Run.TargetFolder, ctx_.Run.Titles));
    Lines sheet2 = SheetLines("titl02.txt");
    ASSERT_EQ(sheet2.size(), 41u);
    EXPECT_EQ(sheet2[30], "2");
  }
  EXPECT_EQ(Get("PAT/L2.txt"), "1,x\r\n2,\"MUD,SILT\"\r\n");

  // A line end (a quoted field that ran over two lines) is kept in quotes too.
  Put("PAT/L3.txt", "1,A\r\n");
  // The existing name A must not match the first line of this one, so the whole name is added
  // under code 2.
  ctx_.Run.Titles.TitleGrid(0, 14) = "A\r\nB";
  ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                               ctx_.Run.TargetFolder, ctx_.Run.Titles));
  EXPECT_EQ(Get("PAT/L3.txt"), "1,A\r\n2,\"A\r\nB\"\r\n");
}

// An editor's final empty line: the added record still reads as a code and a
// name, so the next run finds it instead of adding it again.
TEST_F(TitleSheetsTest, AddedAfterAFinalEmptyLineIsFoundInTheNextRun) {
  Put("PAT/L2.txt", "1,x\r\n\r\n");
  ctx_.Run.Titles.TitleGrid(0, 18) = "MUD";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                                 ctx_.Run.TargetFolder, ctx_.Run.Titles));
    Lines sheet2 = SheetLines("titl02.txt");
    ASSERT_EQ(sheet2.size(), 41u);
    EXPECT_EQ(sheet2[30], "2");
  }
  // The empty line is gone: the new record directly follows the last real one instead of standing
  // after a gap.
  EXPECT_EQ(Get("PAT/L2.txt"), "1,x\r\n2,MUD\r\n");
}

// The table is read once to look for the name and again after the lock is taken. A code worked out
// from the first read alone could be one that another conversion has given away in the meantime.
TEST_F(TitleSheetsTest, AnAdditionTakesTheTableAsItIsUnderTheLock) {
  struct Case {
    const char* what;
    std::string meanwhile;  // L1.txt as another conversion left it
    std::string line;
    std::string after;
  };
  // From 12,L alone the new code would be 13. In the first case the name is already there as 14
  // and nothing may be added; in the second 13 belongs to SILT, so CLAY has to move on to 14.
  const std::vector<Case> cases = {
      {"the name was added meanwhile", "12,L\r\n13,SILT\r\n14,CLAY\r\n", "14",
       "12,L\r\n13,SILT\r\n14,CLAY\r\n"},
      {"another name took 13", "12,L\r\n13,SILT\r\n", "14", "12,L\r\n13,SILT\r\n14,CLAY\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptedFaultFs fs;
    // The hook swaps the table between the first look and the locked one, which puts the other
    // conversion at the one moment that matters without needing a second process.
    fs.BeforeLock([&] { Put("PAT/L1.txt", c.meanwhile); });
    ctx_.Process.Files.Fs = &fs;
    Put("PAT/L1.txt", "12,L\r\n");
    ctx_.Run.Titles.TitleGrid(0, 13) = "CLAY    ";
    ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                                 ctx_.Run.TargetFolder, ctx_.Run.Titles));
    Lines sheet2 = SheetLines("titl02.txt");
    ASSERT_EQ(sheet2.size(), 41u);
    EXPECT_EQ(sheet2[16], c.line);
    EXPECT_EQ(Get("PAT/L1.txt"), c.after);
  }
}

struct MeshCase {
  const char* what;
  float lat_deg, lat_min, lat_sec, lon_deg, lon_min, lon_sec;
  std::string code;
};

// For 35 41 45 / 139 46 50, the latitude is 2141.75 minutes: 53 whole steps of 40, then 4 of 5
// minutes, then 3 of 30 seconds. The longitude less 100 gives 39, then 6 steps of 7.5 minutes,
// then 2 of 45 seconds. Interleaved, this is 53 39 46 32. Groups below 10 get no leading zero, so
// such codes have seven digits. A latitude or longitude of zero gives all zeros.
TEST(MeshCodeTest, ThirdLevelMeshCodes) {
  const std::vector<MeshCase> cases = {
      {"35 40 0 / 139 45 0", 35, 40, 0, 139, 45, 0, "53394600"},
      {"inside the square", 35, 41, 45, 139, 46, 50, "53394632"},
      {"whole squares", 35, 30, 0, 139, 30, 0, "53392400"},
      {"longitude group below 10", 35, 40, 0, 105, 45, 0, "5354600"},
      {"latitude group below 10", 4, 0, 0, 139, 45, 0, "6390600"},
      {"no position", 0, 0, 0, 0, 0, 0, "00000000"},
      {"no latitude", 0, 0, 0, 139, 45, 0, "00000000"},
      {"no longitude", 35, 40, 0, 0, 0, 0, "00000000"},
  };
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MeshCode(c.lat_deg, c.lat_min, c.lat_sec, c.lon_deg, c.lon_min, c.lon_sec), c.code);
  }
  // The text form takes the cells with their padding, and empty or blank cells count as zero.
  EXPECT_EQ(MeshCode(" 35", "40", "    0", "139", "45", "    0"), "53394600");
  EXPECT_EQ(MeshCode("", "", "", "", "", ""), "00000000");
  EXPECT_EQ(MeshCode("   ", "  ", "     ", "   ", "  ", "     "), "00000000");
}

TEST_F(TitleSheetsTest, MeshCodeLine) {
  const char* position[6] = {" 35", "41", "   45", "139", "46", "   50"};
  // Item 19 holds the latitude and item 20 the longitude, with degrees, minutes and seconds at
  // rows 0 to 2. For i = 4 this is row 1 of item 20, the longitude minutes 46.
  for (int i = 0; i < 6; ++i) ctx_.Run.Titles.TitleGrid(i % 3, 19 + i / 3) = position[i];
  ASSERT_TRUE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                               ctx_.Run.TargetFolder, ctx_.Run.Titles));
  Lines sheet2 = SheetLines("titl02.txt");
  ASSERT_EQ(sheet2.size(), 41u);
  EXPECT_EQ(sheet2[39], "53394632   ");
  EXPECT_EQ(sheet2[40], "");
}

TEST_F(TitleSheetsTest, ASheetThatCannotBeWrittenFails) {
  for (const char* sheet : {"titl01.txt", "titl02.txt", "titl03.txt"}) {
    SCOPED_TRACE(sheet);
    // A folder under the sheet's name makes writing the file fail. It is removed at the end of
    // each round, so that the next round fails on its own sheet and not on this one.
    MakeFolder(std::string("DATA/") + sheet);
    Status s = WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                                ctx_.Run.TargetFolder, ctx_.Run.Titles);
    EXPECT_FALSE(s);
    EXPECT_FALSE(s.text.empty());
    Remove(std::string("DATA/") + sheet);
  }
}

// CLAY is not in the table and would normally be added as code 2. The first sheet is written
// before any table is changed, so a failure there must leave no new code behind.
TEST_F(TitleSheetsTest, TheFirstSheetFailingLeavesTheTablesAlone) {
  Put("PAT/L1.txt", "1,A\r\n");
  ctx_.Run.Titles.TitleGrid(0, 13) = "CLAY    ";
  MakeFolder("DATA/titl01.txt");
  EXPECT_FALSE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                                ctx_.Run.TargetFolder, ctx_.Run.Titles));
  EXPECT_EQ(Get("PAT/L1.txt"), "1,A\r\n");
}

TEST_F(TitleSheetsTest, ACodeTableThatCannotBeReadOrReplacedFails) {
  ctx_.Run.Titles.TitleGrid(0, 13) = "CLAY    ";
  // A table that exists but cannot be read is an error, unlike a missing one, which only gives a
  // blank code.
  MakeFolder("PAT/L1.txt");
  EXPECT_FALSE(WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                                ctx_.Run.TargetFolder, ctx_.Run.Titles));
  Remove("PAT/L1.txt");

  testing::ScriptedFaultFs fs;
  // The new table takes the place of the old one by a rename, so failing that step shows that the
  // old contents survive until the very end.
  fs.FailRenamesOnto("L1.txt");
  ctx_.Process.Files.Fs = &fs;
  Put("PAT/L1.txt", "1,A\r\n");
  Status s = WriteTitleSheets(ctx_.Process.Files, ctx_.Process.Patterns, nullptr, ctx_.Run.Facts,
                              ctx_.Run.TargetFolder, ctx_.Run.Titles);
  EXPECT_FALSE(s);
  EXPECT_FALSE(s.text.empty());
  EXPECT_EQ(Get("PAT/L1.txt"), "1,A\r\n");  // the table as it was, and no file beside it
  // The lock file may stay, but the file prepared for the rename must be cleaned up after the
  // failure.
  EXPECT_EQ(Names("PAT"), (std::vector<std::string>{"L1.txt", std::string(kLockFileName)}));
  // The codes are settled before the second sheet is created, so a failed addition leaves no sheet
  // holding a code that the table lacks.
  EXPECT_FALSE(Exists("DATA/titl02.txt"));
}

}  // namespace
}  // namespace ver4
