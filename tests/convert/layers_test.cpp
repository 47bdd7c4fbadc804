// The layer step: N1A.TXT to X1.txt with soil descriptions and pattern codes,
// then N4.TXT to X4.txt with the codes of the inclusion table.

#include "convert/data/layers.h"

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

class LayersTest : public BoreholeFixture {
 protected:
  void SetUp() override {
    BoreholeFixture::SetUp();
    ctx_.Process.Patterns.OldMajiriTable = {{1, Sj(u8"礫混じり"), 31}};
    ctx_.Process.Patterns.OldShituTable = {{2, Sj(u8"シルト質"), 21}, {5, Sj(u8"砂質"), 22}};
    // Two rows of code 3: the first one names it.
    ctx_.Process.Patterns.OldKishituTable = {
        {3, Sj(u8"砂"), 11}, {3, Sj(u8"重複"), 99}, {4, Sj(u8"粘土"), 12}, {12, Sj(u8"礫"), 13}};
  }
};

struct SoilCase {
  std::vector<std::string> fields;  // fields 3 to 8
  std::u8string description;
  int16_t alternation;
  // grid[component][soil] for components 1 (quality), 2 (base), 3 (admixture)
  int16_t q0, b0, a0, q1, b1, a1;
};

TEST_F(LayersTest, DescribesSoilsFromTheOldTables) {
  const SoilCase cases[] = {
      {{"1", "2", "3", "0", "0", "0"}, u8"礫混じりシルト質砂", 0, 21, 11, 31, 0, 0, 0},
      {{"0", "2", "3", "", "", ""}, u8"シルト質砂", 0, 21, 11, 0, 0, 0, 0},
      {{"0", "0", "0", "0", "0", "0"}, u8"", 0, 0, 0, 0, 0, 0, 0},
      {{"", "", "", "", "", ""}, u8"", 0, 0, 0, 0, 0, 0, 0},
      // Only field 7 among fields 6 to 8: an alternation.
      {{"0", "0", "3", "0", "5", "0"}, u8"砂と砂質の互層", 1, 0, 11, 0, 22, 0, 0},
      {{"0", "0", "0", "0", "0", "4"}, u8"と粘土の互層", 1, 0, 0, 0, 0, 12, 0},
      // Codes compare as numbers: 12.5 is no code, 12.0 is code 12.
      {{"0", "0", "12.5", "0", "0", "0"}, u8"", 0, 0, 0, 0, 0, 0, 0},
      {{"0", "0", "12.0", "0", "0", "0"}, u8"礫", 0, 0, 13, 0, 0, 0, 0},
      // 77 matches no row: nothing added, its cell stays 0.
      {{"77", "0", "4", "1", "2", "4"},
       u8"粘土と礫混じりシルト質粘土の互層",
       1,
       0,
       12,
       0,
       21,
       12,
       31},
  };
  for (const SoilCase& c : cases) {
    FieldBufferType fields{};
    for (int i = 0; i < 6; ++i) fields[3 + i] = c.fields[i];
    fields[2] = "99";  // the depth plays no part
    const LayerSoil soil = DescribeLayerSoil(ctx_.Process.Patterns, fields);
    SCOPED_TRACE(fields[3] + "," + fields[4] + "," + fields[5] + "," + fields[6] + "," + fields[7] +
                 "," + fields[8]);
    EXPECT_EQ(soil.description, Sj(c.description));
    EXPECT_EQ(soil.alternation, c.alternation);
    EXPECT_EQ(soil.grid[1][0], c.q0);
    EXPECT_EQ(soil.grid[2][0], c.b0);
    EXPECT_EQ(soil.grid[3][0], c.a0);
    EXPECT_EQ(soil.grid[1][1], c.q1);
    EXPECT_EQ(soil.grid[2][1], c.b1);
    EXPECT_EQ(soil.grid[3][1], c.a1);
  }
}

TEST_F(LayersTest, WritesLayerLinesWithPatternCodes) {
  Put("PAT/KISHITU.TXT", Sj(u8"0101,礫混じりシルト質砂,    ,    ,    ,0011\r\n"
                            u8"0102,砂と砂質の互層,    ,    ,    ,0012\r\n"));
  Put("PAT/XKISHITU.TXT", "");
  Put("DATA/N1A.TXT",
      "1,1.50,1,2,3,0,0,0\r\n"
      "2,2.5,0,0,0,0,0,0\r\n"
      "3,12345.678,0,0,3,0,5,0\r\n"
      "4,20,0,0,0,0,0,0\r\n");
  ASSERT_TRUE(ConvertLayers(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, nullptr,
                            ctx_.Run.Facts, folder_));

  // The depth keeps its last seven characters; a layer without a description
  // gets an empty pattern code, also after a layer that had one.
  EXPECT_EQ(Get("DATA/X1.txt"), Sj(u8"  1,   1.50,0101,礫混じりシルト質砂\r\n"
                                   u8"  2,    2.5,,\r\n"
                                   u8"  3,345.678,0102,砂と砂質の互層\r\n"
                                   u8"  4,     20,,\r\n"));
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X1.txt"});
}

TEST_F(LayersTest, WritesInclusionLinesWithNewCodes) {
  ctx_.Process.Patterns.OldKonnyuTable = {
      {5, Sj(u8"貝殻"), 0}, {6, Sj(u8"木片"), 0}, {7, Sj(u8"不明"), 0}, {8, Sj(u8"長い"), 0}};
  ctx_.Process.Patterns.KonnyuTable = {
      {12, Sj(u8"貝殻"), 0}, {3, Sj(u8"木片"), 0}, {4, Sj(u8"木片"), 0}, {12345, Sj(u8"長い"), 0}};
  Put("DATA/N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n");
  std::string n4 =
      "1,2.00,x,5\r\n"  // new code 12
      "2,3.0,x,6\r\n"   // first of two rows named 木片
      "3,4.0,x,7\r\n"   // name not in the new table
      "4,5.0,x,0\r\n"   // no inclusion
      "5,6.0,x,99\r\n"  // not in the old table
      "6,7.0,x,8\r\n";  // a five-digit code keeps its last four
  for (int i = 7; i <= 1001; ++i) n4 += std::to_string(i) + ",9.9,x,5\r\n";
  Put("DATA/N4.TXT", n4);
  ASSERT_TRUE(ConvertLayers(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, nullptr,
                            ctx_.Run.Facts, folder_));

  EXPECT_EQ(Get("DATA/X1.txt"), "  1,    1.0,,\r\n");
  const std::vector<std::string> lines = LinesOf("DATA/X4.txt");
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0], Sj(u8"  1,   2.00,       ,0012,貝殻"));
  EXPECT_EQ(lines[1], Sj(u8"  2,    3.0,       ,0003,木片"));
  EXPECT_EQ(lines[2], Sj(u8"  3,    4.0,       ,0000,不明"));
  EXPECT_EQ(lines[3], "  4,    5.0,       ,0000,");
  EXPECT_EQ(lines[4], "  5,    6.0,       ,0000,");
  EXPECT_EQ(lines[5], Sj(u8"  6,    7.0,       ,2345,長い"));
  EXPECT_EQ(lines[998], Sj(u8"999,    9.9,       ,0012,貝殻"));
  EXPECT_EQ(lines[999], Sj(u8"000,    9.9,       ,0012,貝殻"));
  EXPECT_EQ(lines[1000], Sj(u8"001,    9.9,       ,0012,貝殻"));
  EXPECT_EQ(Names("DATA"), (std::vector<std::string>{"X1.txt", "X4.txt"}));
}

TEST_F(LayersTest, AnEmptyInclusionNameTakesTheCodeOfAnEmptyNamedRow) {
  ctx_.Process.Patterns.KonnyuTable = {{3, Sj(u8"木片"), 0}, {9, "", 0}};
  Put("DATA/N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n");
  Put("DATA/N4.TXT", "1,1.0,,0\r\n");
  ASSERT_TRUE(ConvertLayers(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, nullptr,
                            ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/X4.txt"), "  1,    1.0,       ,0009,\r\n");
}

TEST_F(LayersTest, AnEmptyInclusionFileIsRemovedAndNothingIsWritten) {
  Put("DATA/N1A.TXT", "1,1.0,0,0,0,0,0,0\r\n");
  Put("DATA/N4.TXT", "");
  ASSERT_TRUE(ConvertLayers(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, nullptr,
                            ctx_.Run.Facts, folder_));
  EXPECT_EQ(Names("DATA"), std::vector<std::string>{"X1.txt"});
}

TEST_F(LayersTest, AMissingLayerFileLeavesAnEmptyX1AndTheInclusionsStillRun) {
  Put("DATA/N4.TXT", "1,2.0,x,0\r\n");
  ASSERT_TRUE(ConvertLayers(ctx_.Process.Files, ctx_.Run.Records, ctx_.Process.Patterns, nullptr,
                            ctx_.Run.Facts, folder_));
  EXPECT_EQ(Get("DATA/X1.txt"), "");
  EXPECT_EQ(Get("DATA/X4.txt"), "  1,    2.0,       ,0000,\r\n");
  EXPECT_EQ(Names("DATA"), (std::vector<std::string>{"X1.txt", "X4.txt"}));
}

}  // namespace
}  // namespace ver4
