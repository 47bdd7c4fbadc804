// Hatch patterns read from their control and data records, sound and damaged,
// and the clipping of their lines.

#include "render/hatch.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/texts.h"
#include "render/hatch_fill.h"
#include "support/test_text.h"
#include "support/workspace.h"
#include "tables/pattern_bytes.h"

namespace ver4 {
namespace {

using testing::D;
using testing::OldControl;
using testing::OldData;
using Line = std::array<double, 4>;

// The lines come out as plain arrays in the pattern's own order, so EXPECT_EQ on two vectors
// compares count, order and every coordinate exactly, without tolerance.
std::vector<Line> LinesOf(const HatchPattern& p) {
  std::vector<Line> out;
  for (const HatchLine& l : p.lines) out.push_back({l.x1, l.y1, l.x2, l.y2});
  return out;
}

// The fault texts of a pattern, each the part after the pattern and its file.
std::vector<std::string> FaultsOf(const HatchPattern& p, const std::string& file) {
  std::vector<std::string> out;
  // Pattern 5 read from KSPAT.DAT must have faults that begin with kPatternAt, then "5
  // (KSPAT.DAT)". What follows that head is the fault itself.
  const std::string head =
      Cp932Text(texts::kPatternAt) + std::to_string(p.number) + " (" + file + ")";
  for (const std::string& f : p.faults) {
    EXPECT_EQ(f.substr(0, head.size()), head);
    // A fault shorter than the head would make substr throw. With min it gives an empty string,
    // and the test fails on a comparison instead of an exception.
    out.push_back(f.substr(std::min(head.size(), f.size())));
  }
  return out;
}

// Brings the UTF-8 constants of texts into the encoding of the faults and notes, so that the two
// compare byte for byte.
std::string T(std::u8string_view text) {
  return Cp932Text(text);
}

// One pattern in the new layout. first and last count data records from 1, both included, and last
// equal to first - 1 means a pattern without records. lines holds what survives the damage, and
// faults holds each expected message in order.
struct NewCase {
  const char* name;
  std::array<int32_t, 3> control;  // first, last, number
  std::vector<DataRecord> data;
  std::vector<Line> lines;
  std::vector<std::u8string_view> faults;
};

TEST(HatchPatterns, NewRecordsAreWalkedGroupByGroupAsFarAsTheyAreSound) {
  const DataRecord h2 = D(1, 0, 0, 2, 2);  // first header: 2 lines, 2 groups
  // In the first case record 1 announces two groups of two lines, records 2 and 3 are its lines,
  // record 4 heads the second group with one line, and record 5 is that line. The group count 0 in
  // record 4 raises no fault, as the count comes from the first header. In the cut group the
  // header promises three lines but last is 3, so only records 2 and 3 are kept, although record 4
  // exists. A last beyond the data still gives the lines that are there, with a single fault.
  const NewCase cases[] = {
      {"two groups",
       {1, 5, 1000},
       {h2, D(0, 0, 64, 64, 0), D(0, 64, 64, 0, 0), D(1, 0, 0, 1, 0), D(36, 0, 36, 64, 0)},
       {{0, 0, 64, 64}, {0, 64, 64, 0}, {36, 0, 36, 64}},
       {}},
      {"empty pattern after the data", {3, 2, 7}, {h2, D(0, 0, 1, 1, 0)}, {}, {}},
      {"last record beyond the data",
       {1, 4, 5},
       {D(1, 0, 0, 1, 1), D(0, 0, 64, 0, 0)},
       {{0, 0, 64, 0}},
       {texts::kHatchOutsideData}},
      {"first record 0",
       {0, 2, 5},
       {D(1, 0, 0, 1, 1), D(0, 0, 64, 0, 0)},
       {},
       {texts::kHatchOutsideData}},
      {"first record after the data",
       {4, 4, 5},
       {D(1, 0, 0, 1, 1), D(0, 0, 64, 0, 0)},
       {},
       {texts::kHatchOutsideData}},
      {"last before first - 1",
       {2, 0, 5},
       {D(1, 0, 0, 1, 1), D(0, 0, 64, 0, 0)},
       {},
       {texts::kHatchOutsideData}},
      {"group cut by the pattern's end",
       {1, 3, 6},
       {D(1, 0, 0, 3, 1), D(0, 8, 64, 8, 0), D(0, 16, 64, 16, 0), D(0, 24, 64, 24, 0)},
       {{0, 8, 64, 8}, {0, 16, 64, 16}},
       {texts::kHatchCut}},
      {"more groups than records",
       {1, 2, 6},
       {D(1, 0, 0, 1, 3), D(0, 8, 64, 8, 0)},
       {{0, 8, 64, 8}},
       {texts::kHatchCut}},
      {"negative line count",
       {1, 2, 6},
       {D(1, 0, 0, -1, 1), D(0, 8, 64, 8, 0)},
       {},
       {texts::kHatchBadCount}},
      {"negative group count",
       {1, 2, 6},
       {D(1, 0, 0, 1, -2), D(0, 8, 64, 8, 0)},
       {},
       {texts::kHatchBadCount}},
      {"records after the last group",
       {1, 3, 6},
       {D(1, 0, 0, 1, 1), D(0, 8, 64, 8, 0), D(0, 9, 64, 9, 0)},
       {{0, 8, 64, 8}},
       {texts::kHatchExtraRecords}},
      {"a line far outside the cell",
       {1, 3, 6},
       {D(1, 0, 0, 2, 1), D(0, 0, 64, 200, 0), D(-64, -64, 128, 128, 0)},
       {{-64, -64, 128, 128}},
       {texts::kHatchOutsideCell}},
  };
  for (const NewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ControlRecord> control = {
        NewControlRecord(c.control[0], c.control[1], static_cast<int16_t>(c.control[2]))};
    const std::vector<HatchPattern> patterns = ReadHatchPatterns(control, c.data, "KSPAT.DAT");
    // Even a pattern with no usable records gives one entry, which carries its faults. The
    // assertion also guards the index 0 used below.
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(patterns[0].number, c.control[2]);
    EXPECT_EQ(LinesOf(patterns[0]), c.lines);
    // The whole list is compared, so an additional fault, or one in another order, fails the case
    // too.
    std::vector<std::string> faults;
    for (std::u8string_view f : c.faults) faults.push_back(T(f));
    EXPECT_EQ(FaultsOf(patterns[0], "KSPAT.DAT"), faults);
  }
}

// One pattern in the old layout, where control and data are the text of the files. The control
// record gives only the first data record and the number, so the end of a pattern follows from its
// group and line counts.
struct OldCase {
  const char* name;
  std::string control;
  std::string data;
  std::vector<Line> lines;
  std::vector<std::u8string_view> faults;
};

TEST(HatchPatterns, OldRecordsEndWithTheirLastGroup) {
  // One group of three records: a header for two lines in one group, then a horizontal and a
  // vertical line.
  const std::string group = OldData("1", "0", "0", "2", "1") + OldData("0", "32", "64", "32", "0") +
                            OldData("32", "0", "32", "64", "0");
  // With a first record of 1 the group ends at record 3, and record 4 is left alone. In the last
  // case the header announces two groups but the data ends after the first, so its two lines stay
  // and the pattern is reported as cut.
  const OldCase cases[] = {
      // The record after the pattern belongs to the next one: no fault.
      {"one group",
       OldControl("1", "11"),
       group + OldData("1", "0", "0", "1", "1"),
       {{0, 32, 64, 32}, {32, 0, 32, 64}},
       {}},
      {"a fraction stays a fraction",
       OldControl("1", "12"),
       OldData("1", "0", "0", "1", "1") + OldData("12.5", "0", "12.5", "64", "0"),
       {{12.5, 0, 12.5, 64}},
       {}},
      {"first record beyond the data",
       OldControl("9", "13"),
       group,
       {},
       {texts::kHatchOutsideData}},
      {"groups beyond the end of the file",
       OldControl("1", "14"),
       OldData("1", "0", "0", "2", "2") + OldData("0", "32", "64", "32", "0") +
           OldData("32", "0", "32", "64", "0"),
       {{0, 32, 64, 32}, {32, 0, 32, 64}},
       {texts::kHatchCut}},
  };
  for (const OldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<HatchPattern> patterns = ReadOldHatchPatterns(
        ParseOldControlRecords(c.control), ParseOldDataRecords(c.data), "SIPAT.DAT");
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(LinesOf(patterns[0]), c.lines);
    std::vector<std::string> faults;
    for (std::u8string_view f : c.faults) faults.push_back(T(f));
    EXPECT_EQ(FaultsOf(patterns[0], "SIPAT.DAT"), faults);
  }
}

TEST(HatchPatterns, EveryControlRecordIsAPatternAndTheFirstOfANumberIsFound) {
  // The second and third records share number 9 but point to different data: records 3 and 4 give
  // the line at y 2, records 1 and 2 the line at y 1. The line found therefore tells which of them
  // was chosen.
  const std::vector<ControlRecord> control = {NewControlRecord(1, 2, 5), NewControlRecord(3, 4, 9),
                                              NewControlRecord(1, 2, 9)};
  const std::vector<DataRecord> data = {D(1, 0, 0, 1, 1), D(0, 1, 64, 1, 0), D(1, 0, 0, 1, 1),
                                        D(0, 2, 64, 2, 0)};
  const std::vector<HatchPattern> patterns = ReadHatchPatterns(control, data, "KSPAT.DAT");
  ASSERT_EQ(patterns.size(), 3u);
  // The result points to a pattern of the vector, so patterns must outlive it. An unknown number
  // gives null.
  const HatchPattern* nine = FindHatchPattern(patterns, 9);
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(LinesOf(*nine), (std::vector<Line>{{0, 2, 64, 2}}));
  EXPECT_EQ(FindHatchPattern(patterns, 10), nullptr);
}

TEST(HatchPatterns, AMissingFileIsANoteAndNothingIsCreated) {
  testing::Workspace dir;
  dir.MakeFolder("PAT");
  FileServices files;
  files.Drives.Set('C', dir.Root());
  // Only the control file exists at first. Without its data file no pattern is returned, and the
  // one note names the full path of the missing file.
  dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes({{1, 2, 5}}));
  std::vector<std::string> notes;
  EXPECT_TRUE(
      ReadHatchPatternFiles(files, "C:\\PAT\\", "KSPCNTL.DAT", "KSPAT.DAT", false, notes).empty());
  EXPECT_EQ(notes, (std::vector<std::string>{T(texts::kNotDrawnMissing) + "C:\\PAT\\KSPAT.DAT"}));
  // Looking for the data file must not leave an empty one behind in the user's folder.
  EXPECT_EQ(dir.Names("PAT"), (std::vector<std::string>{"KSPCNTL.DAT"}));

  dir.Put("PAT/KSPAT.DAT", EncodeDataRecords({D(1, 0, 0, 1, 1), D(0, 1, 64, 1, 0)}));
  // Drops the note of the first read, so that the check at the end speaks for the second alone.
  notes.clear();
  // The names are in lower case here while the files are in upper case, and they must still be
  // found.
  const std::vector<HatchPattern> read =
      ReadHatchPatternFiles(files, "C:\\PAT\\", "kspcntl.dat", "kspat.dat", false, notes);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(LinesOf(read[0]), (std::vector<Line>{{0, 1, 64, 1}}));
  EXPECT_TRUE(notes.empty());
}

TEST(HatchFill, ClipLineKeepsThePartInsideAndTheEndsThatAreInside) {
  struct Case {
    const char* name;
    Line line;
    bool inside;
    Line clipped;
  };
  const Rect rect{0, 0, 10, 10};
  // Clipping keeps the direction: the line from y 20 up to y 4 becomes 10 to 4, not 4 to 10. A
  // line along the border counts as inside, but one that meets the rectangle in a single point
  // does not: from (-5, 5) to (5, -5) it touches only (0, 0). A line of no length is refused even
  // within the rectangle.
  const Case cases[] = {
      {"inside", {1, 1, 9, 9}, true, {1, 1, 9, 9}},
      {"across the left border", {-5, 5, 5, 5}, true, {0, 5, 5, 5}},
      {"through both corners", {-5, -5, 15, 15}, true, {0, 0, 10, 10}},
      {"backwards across the bottom", {3, 20, 3, 4}, true, {3, 10, 3, 4}},
      {"on the left border", {0, 0, 0, 10}, true, {0, 0, 0, 10}},
      {"outside", {11, 0, 20, 5}, false, {}},
      {"touching a corner only", {-5, 5, 5, -5}, false, {}},
      {"a point", {4, 4, 4, 4}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ClipLine moves the ends in place, so it works on a copy of the constant case.
    Line l = c.line;
    ASSERT_EQ(ClipLine(rect, l[0], l[1], l[2], l[3]), c.inside);
    // The ends are compared only when a part is left. After a false result the test expects
    // nothing of them.
    if (c.inside) {
      for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(l[i], c.clipped[i]) << i;
    }
  }
}

}  // namespace
}  // namespace ver4
