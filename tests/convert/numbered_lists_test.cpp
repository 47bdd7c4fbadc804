// Numbered text lists: N12.TXT to X12.TXT and G101.TXT to X120.TXT, entries
// whose texts run on over records with a blank depth.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context.h"
#include "convert/data/steps.h"
#include "support/borehole_fixture.h"

namespace ver4 {
namespace {

using testing::BoreholeFixture;
using testing::Sj;

class NumberedListsTest : public BoreholeFixture {};

TEST_F(NumberedListsTest, JoinsContinuedTextsIntoNumberedEntries) {
  Put("DATA/N12.TXT", "1,1.5,A\r\n2,,B\r\n3,,C\r\n4,3,D\r\n");
  ASSERT_TRUE(ConvertN12(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/X12.TXT"), "  1,   1.50,\"ABC\"\r\n  2,   3.00,\"D\"\r\n");
  // The working copy and the old list are gone.
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X12.TXT"});
}

TEST_F(NumberedListsTest, FormatsDepthsAndTexts) {
  struct Case {
    std::string old_list;
    std::string expected;
  };
  const Case cases[] = {
      // One record; a quoted text keeps its comma; decimals are cut, not rounded.
      {"1,2.579,\"a,b\"\r\n", "  1,   2.57,\"a,b\"\r\n"},
      // A blank first depth is 0, and the first record never continues.
      {"1,,X\r\n2,,Y\r\n", "  1,   0.00,\"XY\"\r\n"},
      // A depth of only blanks is blank too.
      {"1,1,A\r\n2,\"  \",B\r\n3,-1.5,C\r\n", "  1,   1.00,\"AB\"\r\n  2,  -1.50,\"C\"\r\n"},
      {"1,5,\r\n2,10,\r\n", "  1,   5.00,\"\"\r\n  2,  10.00,\"\"\r\n"},
      // A list of only a line end still gives its one, empty entry.
      {"\r\n", "  1,   0.00,\"\"\r\n"},
      // The depth keeps its last seven characters.
      {"1,123456.5,T\r\n", "  1,3456.50,\"T\"\r\n"},
      {Sj(u8"1,0.5,地下水\r\n2,,位\r\n"), Sj(u8"  1,   0.50,\"地下水位\"\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_list);
    Put("DATA/G101.TXT", c.old_list);
    ASSERT_TRUE(ConvertG101(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));
    EXPECT_EQ(Get("DATA/X120.TXT"), c.expected);
    EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X120.TXT"});
  }
}

TEST_F(NumberedListsTest, NumbersPast999KeepTheirLastThreeDigits) {
  std::string list;
  for (int i = 1; i <= 1000; ++i) list += std::to_string(i) + ",1,t\r\n2,,u\r\n";
  Put("DATA/N12.TXT", list);
  ASSERT_TRUE(ConvertN12(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));
  const std::vector<std::string> lines = LinesOf("DATA/X12.TXT");
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines[0], "  1,   1.00,\"tu\"");
  EXPECT_EQ(lines[998], "999,   1.00,\"tu\"");
  EXPECT_EQ(lines[999], "000,   1.00,\"tu\"");
}

TEST_F(NumberedListsTest, AnEmptyOrMissingListCreatesNothing) {
  Put("DATA/N12.TXT", "");
  ASSERT_TRUE(ConvertN12(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));
  ASSERT_TRUE(ConvertG101(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));
  EXPECT_TRUE(Names("DATA").empty());
  ASSERT_TRUE(ConvertNumberedList(ctx_.Process.Files, ctx_.Run.Facts, folder_, "N12"));
  EXPECT_TRUE(Names("DATA").empty());
}

TEST_F(NumberedListsTest, ANewFileOfAnotherCaseIsReplacedUnderItsOwnName) {
  Put("DATA/g101.txt", "1,7,new\r\n");
  Put("DATA/x120.txt", "old content\r\n");
  ASSERT_TRUE(ConvertG101(ctx_.Process.Files, ctx_.Run.Records, ctx_.Run.Facts, folder_));
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"x120.txt"});
  EXPECT_EQ(Get("DATA/x120.txt"), "  1,   7.00,\"new\"\r\n");
}

}  // namespace
}  // namespace ver4
