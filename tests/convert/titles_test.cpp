// Reading the old title files titl1.txt ... g102.txt into TitleGrid.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "convert/titles/titles.h"
#include "support/borehole_fixture.h"
#include "support/scripted_fault_fs.h"

namespace ver4 {
namespace {

using testing::Record;
using testing::Sj;

// Old title files are written as raw bytes, read by ReadOldTitleSheets, and judged by the cells
// they leave in TitleGrid, by the counter and by the files that remain. Read() works on the
// fixture's own context, so cells and counter_ carry over from one read to the next within a test.
// Tests that need an untouched grid or a known counter pass their own objects instead. A read also
// consumes its title files, and the loops over cases depend on that to start each round without
// them.
class OldTitlesTest : public testing::BoreholeFixture {
 protected:
  // counter_ is passed by reference and added to, so a second Read() in one test continues from
  // the first one's count.
  Status Read() {
    return ReadOldTitleSheets(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, nullptr,
                              ctx_.Run.TargetFolder, ctx_.Run.Titles, counter_);
  }
  // The part comes before the item: Cell(2, 4) is the third piece of item 4, filled from field 12
  // of titl1.txt.
  const std::string& Cell(int part, int item) { return ctx_.Run.Titles.TitleGrid(part, item); }
  int16_t counter_ = 0;
};

struct CellCase {
  const char* what;
  const char* file;
  std::string bytes;  // the file's content
  int part;
  int item;
  std::string expected;
};

// Each case sets a few fields by their number from 1 and checks one cell. Right-aligned cells keep
// the end of a long text ("123" in 2 gives "23"), left-aligned ones keep its start ("ABCDE" in 4
// gives "ABCD"). For g102.txt the unset field 3 adds nothing to the join, and the blank after D
// survives because it is at the outer end.
TEST_F(OldTitlesTest, CellsOfTheOldFiles) {
  // Widths count bytes, not characters: this kanji alone fills a cell of 2, so the X after it is
  // dropped, while kanji plus A takes 3 of 4 bytes and gets one blank.
  const std::string kChi = Sj("地");  // two bytes
  const std::vector<CellCase> cases = {
      // Joined fields: the blanks at each junction go, the outer ones stay.
      {"titl1 1+2", "titl1.txt", Record(28, {{1, "\"ABC  \""}, {2, "\"  DEF\""}}), 0, 0, "ABCDEF"},
      {"titl1 1+2 inner blanks", "titl1.txt", Record(28, {{1, "\" A B \""}, {2, "\" C D \""}}), 0,
       0, " A BC D "},
      {"titl1 6+7", "titl1.txt", Record(28, {{6, "\"X  \""}, {7, "Y"}}), 0, 3, "XY"},
      {"titl2 1+2", "titl2.txt", Record(15, {{1, "K"}, {2, "\"  L\""}}), 0, 5, "KL"},
      {"titl21 1+2", "titl21.txt", Record(9, {{1, "\"M \""}, {2, "N"}}), 0, 28, "MN"},
      {"g102 1 to 5", "g102.txt",
       Record(5, {{1, "\"A \""}, {2, "\" B \""}, {4, "\" C\""}, {5, "\"D \""}}), 0, 27, "ABCD "},
      // Dates: trimmed, right-aligned in 4, 2, 2, 4, 2 and 2 characters.
      {"date 97", "titl1.txt", Record(28, {{10, "97"}}), 0, 4, "  97"},
      {"date 8", "titl1.txt", Record(28, {{11, "8"}}), 1, 4, " 8"},
      {"date 11", "titl1.txt", Record(28, {{12, "11"}}), 2, 4, "11"},
      {"date 98", "titl1.txt", Record(28, {{13, "98"}}), 3, 4, "  98"},
      {"date 12", "titl1.txt", Record(28, {{14, "12"}}), 4, 4, "12"},
      {"date 3", "titl1.txt", Record(28, {{15, "3"}}), 5, 4, " 3"},
      {"date trimmed", "titl1.txt", Record(28, {{10, "\" 1997 \""}}), 0, 4, "1997"},
      {"date too long", "titl1.txt", Record(28, {{11, "123"}}), 1, 4, "23"},
      // Latitude and longitude: right-aligned in 3, 2 and 5 characters.
      {"lat deg", "titl2.txt", Record(15, {{5, "35"}}), 0, 19, " 35"},
      {"lat min", "titl2.txt", Record(15, {{6, "\" 4 \""}}), 1, 19, " 4"},
      {"lat sec", "titl2.txt", Record(15, {{7, "0"}}), 2, 19, "    0"},
      {"lon deg", "titl2.txt", Record(15, {{8, "139"}}), 0, 20, "139"},
      {"lon min", "titl2.txt", Record(15, {{9, "45"}}), 1, 20, "45"},
      {"lon sec", "titl2.txt", Record(15, {{10, "30.5"}}), 2, 20, " 30.5"},
      // Left-aligned in bytes, fields as read.
      {"titl21 ABCDE in 4", "titl21.txt", Record(9, {{3, "ABCDE"}}), 0, 29, "ABCD"},
      {"titl21 8 in 2", "titl21.txt", Record(9, {{4, "8"}}), 1, 29, "8 "},
      {"titl21 kanji in 2", "titl21.txt", Record(9, {{5, kChi + "X"}}), 2, 29, kChi},
      {"titl21 kanji in 4", "titl21.txt", Record(9, {{6, kChi + "A"}}), 3, 29, kChi + "A "},
      {"titl21 blank kept", "titl21.txt", Record(9, {{8, "\" 9\""}}), 5, 29, " 9"},
      {"titl3 in 4", "titl3.txt", Record(11, {{1, "20021"}}), 0, 68, "2002"},
      {"titl3 in 2", "titl3.txt", Record(11, {{6, "5"}}), 5, 68, "5 "},
      // Field 9 of titl21.txt: seven blanks when empty or blank.
      {"field 9 empty", "titl21.txt", Record(9, {}), 0, 30, "       "},
      {"field 9 blank", "titl21.txt", Record(9, {{9, "\"   \""}}), 0, 30, "       "},
      {"field 9 text", "titl21.txt", Record(9, {{9, "\" X \""}}), 0, 30, " X "},
      // Fields taken as they are.
      {"titl1 3", "titl1.txt", Record(28, {{3, "F3"}}), 0, 1, "F3"},
      {"titl1 5", "titl1.txt", Record(28, {{5, "F5"}}), 0, 12, "F5"},
      {"titl1 17", "titl1.txt", Record(28, {{17, "F17"}}), 1, 13, "F17"},
      {"titl1 22", "titl1.txt", Record(28, {{22, "F22"}}), 0, 22, "F22"},
      {"titl1 23", "titl1.txt", Record(28, {{23, "F23"}}), 0, 21, "F23"},
      {"titl1 26", "titl1.txt", Record(28, {{26, "F26"}}), 0, 17, "F26"},
      {"titl1 28", "titl1.txt", Record(28, {{28, "F28"}}), 0, 11, "F28"},
      {"titl2 15", "titl2.txt", Record(15, {{15, "G15"}}), 0, 8, "G15"},
      {"titl2 14", "titl2.txt", Record(15, {{14, "G14"}}), 0, 26, "G14"},
      {"titl3 11", "titl3.txt", Record(11, {{11, "H11"}}), 0, 73, "H11"},
      {"titl4 6", "titl4.txt", Record(6, {{6, "I6"}}), 0, 79, "I6"},
      {"titl5 1", "titl5.txt", Record(30, {{1, "J1"}}), 0, 80, "J1"},
      {"titl5 30", "titl5.txt", Record(30, {{30, "J30"}}), 0, 109, "J30"},
      {"titl5 quoted comma", "titl5.txt", Record(30, {{14, "\"a,b\""}}), 0, 93, "a,b"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A context per case, so that no cell left by an earlier case can satisfy this one.
    Context fresh;
    PointAt(fresh);
    // The other six title files are absent here; that is no error, their cells just come out empty
    // or blank.
    Put(std::string("DATA/") + c.file, c.bytes);
    int16_t counter = 0;
    // A failed read ends the whole test, so later cases do not run after it.
    ASSERT_TRUE(ReadOldTitleSheets(fresh.Process.Files, fresh.Run.Records, fresh.Process.Patterns,
                                   nullptr, fresh.Run.TargetFolder, fresh.Run.Titles, counter));
    EXPECT_EQ(fresh.Run.Titles.TitleGrid(c.part, c.item), c.expected);
  }
}

TEST_F(OldTitlesTest, OnlyTheFirstRecordIsReadAndEachFileIsDeleted) {
  // The second record differs from the first only in its text, so "two" in the cell would show
  // that reading went on past the first line.
  Put("DATA/titl4.txt", Record(6, {{1, "one"}}) + Record(6, {{1, "two"}}));
  Put("DATA/titl5.txt", Record(30, {{1, "five"}}));
  Put("DATA/g102.txt", Record(5, {{1, "g"}}));
  Put("DATA/N1A.TXT", "1,2\r\n");
  ASSERT_TRUE(Read());
  EXPECT_EQ(Cell(0, 74), "one");
  EXPECT_EQ(Cell(0, 80), "five");
  EXPECT_EQ(Cell(0, 27), "g");
  // Three of these seven were put above; for the other four the check says that the read does not
  // create them.
  for (const char* name : {"titl1.txt", "titl2.txt", "titl21.txt", "titl3.txt", "titl4.txt",
                           "titl5.txt", "g102.txt"}) {
    EXPECT_FALSE(Exists(std::string("DATA/") + name)) << name;
  }
  EXPECT_EQ(Get("DATA/N1A.TXT"), "1,2\r\n");  // other files stay
}

// A missing file acts like one whose fields are all empty: plain and joined cells become "",
// aligned cells become blanks of their full width, such as four for a year.
TEST_F(OldTitlesTest, MissingFilesWriteTheirCellsEmptyOrBlank) {
  // Texts of an earlier run: cells of the old files are written again, other
  // cells keep theirs.
  ctx_.Run.Titles.TitleGrid(0, 74) = "earlier";
  ctx_.Run.Titles.TitleGrid(0, 0) = "earlier";
  // Latitude uses parts 0 to 2 of item 19, so part 3 is outside what the old files write.
  ctx_.Run.Titles.TitleGrid(3, 19) = "kept";
  ctx_.Run.Titles.TitleGrid(0, 31) = "kept";
  ASSERT_TRUE(Read());
  EXPECT_EQ(Cell(0, 74), "");
  EXPECT_EQ(Cell(0, 0), "");
  EXPECT_EQ(Cell(3, 19), "kept");
  EXPECT_EQ(Cell(0, 31), "kept");
  EXPECT_EQ(Cell(0, 4), "    ");
  EXPECT_EQ(Cell(1, 4), "  ");
  EXPECT_EQ(Cell(0, 19), "   ");
  EXPECT_EQ(Cell(2, 20), "     ");
  EXPECT_EQ(Cell(0, 29), "    ");
  EXPECT_EQ(Cell(5, 68), "  ");
  EXPECT_EQ(Cell(0, 30), "       ");
}

struct CounterCase {
  const char* what;
  // nullopt means no file and "" a file of no bytes; the two count alike.
  std::optional<std::string> titl1, titl2, titl21;
  int added;
};

// titl21.txt is absent, empty or filled in various cases to show that it never changes the count.
// With neither titl1 nor titl2 the counter goes from 5 to 7.
TEST_F(OldTitlesTest, TitleCounterCountsMissingOrEmptyTitl1AndTitl2) {
  const std::string one = Record(28, {{1, "x"}});
  const std::string two = Record(15, {{1, "y"}});
  const std::vector<CounterCase> cases = {
      {"both there", one, two, std::nullopt, 0},
      {"no titl1", std::nullopt, two, "", 1},
      {"empty titl1", "", two, Record(9, {}), 1},
      {"no titl2", one, std::nullopt, std::nullopt, 1},
      {"neither", std::nullopt, std::nullopt, std::nullopt, 2},
      {"both empty", "", "", std::nullopt, 2},
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An absent file relies on the previous round's read having deleted its own, as nothing here
    // removes it.
    PutIf("DATA/titl1.txt", c.titl1);
    PutIf("DATA/titl2.txt", c.titl2);
    PutIf("DATA/titl21.txt", c.titl21);
    int16_t counter = 5;  // the routine adds to what it is given
    ASSERT_TRUE(ReadOldTitleSheets(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                                   nullptr, ctx_.Run.TargetFolder, ctx_.Run.Titles, counter));
    EXPECT_EQ(counter, 5 + c.added);
    EXPECT_FALSE(Exists("DATA/titl1.txt"));  // an empty one is deleted too
    EXPECT_FALSE(Exists("DATA/titl2.txt"));
  }
}

// Field 16 of titl1.txt is looked up in L1 for cell 13, field 27 in L2 for cell 18, and field 18
// in L3 for cell 14.
struct LookupCase {
  const char* what;
  std::optional<std::string> l1, l2, l3;
  std::string titl1;  // the record of titl1.txt; absent when empty
  std::string cell13, cell18, cell14;
};

// Names from L1 are trimmed and fitted to 8 bytes, those from L3 fitted to 4, and those from L2
// kept with their blanks. Codes compare as numbers, so "05.0" matches 5. The tables are taken in
// order and the first missing or empty one ends the lookup: without L2 the code 3 stays in cell 14
// although L3 holds SAND. A code that no record matches gives blanks, or "" for L2, instead of
// staying.
TEST_F(OldTitlesTest, CodesBecomeNamesOfL1L2L3) {
  const std::string codes = Record(28, {{16, "5"}, {18, "3"}, {27, "2"}});
  const std::string l2 = "2,\" MUD \"\r\n";
  const std::string l3 = "3,SAND\r\n";
  const std::string kName5 = Sj("砂礫混り粘土");  // six characters, 12 bytes
  const std::vector<LookupCase> cases = {
      {"names found", "5,CLAY\r\n", l2, l3, codes, "CLAY    ", " MUD ", "SAND"},
      {"L1 name cut to 8 bytes", "5,ABCDEFGHIJ\r\n", l2, l3, codes, "ABCDEFGH", " MUD ", "SAND"},
      {"L1 double-byte name cut", "5," + kName5 + "\r\n", l2, l3, codes, Sj("砂礫混り"), " MUD ",
       "SAND"},
      {"L1 name trimmed", "5,\"  AB  \"\r\n", l2, l3, codes, "AB      ", " MUD ", "SAND"},
      {"codes equal as numbers", "05.0,CLAY\r\n", l2, "3.,GRAVEL\r\n", codes, "CLAY    ", " MUD ",
       "GRAV"},
      {"first record wins", "5,ONE\r\n5,TWO\r\n", l2, l3, codes, "ONE     ", " MUD ", "SAND"},
      {"no records for the codes", "4,SILT\r\n", "1,X\r\n", "1,Y\r\n", codes, "        ", "",
       "    "},
      {"no titl1: code 0", "0,ZERO\r\n5,FIVE\r\n", "0,NONE\r\n", "0,Z\r\n", "", "ZERO    ", "NONE",
       "Z   "},
      {"no L1: codes stay", std::nullopt, l2, l3, codes, "5", "2", "3"},
      {"empty L1: codes stay", "", l2, l3, codes, "5", "2", "3"},
      {"no L2: L3 skipped", "5,CLAY\r\n", std::nullopt, l3, codes, "CLAY    ", "2", "3"},
      {"empty L2: L3 skipped", "5,CLAY\r\n", "", l3, codes, "CLAY    ", "2", "3"},
      {"no L3", "5,CLAY\r\n", l2, std::nullopt, codes, "CLAY    ", " MUD ", "3"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    PutIf("PAT/L1.txt", c.l1);
    PutIf("PAT/L2.txt", c.l2);
    PutIf("PAT/L3.txt", c.l3);
    // Without the file the code fields are empty and count as 0, which is why that case's tables
    // have records for 0.
    if (!c.titl1.empty()) Put("DATA/titl1.txt", c.titl1);
    ASSERT_TRUE(Read());
    EXPECT_EQ(Cell(0, 13), c.cell13);
    EXPECT_EQ(Cell(0, 18), c.cell18);
    EXPECT_EQ(Cell(0, 14), c.cell14);
    // A table is left as it was, except that an empty one is deleted.
    for (auto [name, bytes] : {std::pair{"PAT/L1.txt", c.l1}, std::pair{"PAT/L2.txt", c.l2},
                               std::pair{"PAT/L3.txt", c.l3}}) {
      // A table with content must come back byte for byte; an empty or absent one must not be
      // there afterwards.
      EXPECT_EQ(GetIfAny(name), bytes && !bytes->empty() ? bytes : std::nullopt) << name;
    }
    // Unlike title files, tables outlive the read, so they are removed here; otherwise a later "no
    // L1" case would still find this round's table.
    Remove("PAT/L1.txt");
    Remove("PAT/L2.txt");
    Remove("PAT/L3.txt");
  }
}

// The files are taken one after another, and the first that cannot be deleted ends the read with
// an error text. titl3.txt comes after titl21.txt, so its survival shows where the read stopped.
TEST_F(OldTitlesTest, AnOldFileThatCannotBeDeletedFailsTheRead) {
  testing::ScriptedFaultFs fs;
  fs.FailRemovalsOf("titl21.txt");
  // The context holds only the address of this local object, so reads through it must stay within
  // this test body.
  ctx_.Process.Files.Fs = &fs;
  Put("DATA/titl1.txt", Record(28, {{1, "x"}}));
  Put("DATA/titl21.txt", Record(9, {{1, "y"}}));
  Put("DATA/titl3.txt", Record(11, {{7, "z"}}));
  Status s = Read();
  EXPECT_FALSE(s);
  EXPECT_FALSE(s.text.empty());
  EXPECT_TRUE(Exists("DATA/titl21.txt"));
  EXPECT_TRUE(Exists("DATA/titl3.txt"));  // the read stopped there
}

}  // namespace
}  // namespace ver4
