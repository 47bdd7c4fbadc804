// N5.TXT, G41.TXT, MITUDO.TXT, G72.TXT and G9033.TXT to their fixed-column files.

#include <gtest/gtest.h>

#include "convert/data/steps.h"
#include "support/borehole_fixture.h"

namespace ver4 {
namespace {

using testing::Sj;

using N5Records = testing::BoreholeFixture;
using G41Records = testing::BoreholeFixture;
using MitudoRecords = testing::BoreholeFixture;
using G72Records = testing::BoreholeFixture;
using G9033Records = testing::BoreholeFixture;

// Column 4 is 30 / interval * count with the fraction cut off, not rounded; the interval then
// follows in column 5. In row 2 the exact result is 30, but the double falls just below it, so 29
// is expected and reordering the arithmetic would change the output. An interval of 0 skips the
// division. Row 4 gives 30 / 30 * 1234 = 1234, and both columns keep "234".
TEST_F(N5Records, ScaledCountsAndColumns) {
  Put("DATA/N5.TXT",
      "1,2.00,50,28,4,5,6,7,8,9\r\n"  // 30 / 28 * 50 = 53.57...
      "2,3.00,11,11,,,,,,\r\n"        // 30 / 11 held in double, times 11: 29
      "3,4.00,7,0,,,,,,\r\n"          // no interval: the count itself
      "4,5.00,1234,30,,,,,,\r\n"      // only the last three characters
      "5,6.00,-5,0,,,,,,\r\n");
  ASSERT_TRUE(ConvertN5(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_EQ(Get("DATA/X5.txt"),
            "  1,   2.00, 50, 53, 28,  4,  5,  6,  7,  8,  9\r\n"
            "  2,   3.00, 11, 29, 11,   ,   ,   ,   ,   ,   \r\n"
            "  3,   4.00,  7,  7,  0,   ,   ,   ,   ,   ,   \r\n"
            "  4,   5.00,234,234, 30,   ,   ,   ,   ,   ,   \r\n"
            "  5,   6.00, -5, -5,  0,   ,   ,   ,   ,   ,   \r\n");
  // A successful conversion consumes its source file.
  EXPECT_FALSE(Exists("DATA/N5.TXT"));
}

TEST_F(N5Records, SideFilesCarriedOnlyWhenPresentAndNotEmpty) {
  Put("DATA/N5.TXT", "1,1.00,1,1,,,,,,\r\n");
  // The explicit length keeps the zero byte and the 0x1A after it, so the check shows that side
  // files are carried as bytes, not as text that ends at either one.
  Put("DATA/N5.hed", std::string("head\0\x1a", 6));
  Put("DATA/N5.hd2", "");
  ASSERT_TRUE(ConvertN5(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_EQ(Get("DATA/X5.hed"), std::string("head\0\x1a", 6));
  EXPECT_FALSE(Exists("DATA/N5.hed"));
  EXPECT_TRUE(Exists("DATA/N5.hd2"));  // empty: left untouched
  EXPECT_FALSE(Exists("DATA/X5.hd2"));
}

// An absent N5.TXT counts as success with nothing to do: no X5.txt is made and the side files keep
// their old names.
TEST_F(N5Records, SideFilesStayWithoutN5) {
  Put("DATA/N5.hed", "head");
  ASSERT_TRUE(ConvertN5(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts,
                        folder_));
  EXPECT_TRUE(Exists("DATA/N5.hed"));
  EXPECT_FALSE(Exists("DATA/X5.hed"));
  EXPECT_FALSE(Exists("DATA/X5.txt"));
}

// Companion records pair with main records by position, not by key: "x,x" matches no number or
// depth, yet its fields 3 to 6 land in the last four columns of row 1. Row 2 has no partner and
// gets blanks there.
TEST_F(G41Records, CompanionsFillTheirColumnsAndShortOnesGiveBlanks) {
  Put("DATA/G41.TXT", "1,1.00,a,b,c\r\n2,2.00,d,e,f\r\n");
  Put("DATA/G41A.txt", "x,x,1,2,3,4\r\n");  // one record for two
  Put("DATA/G41B.txt", "");                 // empty: removed, not used
  ASSERT_TRUE(ConvertG41(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/R41.txt"),
            "  1,   1.00,  a,  b,  c,   ,   ,  1,  2,  3,  4\r\n"
            "  2,   2.00,  d,  e,  f,   ,   ,   ,   ,   ,   \r\n");
  EXPECT_FALSE(Exists("DATA/G41.TXT"));
  EXPECT_FALSE(Exists("DATA/G41A.txt"));
  EXPECT_FALSE(Exists("DATA/G41B.txt"));
}

// Companions are consumed only along with their main file; without it the call succeeds and leaves
// them alone.
TEST_F(G41Records, CompanionsOfAnAbsentMainFileStay) {
  Put("DATA/G41A.txt", "x,x,1,2,3,4\r\n");
  ASSERT_TRUE(ConvertG41(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  EXPECT_TRUE(Exists("DATA/G41A.txt"));
  EXPECT_FALSE(Exists("DATA/R41.txt"));
}

// The first two fields are right-aligned, the next two pass through at their own length, and two
// blank fields of different widths are appended.
TEST_F(MitudoRecords, SixFieldsWithTwoBlankOnes) {
  Put("DATA/MITUDO.TXT", "1,0.50,1.8,2.65\r\n");
  ASSERT_TRUE(ConvertMitudo(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                            ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/X14.txt"), "  1,   0.50,1.8,2.65,   ,           \r\n");
}

// Fields 4 and 5 get leading zeros: "5" becomes 005, "12" becomes 012 and an empty field 00. The
// name comes from the first L18b record with that code, so "later" is never used. Three bytes hold
// one kanji and a half, so the second kanji is dropped whole and a blank fills its place. Code 99
// has no record and gives a blank name without failing.
TEST_F(G72Records, ZeroLedColumnsAndFirstMatchingNameCutToThreeBytes) {
  Put("PAT/L18b.txt", Sj(u8"12,粘土質\r\n12,later\r\n7,A\r\n"));
  Put("DATA/G72.TXT", Sj(u8"1,1.00,5,5,12,メモ\r\n"
                         u8"2,2.00,10,,,\r\n"
                         u8"3,3.00,1,12,7,x\r\n"
                         u8"4,4.00,1,1,99,\r\n"));
  ASSERT_TRUE(ConvertG72(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/R72.txt"), Sj(u8"  1,   1.00,  5,005,,012,粘 ,メモ\r\n"
                                    u8"  2,   2.00, 10,00,,00,   ,\r\n"
                                    u8"  3,   3.00,  1,012,,007,A  ,x\r\n"
                                    u8"  4,   4.00,  1,001,,099,   ,\r\n"));
}

// A code of 0 is written as 000 with a blank name and needs no table. A code of 3 does need one,
// so its absence fails the step and G72.TXT stays for another attempt.
TEST_F(G72Records, L18bNeededOnlyForNonZeroCodes) {
  Put("DATA/G72.TXT", "1,1.00,5,5,0,\r\n");
  ASSERT_TRUE(ConvertG72(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/R72.txt"), "  1,   1.00,  5,005,,000,   ,\r\n");

  Put("DATA/G72.TXT", "1,1.00,5,5,3,\r\n");
  Status status = ConvertG72(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                             ctx_.Run.Facts, folder_);
  ASSERT_FALSE(status);
  // Naming the table tells this failure from any other, as R72.txt of the first half may still be
  // in the folder.
  EXPECT_NE(status.text.find("L18b.txt"), std::string::npos);
  EXPECT_TRUE(Exists("DATA/G72.TXT"));
}

// Fields 4 and 5 (x and y) are dropped, and field 6 moves up to column 4, right-aligned in nine
// characters.
TEST_F(G9033Records, FifteenFieldsEndingWithNineBlanks) {
  Put("DATA/G9033.TXT", "1,1.00,12.5,x,y,3.25\r\n");
  ASSERT_TRUE(ConvertG9033(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                           ctx_.Run.Facts, folder_));
  std::string expected = "  1,   1.00,   12.5,     3.25,";
  // Four filled fields, ten blank ones from this loop and the last one without a comma make the
  // fifteen.
  for (int i = 0; i < 10; ++i) expected += "         ,";
  expected += "         \r\n";
  EXPECT_EQ(Get("DATA/L202.txt"), expected);
}

}  // namespace
}  // namespace ver4
