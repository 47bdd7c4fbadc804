#include "tables/composite_pattern.h"

#include <gtest/gtest.h>

#include "support/borehole_fixture.h"
#include "tables/pattern_bytes.h"

namespace ver4 {
namespace {

using testing::ControlBytes;
using testing::D;
using testing::OldControl;
using testing::OldData;

OldPatternGrid Grid() {
  return OldPatternGrid{};
}

std::vector<OldControlRecord> OldControls(const std::string& bytes) {
  return ParseOldControlRecords(bytes);
}
std::vector<OldDataRecord> OldDatas(const std::string& bytes) {
  return ParseOldDataRecords(bytes);
}

TEST(ComposePatternTest, SingleBaseSoilDoublesItsLines) {
  OldPatternFiles old;
  old[2].control = OldControls(OldControl("1", "12"));
  old[2].data = OldDatas(OldData("3", "4", "5", "2", "1") + OldData("0", "0", "64", "0", "0") +
                         OldData("0", "10", "64", "10", "0"));
  OldPatternGrid grid = Grid();
  grid[2][0] = 12;
  const std::vector<DataRecord> expected = {
      D(3, 4, 5, 4, 1),    D(0, 0, 64, 0, 0),   D(0, 32, 64, 32, 0),
      D(0, 10, 64, 10, 0), D(0, 42, 64, 42, 0),
  };
  EXPECT_EQ(ComposePattern(old, 0, grid), expected);
}

// Soil quality and base soil for the first soil, base soil and admixture for
// the second, as an alternation: every record worked out by hand.
TEST(ComposePatternTest, AlternationRecordByRecord) {
  OldPatternFiles old;
  old[1].control = OldControls(OldControl("1", "4") + OldControl("4", "7"));
  old[1].data = OldDatas(OldData("1", "1", "1", "2", "1") + OldData("1", "1", "1", "1", "0") +
                         OldData("1", "1", "1", "1", "0") +  // pattern 4, not used
                         OldData("10", "5", "45", "1", "2") + OldData("5", "8", "7", "9", "0") +
                         OldData("0", "3", "0", "2", "0") + OldData("0", "0", "64", "64", "0") +
                         OldData("13", "1", "2.5", "3", "0"));
  old[2].control = OldControls(OldControl("1", "3") + OldControl("3", "5"));
  old[2].data = OldDatas(OldData("0", "0", "0", "1", "1") + OldData("10", "20", "30", "40", "0") +
                         OldData("2", "4", "6", "1", "1") + OldData("7", "1", "5", "3", "0"));
  old[3].control = OldControls(OldControl("1", "2"));
  old[3].data = OldDatas(OldData("3", "7", "0", "1", "1") + OldData("5", "5", "7", "7", "0"));
  OldPatternGrid grid = Grid();
  grid[1][0] = 7;
  grid[2][0] = 3;
  grid[2][1] = 5;
  grid[3][1] = 2;

  const std::vector<DataRecord> expected = {
      // Soil quality 7 of the first soil: x halved (2.5 -> 2, 3.5 -> 4, 6.5 -> 6,
      // 1.25 -> 1), header value 2 halved; value 5 of the first record is the
      // group total 6.
      D(10, 2, 45, 1, 6),
      D(2, 8, 4, 9, 0),
      D(0, 2, 0, 2, 0),
      D(0, 0, 32, 64, 0),
      D(6, 1, 1, 3, 0),
      // Base soil 3 of the first soil, each line followed by its copy 32 lower.
      D(0, 0, 0, 2, 1),
      D(5, 20, 15, 40, 0),
      D(5, 52, 15, 72, 0),
      // Base soil 5 of the second soil: x halved, then 32 added (35.5 -> 36,
      // 34.5 -> 34).
      D(2, 2, 6, 2, 1),
      D(36, 1, 34, 3, 0),
      D(36, 33, 34, 35, 0),
      // Admixture 2 of the second soil (3.5 -> 4, 34.5 -> 34, 35.5 -> 36).
      D(3, 4, 0, 1, 1),
      D(34, 5, 36, 7, 0),
      // The separator group.
      D(1, 0, 0, 1, 1),
      D(36, 0, 36, 64, 0),
  };
  EXPECT_EQ(ComposePattern(old, 1, grid), expected);
}

TEST(ComposePatternTest, RoundingOfAnAlternation) {
  // An old x of 5 gives 2 for the first soil and 34 for the second; 7 gives 4 and 36.
  OldPatternFiles old;
  old[1].control = OldControls(OldControl("1", "1"));
  old[1].data = OldDatas(OldData("0", "0", "0", "1", "1") + OldData("5", "0", "7", "0", "0"));
  OldPatternGrid grid = Grid();
  grid[1][0] = 1;
  grid[1][1] = 1;
  const std::vector<DataRecord> got = ComposePattern(old, 1, grid);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[1], D(2, 0, 4, 0, 0));
  EXPECT_EQ(got[3], D(34, 0, 36, 0, 0));
  EXPECT_EQ(got[0].v[4], 3);  // two copied groups and the separator
}

TEST(ComposePatternTest, LookupOfTheOldPattern) {
  OldPatternFiles old;
  old[2].control = OldControls(OldControl("1", "3") + OldControl("3", "5"));
  old[2].data = OldDatas(OldData("0", "0", "0", "0", "1") + OldData("9", "9", "9", "9", "9") +
                         OldData("2", "0", "0", "0", "1"));
  OldPatternGrid grid = Grid();
  // No record numbered 9: the last record's pattern is copied.
  grid[2][0] = 9;
  EXPECT_EQ(ComposePattern(old, 0, grid), std::vector<DataRecord>{D(2, 0, 0, 0, 1)});
  // An empty old control file contributes nothing.
  old[2].control.clear();
  EXPECT_TRUE(ComposePattern(old, 0, grid).empty());
  // A grid of zeros builds nothing; an alternation still has its separator.
  EXPECT_TRUE(ComposePattern(OldPatternFiles{}, 0, Grid()).empty());
  EXPECT_EQ(ComposePattern(OldPatternFiles{}, 1, Grid()),
            (std::vector<DataRecord>{D(1, 0, 0, 1, 1), D(36, 0, 36, 64, 0)}));
}

TEST(ComposePatternTest, PatternRunningPastTheOldFileIsCutThere) {
  // The header promises 3 groups, the second of 5 lines; the file ends after
  // the second line of that group.
  OldPatternFiles old;
  old[1].control = OldControls(OldControl("1", "1"));
  old[1].data = OldDatas(OldData("0", "0", "0", "1", "3") + OldData("1", "1", "1", "1", "0") +
                         OldData("0", "0", "0", "5", "0") + OldData("2", "2", "2", "2", "0") +
                         OldData("3", "3", "3", "3", "0"));
  OldPatternGrid grid = Grid();
  grid[1][0] = 1;
  const std::vector<DataRecord> expected = {D(0, 0, 0, 1, 2), D(1, 1, 1, 1, 0), D(0, 0, 0, 2, 0),
                                            D(2, 2, 2, 2, 0), D(3, 3, 3, 3, 0)};
  EXPECT_EQ(ComposePattern(old, 0, grid), expected);
  // A first record beyond the file: nothing.
  old[1].control = OldControls(OldControl("9", "1"));
  EXPECT_TRUE(ComposePattern(old, 0, grid).empty());
}

std::vector<ControlRecord> Controls(const std::vector<std::array<int32_t, 3>>& records) {
  return ParseControlRecords(ControlBytes(records));
}

TEST(InsertPatternTest, PatternsAtOrAboveNMoveUp) {
  // Patterns 1 to 50 of two records each, then five above 4000; N = 1000, o = 3.
  std::vector<std::array<int32_t, 3>> records;
  std::vector<DataRecord> data;
  for (int i = 1; i <= 55; ++i) {
    const int number = i <= 50 ? i : 4000 + i;
    records.push_back({2 * i - 1, 2 * i, number});
    data.push_back(D(static_cast<int16_t>(i), 0, 0, 1, 1));
    data.push_back(D(static_cast<int16_t>(i), 1, 1, 1, 0));
  }
  std::vector<ControlRecord> control = Controls(records);
  const std::vector<DataRecord> composite = {D(7, 7, 7, 1, 1), D(8, 8, 8, 8, 0), D(9, 9, 9, 9, 0)};
  ASSERT_TRUE(InsertPattern(control, data, 1000, composite));

  ASSERT_EQ(control.size(), 56u);
  ASSERT_EQ(data.size(), 113u);
  EXPECT_EQ(control[49].number, 50);
  EXPECT_EQ(control[49].last, 100);
  // The new record is slot 51; its data start where pattern 4051 started.
  EXPECT_EQ(control[50].first, 101);
  EXPECT_EQ(control[50].last, 103);
  EXPECT_EQ(control[50].number, 1000);
  EXPECT_EQ(std::string(control[50].rest.begin(), control[50].rest.end()), std::string(24, ' '));
  for (int i = 51; i <= 55; ++i) {
    const ControlRecord& moved = control[i];  // slot i + 1
    EXPECT_EQ(moved.number, 4000 + i);
    EXPECT_EQ(moved.first, 2 * i - 1 + 3);
    EXPECT_EQ(moved.last, 2 * i + 3);
    EXPECT_EQ(data[moved.first - 1], D(static_cast<int16_t>(i), 0, 0, 1, 1));
    EXPECT_EQ(data[moved.last - 1], D(static_cast<int16_t>(i), 1, 1, 1, 0));
  }
  EXPECT_EQ(data[100], composite[0]);
  EXPECT_EQ(data[102], composite[2]);
}

TEST(InsertPatternTest, AppendedWhenNothingIsAtOrAboveN) {
  std::vector<ControlRecord> control = Controls({{1, 2, 1}, {3, 3, 999}});
  std::vector<DataRecord> data = {D(1, 0, 0, 1, 1), D(1, 1, 1, 1, 0), D(2, 0, 0, 0, 1)};
  ASSERT_TRUE(InsertPattern(control, data, 1000, {D(5, 5, 5, 0, 1)}));
  ASSERT_EQ(control.size(), 3u);
  EXPECT_EQ(control[2].first, 4);
  EXPECT_EQ(control[2].last, 4);
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(data[3], D(5, 5, 5, 0, 1));

  // An empty composite: last record q - 1, no data record.
  ASSERT_TRUE(InsertPattern(control, data, 1001, {}));
  EXPECT_EQ(control[3].first, 5);
  EXPECT_EQ(control[3].last, 4);
  EXPECT_EQ(data.size(), 4u);

  // Empty files: the new pattern is record 1.
  std::vector<ControlRecord> no_control;
  std::vector<DataRecord> no_data;
  ASSERT_TRUE(InsertPattern(no_control, no_data, 1000, {D(1, 2, 3, 0, 1)}));
  EXPECT_EQ(no_control[0].first, 1);
  EXPECT_EQ(no_control[0].last, 1);
}

TEST(InsertPatternTest, RefusesControlRecordsPointingOutsideTheData) {
  std::vector<DataRecord> data = {D(1, 0, 0, 0, 1)};
  for (auto records : std::vector<std::vector<std::array<int32_t, 3>>>{
           {{1, 1, 1}, {2, 900000, 4001}},  // a moved pattern beyond the data
           {{0, 1, 4001}},                  // first record 0
           {{1, 70000, 12}},                // the last pattern ends beyond the data
       }) {
    std::vector<ControlRecord> control = Controls(records);
    const std::vector<ControlRecord> before = control;
    std::vector<DataRecord> d = data;
    EXPECT_FALSE(InsertPattern(control, d, 1000, {D(1, 1, 1, 1, 1)}));
    EXPECT_EQ(d, data);
    EXPECT_EQ(EncodeControlRecords(control), EncodeControlRecords(before));
  }
}

TEST(NewPatternNumberTest, LargestBelow4000PlusOneAndAtLeast1000) {
  struct Case {
    std::vector<int16_t> numbers;
    int16_t expected;
  };
  for (const Case& c : std::vector<Case>{{{12, 500, 4001, 4002}, 1000},
                                         {{1000, 1500, 4000, 4100, 1200}, 1501},
                                         {{}, 1000},
                                         {{3999}, 4000},
                                         {{-5, 999}, 1000}}) {
    EXPECT_EQ(NewPatternNumber(c.numbers), c.expected);
  }
}

class AddCompositePatternTest : public testing::BoreholeFixture {};

TEST_F(AddCompositePatternTest, WritesBothFilesAndKeepsTheTableInStep) {
  Put("OLDPAT/KSPCNTL.DAT", OldControl("1", "3"));
  Put("OLDPAT/KSPAT.DAT", OldData("0", "0", "0", "1", "1") + OldData("10", "20", "30", "40", "0"));
  Put("PAT/KSPCNTL.DAT", ControlBytes({{1, 2, 1}, {3, 4, 4001}}));
  const std::vector<DataRecord> before = {D(1, 0, 0, 1, 1), D(1, 1, 1, 1, 0), D(4, 0, 0, 1, 1),
                                          D(4, 4, 4, 4, 0)};
  Put("PAT/KSPAT.DAT", EncodeDataRecords(before));
  OldPatternGrid grid{};
  grid[2][0] = 3;
  grid[1][0] = 8;  // soil quality files missing: created empty, nothing copied

  ASSERT_TRUE(AddCompositePattern(ctx_.Process.Files, ctx_.Process.Patterns, nullptr,
                                  "C:\\OLDPAT\\", 1000, 0, grid));

  EXPECT_EQ(Get("PAT/KSPCNTL.DAT"), ControlBytes({{1, 2, 1}, {3, 5, 1000}, {6, 7, 4001}}));
  const std::vector<DataRecord> after = {
      before[0], before[1], D(0, 0, 0, 2, 1), D(10, 20, 30, 40, 0), D(10, 52, 30, 72, 0),
      before[2], before[3]};
  EXPECT_EQ(Get("PAT/KSPAT.DAT"), EncodeDataRecords(after));
  EXPECT_TRUE(Exists("OLDPAT/SIPCNTL.DAT"));
  EXPECT_TRUE(Exists("OLDPAT/SIPAT.DAT"));
  EXPECT_EQ(Get("OLDPAT/SIPAT.DAT"), "");
  EXPECT_FALSE(Exists("OLDPAT/MAPCNTL.DAT"));  // not named by the grid
  EXPECT_FALSE(Exists("PAT/KSPAT.CMT"));
  EXPECT_FALSE(Exists("PAT/KSPCNTL.NEW"));
  EXPECT_FALSE(Exists("PAT/KSPAT.NEW"));
}

TEST_F(AddCompositePatternTest, DamagedControlFileIsAFailureAndChangesNothing) {
  const std::string control = ControlBytes({{1, 500, 4001}});
  Put("PAT/KSPCNTL.DAT", control);
  Put("PAT/KSPAT.DAT", EncodeDataRecords({D(1, 0, 0, 0, 1)}));
  const Status st = AddCompositePattern(ctx_.Process.Files, ctx_.Process.Patterns, nullptr,
                                        "C:\\OLDPAT\\", 1000, 0, OldPatternGrid{});
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.text.find("KSPCNTL.DAT"), std::string::npos);
  EXPECT_EQ(Get("PAT/KSPCNTL.DAT"), control);
}

}  // namespace
}  // namespace ver4
