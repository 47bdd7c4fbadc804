// N7.txt to X7.txt with code columns.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/data/steps.h"
#include "support/borehole_fixture.h"
#include "support/faulty_host_fs.h"

namespace ver4 {
namespace {

using testing::Joined;
using testing::Lines;

using X7Test = testing::BoreholeFixture;

// One filled code column of an expected line. The number c is its place in the line, not the code:
// in the first test code 12 stands in column 3.
struct Column {
  int c;  // 1 to 10
  std::string code, name, value1, value2;
};

// The 68 fields of an X7.txt line: the 8 leading fields and, when given, the
// one filled code column; every other field is empty.
std::string X7Line(std::vector<std::string> fields, const std::vector<Column>& filled = {}) {
  // Missing trailing fields become empty, so a caller gives only the eight leading ones.
  fields.resize(68);
  for (const Column& col : filled) {
    // After the 8 leading fields come three blocks of 20: codes, names and values, with two fields
    // per column in each. Counted from 0, column 1 fills 8 and 9, 28 and 29, 48 and 49; column 10
    // ends at 67, the last field. A c outside 1 to 10 would write into another block or past the
    // end.
    fields[6 + 2 * col.c] = fields[7 + 2 * col.c] = col.code;
    fields[26 + 2 * col.c] = fields[27 + 2 * col.c] = col.name;
    fields[46 + 2 * col.c] = col.value1;
    fields[47 + 2 * col.c] = col.value2;
  }
  return Joined(fields);
}

TEST_F(X7Test, CodeColumnsInAscendingCodeAndTheIntervalInHundredths) {
  // Code 3 has two rows; the expected name THREE shows that the first one counts.
  Put("OLDPAT/L8.txt", Lines({"3,THREE,x", "7,SEVEN,x", "12,TWELVE,x", "3,DUP,x", "123,BIG,x"}));
  // The codes are not in ascending order here, so columns given out in record order would fail the
  // comparison. T5 has its bottom above its top: 2.00 - 3.00 gives -100, written with all four
  // characters.
  Put("DATA/N7.txt",
      Lines({"1,T1,12,1.00,1.50,v6a,v6b", "2,T2,3,1.00,1.30,p,q", "3,T3,7,2.00,0,r,s",
             "4,T4,99,0.5,0.75,u,w", "5,T5,123,3.00,2.00,x,y", "6,T6,99,0,0.29,u,w"}));
  ctx_.Process.Patterns.OldPatternFolder = "C:\\STALE\\";

  ASSERT_TRUE(ConvertToX7(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  // Codes found 12, 3, 7, 123 (99 is not in L8.txt): columns 3, 7, 12, 123.
  // 1.30 - 1.00 in single precision, times 100, is just below 30: 29. Bottom 0:
  // three blanks. Code 123 shows its last two digits.
  EXPECT_EQ(Get("DATA/X7.txt"),
            Lines({
                X7Line({"  1", "T1", "  ", "", "   1.00", "   1.50", "   ", " 50"},
                       {{3, "12", "TWELVE", "v6a", "v6b"}}),
                X7Line({"  2", "T2", "  ", "", "   1.00", "   1.30", "   ", " 29"},
                       {{1, " 3", "THREE", "p", "q"}}),
                X7Line({"  3", "T3", "  ", "", "   2.00", "   0.00", "   ", "   "},
                       {{2, " 7", "SEVEN", "r", "s"}}),
                X7Line({"  4", "T4", "  ", "", "   0.50", "   0.75", "   ", " 25"}),
                X7Line({"  5", "T5", "  ", "", "   3.00", "   2.00", "   ", "-100"},
                       {{4, "23", "BIG", "x", "y"}}),
                // 0.29 - 0 times 100 rounds to 29 in single precision (28.99... in double).
                X7Line({"  6", "T6", "  ", "", "   0.00", "   0.29", "   ", " 29"}),
            }));
  EXPECT_FALSE(Exists("DATA/N7.txt"));
  EXPECT_EQ(ctx_.Process.Patterns.OldPatternFolder, "C:\\OLDPAT\\");
}

TEST_F(X7Test, OnlyTheFirstTenCodesFoundGetColumns) {
  // 140 rows of other codes first: the table is not limited to 100 rows.
  std::string l8;
  // Codes 1001 to 1140 occur in no record; the rows that are looked up are the 141st to the 151st.
  for (int i = 1; i <= 140; ++i) l8 += std::to_string(1000 + i) + ",OTHER,x\r\n";
  for (int code = 1; code <= 11; ++code) {
    l8 += std::to_string(code) + ",C" + std::to_string(code) + ",x\r\n";
  }
  Put("OLDPAT/L8.txt", l8);
  std::string n7;
  for (int code = 11; code >= 1; --code) n7 += "1,T," + std::to_string(code) + ",0,0,a,b\r\n";
  Put("DATA/N7.txt", n7);

  ASSERT_TRUE(ConvertToX7(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  // Found 11 down to 2: columns are codes 2 to 11; code 1 has none.
  const std::vector<std::string> lines = LinesOf("DATA/X7.txt");
  ASSERT_EQ(lines.size(), 11u);
  // Both depths are 0 in every record, and a bottom of 0 leaves the interval blank.
  const std::vector<std::string> head = {"", "T", "  ", "", "   0.00", "   0.00", "   ", "   "};
  auto with_number = [&head](const char* n) {
    std::vector<std::string> fields = head;
    fields[0] = n;
    return fields;
  };
  // Code 11 is found first but is the highest of the ten, so it stands in column 10; code 2, found
  // last of them, stands in column 1.
  EXPECT_EQ(lines[0], X7Line(with_number("  1"), {{10, "11", "C11", "a", "b"}}));
  EXPECT_EQ(lines[9], X7Line(with_number(" 10"), {{1, " 2", "C2", "a", "b"}}));
  // The record with code 1 still gets its line, only without a filled column.
  EXPECT_EQ(lines[10], X7Line(with_number(" 11")));
}

TEST_F(X7Test, MissingL8FailsAndKeepsN7) {
  // The record carries code 3, so the conversion has a code to look up.
  const std::string n7 = Lines({"1,T1,3,1.00,1.50,a,b"});
  Put("DATA/N7.txt", n7);

  const Status status =
      ConvertToX7(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_);

  EXPECT_FALSE(status);
  EXPECT_NE(status.text.find("L8.txt"), std::string::npos) << status.text;
  EXPECT_EQ(Get("DATA/N7.txt"), n7);
  EXPECT_FALSE(Exists("DATA/X7.txt"));
}

TEST_F(X7Test, NoOldPatternFolderLeavesN7) {
  Put("OLDPAT/L8.txt", Lines({"3,THREE,x"}));
  // With L8.txt in place, the empty settings file is what stops the conversion. That counts as
  // success and leaves N7.txt, whereas a missing L8.txt is a failure.
  Put("SYS/Dozozi.ini", "");
  const std::string n7 = Lines({"1,T1,3,1.00,1.50,a,b"});
  Put("DATA/N7.txt", n7);

  ASSERT_TRUE(ConvertToX7(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  EXPECT_EQ(Get("DATA/N7.txt"), n7);
  EXPECT_FALSE(Exists("DATA/X7.txt"));
}

TEST_F(X7Test, EmptyN7IsRemoved) {
  // No L8.txt is put here: an empty N7.txt is removed without needing the table.
  Put("DATA/N7.txt", "");

  ASSERT_TRUE(ConvertToX7(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));

  EXPECT_FALSE(Exists("DATA/N7.txt"));
  EXPECT_FALSE(Exists("DATA/X7.txt"));
}

TEST_F(X7Test, FailedWriteOfX7KeepsN7) {
  // The table is present, so the failure comes from the full disk and not from the lookup.
  Put("OLDPAT/L8.txt", Lines({"3,THREE,x"}));
  const std::string n7 = Lines({"1,T1,3,1.00,1.50,a,b"});
  Put("DATA/N7.txt", n7);
  EXPECT_FALSE(OnFullDisk(
      [&] {
        return ConvertToX7(ctx_.Process.Files, ctx_.Process.Patterns, ctx_.Run.Facts, folder_);
      },
      10));
  EXPECT_EQ(Get("DATA/N7.txt"), n7);
}

}  // namespace
}  // namespace ver4
