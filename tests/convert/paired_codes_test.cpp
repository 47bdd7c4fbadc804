// G30.TXT ... G35.TXT to R30.txt ... R35.txt.

#include <gtest/gtest.h>

#include "convert/data/steps.h"
#include "support/borehole_fixture.h"

namespace ver4 {
namespace {

using testing::Sj;

using PairedCodes = testing::BoreholeFixture;

// Codes are printed in two columns, each followed by its looked-up name, and a code without a
// table row leaves the name empty.
TEST_F(PairedCodes, CodeTextsAndLastMatchingName) {
  // Code 5 stands twice: the later row names it. 23 is in the table but the
  // code 123 keeps its own value as key and so finds nothing.
  Put("PAT/L19.txt", Sj(u8"5,砂\r\n12,粘土\r\n5,礫\r\n23,ローム\r\n"));
  Put("DATA/G30.TXT",
      "1,1.50,5,12\r\n"
      "2,12.345678,123,\r\n"
      "3,2.00,1234567,0\r\n");
  ASSERT_TRUE(ConvertG30(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  // The depth keeps its last seven characters, so 12.345678 becomes .345678. Code 123 shows as 23,
  // while the seven-digit 1234567 shows as 56, its fifth and sixth digits. An empty code gives two
  // blanks, but 0 gives " 0".
  EXPECT_EQ(Get("DATA/R30.txt"), Sj(u8"  1,   1.50, 5,礫,12,粘土\r\n"
                                    u8"  2,.345678,23,,  ,\r\n"
                                    u8"  3,   2.00,56,, 0,\r\n"));
  EXPECT_FALSE(Exists("DATA/G30.TXT"));
}

TEST_F(PairedCodes, L17NameIsItsThirdField) {
  Put("PAT/L17.txt", Sj(u8"1,not used,硬い\r\n2,x,軟らかい\r\n"));
  Put("DATA/G35.TXT", "1,3.00,2,1\r\n");
  ASSERT_TRUE(ConvertG35(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                         ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/R35.txt"), Sj(u8"  1,   3.00, 2,軟らかい, 1,硬い\r\n"));
}

TEST_F(PairedCodes, OnlyPresentFilesAreConvertedInTheirOwnTables) {
  // Code 1 has a different name in each table, so A or B in the result tells which table a step
  // read.
  Put("PAT/L19.txt", "1,A\r\n");
  Put("PAT/L15.txt", "1,B\r\n");
  Put("DATA/G30.TXT", "1,1.00,1,1\r\n");
  Put("DATA/g33.txt", "1,2.00,1,0\r\n");
  Put("DATA/G32.TXT", "");  // empty: removed, nothing created
  // G31, G34 and G35 have neither input nor code table here and must still succeed: a table is
  // needed only once there is something to convert.
  for (auto step : {ConvertG30, ConvertG31, ConvertG34, ConvertG35, ConvertG32, ConvertG33}) {
    ASSERT_TRUE(
        step(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, ctx_.Run.Facts, folder_));
  }
  EXPECT_EQ(Get("DATA/R30.txt"), "  1,   1.00, 1,A, 1,A\r\n");
  EXPECT_EQ(Get("DATA/R33.txt"), "  1,   2.00, 1,B, 0,\r\n");
  for (const char* absent : {"DATA/R31.txt", "DATA/R32.txt", "DATA/R34.txt", "DATA/R35.txt",
                             "DATA/G32.TXT", "DATA/g33.txt"}) {
    EXPECT_FALSE(Exists(absent)) << absent;
  }
}

TEST_F(PairedCodes, MissingCodeTableFailsAndKeepsTheOldFile) {
  // Both codes are 0 and would need no name, yet the table is still required. The old file must
  // survive the failure, or its data would be lost without a new file to replace it.
  Put("DATA/G31.TXT", "1,1.00,0,0\r\n");
  Status status = ConvertG31(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns,
                             ctx_.Run.Facts, folder_);
  ASSERT_FALSE(status);
  EXPECT_NE(status.text.find("L13.txt"), std::string::npos);
  EXPECT_TRUE(Exists("DATA/G31.TXT"));
}

}  // namespace
}  // namespace ver4
