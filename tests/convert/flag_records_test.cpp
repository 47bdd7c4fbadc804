// N6.txt and G40.txt merged by depth into X6.txt with item columns.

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

using X6Test = testing::BoreholeFixture;

const std::string kNine(9, ' ');  // the mark of an item a line does not have

// A code table of records "row,name".
std::string NameTable(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t r = 0; r < names.size(); ++r) {
    out += std::to_string(r + 1) + "," + names[r] + "\r\n";
  }
  return out;
}

// A flag table of 15 rows: the given names first, then names no item holds.
std::string FlagTable(std::vector<std::string> names) {
  while (names.size() < 15) names.push_back("UNUSED");
  return NameTable(names);
}

struct Filled {
  int column;  // 1 to 20
  std::string code;
  std::string name;
};

// The 68 fields of an X6.txt line: the 8 leading fields, then the item columns
// that are filled; every other column has empty code and name fields and nine
// blanks as its mark.
std::string X6Line(std::vector<std::string> fields, const std::vector<Filled>& filled) {
  fields.resize(48);
  for (int j = 0; j < 20; ++j) fields.push_back(kNine);
  for (const Filled& c : filled) {
    fields[7 + c.column] = c.code;
    fields[27 + c.column] = c.name;
    fields[47 + c.column] = "        1";
  }
  return Joined(fields);
}

class X6TablesTest : public X6Test {
 protected:
  void PutTables() {
    Put("PAT/L100.txt", NameTable({"GRAVEL", "SAND", "SILTY SAND", "CLAY"}));
    Put("OLDPAT/L9.txt", FlagTable({"SAND", "SILTY"}));
    Put("OLDPAT/L22.txt", FlagTable({"GRAV", "UNUSED", "CLAY"}));
    Put("PAT/L23.txt", Lines({"2,NAME2,a,b", "5,NAME5,a,b", "2,OTHER,a,b"}));
  }
};

TEST_F(X6TablesTest, MergesBothFilesByDepthWithItemColumns) {
  PutTables();
  Put("DATA/N6.txt", Lines({"1,A0,02,0.50,1,3,4,000", "2,A1,9,1.50,0.25,12,1234,110"}));
  Put("DATA/G40.txt", Lines({"1,B1,5,1.50,2.579,-3,0.5,\"  101  \"", "2,B2,5,3.00,10,0,0,001"}));
  ctx_.Process.Patterns.OldPatternFolder = "C:\\STALE\\";

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  // Items found: SAND 2 and SILTY SAND 3 (N6.txt), GRAVEL 1 and CLAY 4 (G40.txt);
  // columns in ascending item number. At 1.50 the N6.txt line comes first. Code 02
  // has the value 2 (NAME2, the first row of code 2); code 9 has no name.
  const std::string expected = Lines({
      X6Line({"  1", "A0", "02", "NAME2", "   0.50", "   1.00", "  3", "  4"}, {}),
      X6Line({"  2", "A1", "9", "", "   1.50", "   0.25", " 12", "234"},
             {{2, " 2", "SAND"}, {3, " 3", "SILTY SAND"}}),
      X6Line({"  3", "B1", "5", "NAME5", "   1.50", "   2.57", " -3", " .5"},
             {{1, " 1", "GRAVEL"}, {4, " 4", "CLAY"}}),
      X6Line({"  4", "B2", "5", "NAME5", "   3.00", "  10.00", "  0", "  0"}, {{4, " 4", "CLAY"}}),
  });
  EXPECT_EQ(Get("DATA/X6.txt"), expected);
  EXPECT_FALSE(Exists("DATA/N6.txt"));
  EXPECT_FALSE(Exists("DATA/G40.txt"));
  EXPECT_EQ(ctx_.Process.Patterns.OldPatternFolder, "C:\\OLDPAT\\");  // read again from Dozozi.ini
}

TEST_F(X6TablesTest, OnlyG40WithContentNeedsNoL9) {
  PutTables();
  Remove("OLDPAT/L9.txt");
  Put("DATA/G40.txt", Lines({"1,B1,2,0.25,0,1,1,1", "2,B2,5,0.75,0,1,1,0"}));

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  EXPECT_EQ(Get("DATA/X6.txt"),
            Lines({X6Line({"  1", "B1", "2", "NAME2", "   0.25", "   0.00", "  1", "  1"},
                          {{1, " 1", "GRAVEL"}}),
                   X6Line({"  2", "B2", "5", "NAME5", "   0.75", "   0.00", "  1", "  1"}, {})}));
  // N6.txt, created empty by the length test, is gone.
  EXPECT_FALSE(Exists("DATA/N6.txt"));
  EXPECT_FALSE(Exists("DATA/G40.txt"));
}

TEST_F(X6TablesTest, RecordsOutOfDepthOrderOrOnOneDepthAreAllWritten) {
  PutTables();
  Put("DATA/N6.txt", Lines({"1,A2,5,2.00,0,0,0,0", "2,A1,5,1.00,0,0,0,0", "3,A1b,5,1.0,0,0,0,0"}));
  Put("DATA/G40.txt", Lines({"1,B1,5,1.00,0,0,0,0"}));

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  // Every record once, in ascending depth; at 1.00 the two N6.txt records in
  // their file order, then the G40.txt record.
  auto head = [](const char* n, const char* f2, const char* depth) {
    return std::vector<std::string>{n, f2, "5", "NAME5", depth, "   0.00", "  0", "  0"};
  };
  EXPECT_EQ(
      Get("DATA/X6.txt"),
      Lines({X6Line(head("  1", "A1", "   1.00"), {}), X6Line(head("  2", "A1b", "   1.00"), {}),
             X6Line(head("  3", "B1", "   1.00"), {}), X6Line(head("  4", "A2", "   2.00"), {})}));
  EXPECT_FALSE(Exists("DATA/N6.txt"));
}

TEST_F(X6Test, FlagNamesAreFoundAsWholeCharacters) {
  // Item 1 has an empty name, item 2 is the katakana "a" (bytes 83 41, whose
  // second byte is the letter A), item 3 "A B", item 4 "CLAY". L9.txt has only
  // two rows, so flags 3 to 15 have empty names.
  Put("PAT/L100.txt", NameTable({"", "\x83\x41", "A B", "CLAY"}));
  Put("OLDPAT/L9.txt", NameTable({"A", "CLAY"}));
  Put("PAT/L23.txt", "");
  Put("DATA/N6.txt", Lines({"1,A,1,0.00,0,0,0,111"}));

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  // Flag 1 "A": not inside the double-byte character, so item 3. Flag 2: item 4.
  // Flag 3, empty name: the first item with a non-empty name, item 2.
  EXPECT_EQ(Get("DATA/X6.txt"),
            Lines({X6Line({"  1", "A", "1", "", "   0.00", "   0.00", "  0", "  0"},
                          {{1, " 2", "\x83\x41"}, {2, " 3", "A B"}, {3, " 4", "CLAY"}})}));
}

TEST_F(X6Test, OnlyTheFirstTwentyItemsFoundGetColumns) {
  std::vector<std::string> items;
  char name[16];
  for (int r = 1; r <= 30; ++r) {
    std::snprintf(name, sizeof name, "ITEM%02d", r);
    items.push_back(name);
  }
  Put("PAT/L100.txt", NameTable(items));
  Put("OLDPAT/L9.txt", NameTable(std::vector<std::string>(items.begin(), items.begin() + 15)));
  // G40.txt flags 1 to 5 are items 26 to 30, flags 6 to 10 items 16 to 20.
  Put("OLDPAT/L22.txt", FlagTable({"ITEM26", "ITEM27", "ITEM28", "ITEM29", "ITEM30", "ITEM16",
                                   "ITEM17", "ITEM18", "ITEM19", "ITEM20"}));
  Put("PAT/L23.txt", "");
  Put("DATA/N6.txt", Lines({"1,A,1,1.00,0,0,0,000000000011111", "2,A,1,2.00,0,0,0,1111111111"}));
  Put("DATA/G40.txt", Lines({"1,B,1,3.00,0,0,0,1111111111", "2,B,1,4.00,0,0,0,0000011111"}));

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  // Found in order: 11-15, 1-10, 26-30 (twenty), then 16-20 get no column.
  // Columns: items 1 to 15 and 26 to 30.
  std::vector<Filled> first, second, third;
  for (int j = 11; j <= 15; ++j) first.push_back({j, std::to_string(j), items[j - 1]});
  for (int j = 1; j <= 10; ++j) {
    second.push_back({j, (j < 10 ? " " : "") + std::to_string(j), items[j - 1]});
  }
  for (int j = 16; j <= 20; ++j) third.push_back({j, std::to_string(j + 10), items[j + 9]});
  auto head = [](const char* n, const char* f2, const char* depth) {
    return std::vector<std::string>{n, f2, "1", "", depth, "   0.00", "  0", "  0"};
  };
  const std::vector<std::string> lines = LinesOf("DATA/X6.txt");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], X6Line(head("  1", "A", "   1.00"), first));
  EXPECT_EQ(lines[1], X6Line(head("  2", "A", "   2.00"), second));
  EXPECT_EQ(lines[2], X6Line(head("  3", "B", "   3.00"), third));
  EXPECT_EQ(lines[3], X6Line(head("  4", "B", "   4.00"), {}));
}

TEST_F(X6Test, ItemHundredIsWrittenAsItsLastTwoDigits) {
  std::vector<std::string> items;
  for (int r = 1; r <= 100; ++r) items.push_back("R" + std::to_string(1000 + r).substr(1));
  Put("PAT/L100.txt", NameTable(items));
  Put("OLDPAT/L9.txt", FlagTable({"R100", "R007"}));
  Put("PAT/L23.txt", "");
  Put("DATA/N6.txt", Lines({"1,A,1,0.00,0,0,0,11"}));

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  EXPECT_EQ(Get("DATA/X6.txt"),
            Lines({X6Line({"  1", "A", "1", "", "   0.00", "   0.00", "  0", "  0"},
                          {{1, " 7", "R007"}, {2, "00", "R100"}})}));
}

TEST_F(X6TablesTest, LineNumbersKeepTheirLastThreeCharacters) {
  PutTables();
  std::string bytes;
  for (int i = 1; i <= 1001; ++i) bytes += "1,A,5," + std::to_string(i) + ",0,0,0,0\r\n";
  Put("DATA/N6.txt", bytes);

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  const std::vector<std::string> lines = LinesOf("DATA/X6.txt");
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[998].substr(0, 4), "999,");
  EXPECT_EQ(lines[999].substr(0, 25), "000,A,5,NAME5,1000.00,   ");
  EXPECT_EQ(lines[1000].substr(0, 4), "001,");
}

TEST_F(X6TablesTest, BothFilesMissingOrEmptyWriteNothing) {
  PutTables();
  Put("DATA/G40.txt", "");

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  EXPECT_FALSE(Exists("DATA/X6.txt"));
  EXPECT_FALSE(Exists("DATA/N6.txt"));
  EXPECT_FALSE(Exists("DATA/G40.txt"));
}

TEST_F(X6TablesTest, NoOldPatternFolderLeavesTheOldFiles) {
  PutTables();
  Remove("SYS/Dozozi.ini");
  const std::string n6 = Lines({"1,A,1,0.00,0,0,0,1"});
  Put("DATA/N6.txt", n6);
  ctx_.Process.Patterns.OldPatternFolder = "C:\\OLDPAT\\";

  ASSERT_TRUE(ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  EXPECT_EQ(ctx_.Process.Patterns.OldPatternFolder, "");
  EXPECT_FALSE(Exists("DATA/X6.txt"));
  EXPECT_EQ(Get("DATA/N6.txt"), n6);
  ASSERT_TRUE(Exists("DATA/G40.txt"));  // made by the length test
  EXPECT_EQ(Get("DATA/G40.txt"), "");
  ASSERT_TRUE(Exists("SYS/Dozozi.ini"));  // left behind empty by the settings reader
  EXPECT_EQ(Get("SYS/Dozozi.ini"), "");
}

TEST_F(X6TablesTest, MissingTableNeededByTheDataFailsTheRun) {
  struct Case {
    const char* table;
    const char* old_file;
  };
  for (const Case& c :
       {Case{"OLDPAT/L9.txt", "DATA/N6.txt"}, Case{"OLDPAT/L22.txt", "DATA/G40.txt"},
        Case{"PAT/L100.txt", "DATA/N6.txt"}, Case{"PAT/L23.txt", "DATA/G40.txt"}}) {
    SCOPED_TRACE(c.table);
    PutTables();
    Remove(c.table);
    const std::string data = Lines({"1,A,1,0.00,0,0,0,1"});
    Put(c.old_file, data);

    const Status status =
        ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_);

    EXPECT_FALSE(status);
    const std::string name = std::string(c.table).substr(std::string(c.table).find('/') + 1);
    EXPECT_NE(status.text.find(name), std::string::npos) << status.text;
    EXPECT_EQ(Get(c.old_file), data);
    EXPECT_FALSE(Exists("DATA/X6.txt"));
    Remove("DATA/N6.txt");
    Remove("DATA/G40.txt");
  }
}

TEST_F(X6TablesTest, FailedWriteOfX6KeepsTheOldFiles) {
  PutTables();
  const std::string n6 = Lines({"1,A,1,0.00,0,0,0,1"});
  const std::string g40 = Lines({"1,B,2,1.00,0,0,0,1"});
  Put("DATA/N6.txt", n6);
  Put("DATA/G40.txt", g40);
  EXPECT_FALSE(OnFullDisk(
      [&] {
        return ConvertToX6(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_);
      },
      10));
  EXPECT_EQ(Get("DATA/N6.txt"), n6);
  EXPECT_EQ(Get("DATA/G40.txt"), g40);
}

}  // namespace
}  // namespace ver4
