// The sheet of hatch patterns: what is read from a pattern-data folder, and
// what the SVG of a tile draws, parsed back.

#include "render/pattern_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/texts.h"
#include "support/release_fonts.h"
#include "support/svg_reader.h"
#include "support/test_text.h"
#include "support/workspace.h"
#include "tables/composite_pattern.h"
#include "tables/pattern_bytes.h"

namespace ver4 {
namespace {

using testing::D;
using testing::OldControl;
using testing::OldData;
using testing::ReadSvg;
using testing::Sj;
using testing::SvgDocument;
using testing::SvgPath;
using testing::SvgSubpath;
using Line = std::array<double, 4>;

constexpr const char* kBlack = "rgb(0%,0%,0%)";

class PatternSheetTest : public ::testing::Test {
 protected:
  PatternSheetTest() {
    dir.MakeFolder("PAT");
    files.Drives.Set('C', dir.Root());
  }

  std::shared_ptr<const PatternSheet> Read(bool old_layout = false,
                                           const std::vector<int>& numbers = {}) {
    return std::make_shared<const PatternSheet>(
        ReadPatternSheet(files, "C:\\PAT\\", old_layout, numbers));
  }

  SvgDocument Svg(const SheetPicture& picture) {
    std::string bytes;
    Status rendered = RenderPicture(picture.picture, PictureFormat::kSvg, bytes);
    EXPECT_TRUE(rendered.ok) << rendered.text;
    return ReadSvg(bytes);
  }

  // count patterns numbered 100, 101 ..., each one line.
  void WriteSimplePatterns(int count) {
    std::vector<std::array<int32_t, 3>> control;
    std::vector<DataRecord> data;
    for (int i = 0; i < count; ++i) {
      control.push_back({2 * i + 1, 2 * i + 2, 100 + i});
      data.push_back(D(1, 0, 0, 1, 1));
      data.push_back(D(0, static_cast<int16_t>(i % 64), 64, static_cast<int16_t>(i % 64), 0));
    }
    dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes(control));
    dir.Put("PAT/KSPAT.DAT", EncodeDataRecords(data));
  }

  testing::Workspace dir;
  FileServices files;
};

// The black line elements of an SVG that lie within rect: each element one
// subpath of two points.
std::vector<Line> BlackLinesIn(const SvgDocument& svg, const Rect& rect) {
  std::size_t odd = 0;
  std::vector<Line> out =
      testing::StrokedLinesIn(svg, {rect.x0, rect.y0, rect.x1, rect.y1}, kBlack, odd);
  EXPECT_EQ(odd, 0u) << "one element per line";
  return out;
}

bool SameLine(const Line& a, const Line& b) {
  return testing::SameSvgLine(a, b);
}

// True when both ends of part lie on the segment whole.
bool PartOf(const Line& part, const Line& whole) {
  auto on = [&whole](double x, double y) {
    const double dx = whole[2] - whole[0], dy = whole[3] - whole[1];
    const double cross = (x - whole[0]) * dy - (y - whole[1]) * dx;
    const double length = std::hypot(dx, dy);
    if (std::fabs(cross) > 0.01 * length) return false;
    const double t = ((x - whole[0]) * dx + (y - whole[1]) * dy) / (length * length);
    return t > -0.001 && t < 1.001;
  };
  return on(part[0], part[1]) && on(part[2], part[3]);
}

// The line of a record placed in a tile: cell units to points.
Line Placed(const Line& record, const SheetTile& tile, int i = 0, int j = 0) {
  const double ox = tile.block.x0 + 64 * i * tile.unit;
  const double oy = tile.block.y0 + 64 * j * tile.unit;
  return {ox + record[0] * tile.unit, oy + record[1] * tile.unit, ox + record[2] * tile.unit,
          oy + record[3] * tile.unit};
}

TEST_F(PatternSheetTest, TheSvgOfACompositePatternHasOneLinePerLineRecordAtItsCoordinates) {
  // An alternation: the first soil of a base soil (two lines) and an
  // admixture (one line), the second of a soil quality (one line).
  OldPatternFiles old;
  old[2].control = ParseOldControlRecords(OldControl("1", "3"));
  old[2].data =
      ParseOldDataRecords(OldData("1", "0", "0", "2", "1") + OldData("0", "8", "64", "8", "0") +
                          OldData("24", "0", "24", "64", "0"));
  old[3].control = ParseOldControlRecords(OldControl("1", "21"));
  old[3].data =
      ParseOldDataRecords(OldData("1", "0", "0", "1", "1") + OldData("0", "0", "64", "64", "0"));
  old[1].control = ParseOldControlRecords(OldControl("1", "11"));
  old[1].data =
      ParseOldDataRecords(OldData("1", "0", "0", "1", "1") + OldData("10", "0", "10", "64", "0"));
  OldPatternGrid grid{};
  grid[2][0] = 3;
  grid[3][0] = 21;
  grid[1][1] = 11;
  const std::vector<DataRecord> composite = ComposePattern(old, 1, grid);
  const int32_t o = static_cast<int32_t>(composite.size());
  dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes({{1, 1, 9}, {2, 1 + o, 1000}}));
  dir.Put("PAT/KSPAT.DAT", EncodeDataRecords({D(0, 0, 0, 0, 0)}) + EncodeDataRecords(composite));
  dir.Put("PAT/KISHITU.TXT", Sj(u8"0009,盛土,    ,    ,0,0009\r\n"));
  dir.Put("PAT/XKISHITU.TXT", Sj(u8"1000,粘土と砂の互層,    ,    ,    ,1000\r\n"));

  const auto sheet = Read();
  ASSERT_EQ(sheet->sections.size(), 2u);  // KSPAT.DAT, and KOPAT.DAT that is missing
  ASSERT_EQ(sheet->sections[0].entries.size(), 2u);
  const SheetEntry& entry = sheet->sections[0].entries[1];
  EXPECT_EQ(entry.pattern.number, 1000);
  EXPECT_EQ(entry.code, "1000");
  EXPECT_EQ(entry.description, Sj(u8"粘土と砂の互層"));
  EXPECT_TRUE(entry.pattern.faults.empty());

  // Halved x, base-soil lines doubled 32 lower, the second soil 32 to the
  // right, the separator at 36.
  const std::vector<Line> records = {{0, 8, 32, 8},    {0, 40, 32, 40}, {12, 0, 12, 64},
                                     {12, 32, 12, 96}, {0, 0, 32, 64},  {37, 0, 37, 64},
                                     {36, 0, 36, 64}};
  const SheetPicture picture = LayOutPatternSheet(sheet, PageMode{});
  ASSERT_EQ(picture.tiles.size(), 2u);
  const SheetTile& tile = picture.tiles[1];
  EXPECT_EQ(tile.entry, 1u);
  EXPECT_DOUBLE_EQ(tile.block.x1 - tile.block.x0, 128 * tile.unit);
  const std::vector<Line> drawn = BlackLinesIn(Svg(picture), tile.block);

  // The cell at the top left holds each record once, exactly where it says.
  for (const Line& record : records) {
    int found = 0;
    for (const Line& line : drawn) found += SameLine(line, Placed(record, tile)) ? 1 : 0;
    EXPECT_EQ(found, 1) << record[0] << "," << record[1] << " " << record[2] << "," << record[3];
  }
  // The other three cells repeat the records, and lines that reach beyond a
  // cell continue in the next one: every line drawn is part of a record
  // moved by whole cells, and nothing else is drawn.
  std::size_t copies = 0;
  for (const Line& line : drawn) {
    bool explained = false;
    for (const Line& record : records) {
      for (int i = -2; i <= 2 && !explained; ++i) {
        for (int j = -2; j <= 2 && !explained; ++j) {
          explained = PartOf(line, Placed(record, tile, i, j));
        }
      }
    }
    EXPECT_TRUE(explained) << line[0] << "," << line[1] << " " << line[2] << "," << line[3];
    for (const Line& record : records) {
      copies += SameLine(line, Placed(record, tile, 1, 0)) ? 1 : 0;
    }
  }
  EXPECT_EQ(copies, records.size()) << "the cell at the top right repeats every record";
}

TEST_F(PatternSheetTest, PagesOfPaperHoldTheTilesInOrder) {
  WriteSimplePatterns(100);
  const auto sheet = Read();
  ASSERT_EQ(sheet->sections[0].entries.size(), 100u);
  for (Paper paper : {Paper::kA4, Paper::kA3}) {
    SCOPED_TRACE(paper == Paper::kA4 ? "A4" : "A3");
    const SheetPicture picture = LayOutPatternSheet(sheet, PageMode{true, paper});
    const PageSize size = PaperSize(paper);
    ASSERT_GT(picture.picture.pages.size(), 1u);
    for (const PicturePage& page : picture.picture.pages) {
      EXPECT_DOUBLE_EQ(page.size.width, size.width);
      EXPECT_DOUBLE_EQ(page.size.height, size.height);
    }
    ASSERT_EQ(picture.tiles.size(), 100u);
    for (std::size_t i = 0; i < picture.tiles.size(); ++i) {
      const SheetTile& t = picture.tiles[i];
      EXPECT_EQ(t.entry, i);
      EXPECT_GE(t.block.x0, 0);
      EXPECT_LE(t.block.x1, size.width);
      EXPECT_GE(t.block.y0, 0);
      EXPECT_LE(t.block.y1, size.height);
      if (i > 0) {
        EXPECT_GE(t.page, picture.tiles[i - 1].page);
      }
    }
  }
  const std::size_t a4 = LayOutPatternSheet(sheet, PageMode{true, Paper::kA4}).picture.pages.size();
  const std::size_t a3 = LayOutPatternSheet(sheet, PageMode{true, Paper::kA3}).picture.pages.size();
  EXPECT_LT(a3, a4);

  // A PDF has a page for each; PNG and SVG show one page of the sheet's size.
  const SheetPicture one = LayOutPatternSheet(sheet, PageMode{});
  ASSERT_EQ(one.picture.pages.size(), 1u);
  for (const SheetTile& t : one.tiles) {
    EXPECT_LE(t.block.y1, one.picture.pages[0].size.height);
    EXPECT_LE(t.block.x1, one.picture.pages[0].size.width);
  }
}

TEST_F(PatternSheetTest, NumbersAskedForKeepTheirPatternsAndNameTheMissingOnes) {
  WriteSimplePatterns(5);
  const auto sheet = Read(false, {103, 100, 777});
  ASSERT_EQ(sheet->sections.size(), 1u);  // KOPAT.DAT holds none of them
  std::vector<int> numbers;
  for (const SheetEntry& e : sheet->sections[0].entries) numbers.push_back(e.pattern.number);
  EXPECT_EQ(numbers, (std::vector<int>{100, 103}));  // in file order
  bool noted = false;
  for (const std::string& note : sheet->notes) {
    noted = noted || note == Cp932Text(texts::kPatternNotFound) + "777";
  }
  EXPECT_TRUE(noted);
}

TEST_F(PatternSheetTest, TheOldLayoutNamesEachKindFromItsTable) {
  const std::string pattern = OldData("1", "0", "0", "1", "1") + OldData("0", "8", "64", "8", "0");
  struct Kind {
    const char* control;
    const char* data;
    const char* table;
    const char* number;
    std::u8string_view name;
  };
  const Kind kinds[] = {{"SIPCNTL.DAT", "SIPAT.DAT", "SHITU.TXT", "11", u8"砂質"},
                        {"KSPCNTL.DAT", "KSPAT.DAT", "KISHITU.TXT", "3", u8"砂"},
                        {"MAPCNTL.DAT", "MAPAT.DAT", "MAJIRI.TXT", "21", u8"礫混り"}};
  for (const Kind& k : kinds) {
    dir.Put(std::string("PAT/") + k.control, OldControl("1", k.number));
    dir.Put(std::string("PAT/") + k.data, pattern);
    dir.Put(std::string("PAT/") + k.table,
            "7," + Sj(k.name) + ",,,," + std::string(k.number) + "\r\n");
  }
  const auto sheet = Read(true);
  ASSERT_EQ(sheet->sections.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kinds[i].data);
    EXPECT_EQ(sheet->sections[i].title.substr(0, std::string(kinds[i].data).size()), kinds[i].data);
    ASSERT_EQ(sheet->sections[i].entries.size(), 1u);
    EXPECT_EQ(sheet->sections[i].entries[0].code, "7");
    EXPECT_EQ(sheet->sections[i].entries[0].description, Sj(kinds[i].name));
  }
  EXPECT_TRUE(sheet->notes.empty());
}

}  // namespace
}  // namespace ver4
