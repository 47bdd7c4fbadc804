// The sheet of registered patterns: which pattern each tile of a row takes
// from which file, what a missing folder, file or pattern gives, and how rows
// are laid out on paper.

#include "render/registered_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/texts.h"
#include "support/release_fonts.h"
#include "support/test_text.h"
#include "support/workspace.h"
#include "tables/pattern_bytes.h"

namespace ver4 {
namespace {

using testing::D;
using testing::OldControl;
using testing::OldData;

// An old control record, and the data of a pattern of one line at
// x = number % 64.
std::string OldPattern(int first, int number) {
  return OldControl(std::to_string(first), std::to_string(number));
}
// Each pattern is two records, a heading record and then the line from (x, 0) to (x, 64). The x
// coordinate tells the patterns apart in the assertions: number 11 draws at x = 11, number 3 at x
// = 3.
std::string OldLine(int number) {
  const std::string x = std::to_string(number % 64);
  return OldData("1", "0", "0", "1", "1") + OldData(x, "0", x, "64", "0");
}

class RegisteredSheetTest : public ::testing::Test {
 protected:
  RegisteredSheetTest() {
    // Drive C: is mapped to the root of the temporary workspace, so "C:\\PAT\\" in the tests reads
    // the PAT folder written below.
    files.Drives.Set('C', dir.Root());
    // KSPAT.DAT: pattern 1000 of one line at y = 5.
    dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes({{1, 2, 1000}}));
    dir.Put("PAT/KSPAT.DAT", EncodeDataRecords({D(0, 0, 0, 1, 1), D(0, 5, 64, 5, 0)}));
    // Old files: soil quality 11, base soil 2 and 3; no MAPAT.DAT.
    dir.Put("OLD/SIPCNTL.DAT", OldPattern(1, 11));
    dir.Put("OLD/SIPAT.DAT", OldLine(11));
    // The first argument is where the pattern's records begin: pattern 2 takes records 1 and 2 of
    // KSPAT.DAT, so pattern 3 starts at record 3.
    dir.Put("OLD/KSPCNTL.DAT", OldPattern(1, 2) + OldPattern(3, 3));
    dir.Put("OLD/KSPAT.DAT", OldLine(2) + OldLine(3));
  }

  // The fixed 1 and "name" are filler that no assertion looks at; the tests vary only the soil
  // index, the role and the old pattern number.
  static SoilPart Part(int soil, SoilPart::Role role, int16_t old_pattern) {
    return SoilPart{soil, role, 1, "name", old_pattern};
  }

  testing::Workspace dir;
  FileServices files;
};

TEST_F(RegisteredSheetTest, EachTileTakesItsPatternFromTheFileOfItsPart) {
  // Soil 1002 refers to pattern 1000, so its registered tile must show the pattern's number and
  // not the soil's code. Its admixture 22 needs the same missing file as admixture 21 above it.
  const std::vector<RegisteredSoil> soils = {
      {"1000",
       1000,
       true,
       "desc",
       true,
       {Part(0, SoilPart::kQuality, 11), Part(0, SoilPart::kBase, 2), Part(1, SoilPart::kBase, 3),
        Part(1, SoilPart::kAdmixture, 0)}},
      // A pattern that KSPAT.DAT lacks, a base soil that KSPAT.DAT of the old
      // folder lacks, and an admixture whose file is missing (said once).
      {"1001",
       1001,
       false,
       "desc",
       false,
       {Part(0, SoilPart::kBase, 4), Part(0, SoilPart::kAdmixture, 21)}},
      {"1002", 1000, true, "desc", false, {Part(0, SoilPart::kAdmixture, 22)}},
  };
  const RegisteredSheet sheet = ReadRegisteredSheet(files, "C:\\PAT\\", "C:\\OLD\\", soils);
  ASSERT_EQ(sheet.rows.size(), 3u);

  struct Expected {
    int number;
    std::size_t lines;
    std::string remark;
  };
  const std::string missing = Utf8Of(texts::kRegisteredMissingTile);
  // Entry 0 of each row is the registered tile and the others follow the order of the parts. A
  // tile whose pattern was not found keeps its number, with no lines and a remark; number 0 has a
  // remark of its own.
  const std::vector<std::vector<Expected>> expected = {
      {{1000, 1, ""},
       {11, 1, ""},
       {2, 1, ""},
       {3, 1, ""},
       {0, 0, Utf8Of(texts::kRegisteredNoOldPattern)}},
      {{1001, 0, missing}, {4, 0, missing}, {21, 0, missing}},
      {{1000, 1, ""}, {22, 0, missing}},
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const RegisteredRow& row = sheet.rows[r];
    // This has to stop the test on a mismatch, because the loop below indexes row.parts by the
    // expected size.
    ASSERT_EQ(row.parts.size() + 1, expected[r].size()) << r;
    for (std::size_t t = 0; t < expected[r].size(); ++t) {
      const RegisteredTile& tile = t == 0 ? row.registered : row.parts[t - 1];
      EXPECT_EQ(tile.pattern.number, expected[r][t].number) << r << " " << t;
      EXPECT_EQ(tile.pattern.lines.size(), expected[r][t].lines) << r << " " << t;
      EXPECT_EQ(tile.label.remark, expected[r][t].remark) << r << " " << t;
    }
  }
  // The old pattern drawn is the one of its number: base soil 3 of the second
  // soil has its line at x = 3.
  ASSERT_EQ(sheet.rows[0].parts[2].pattern.lines.size(), 1u);
  // Reading from the start of the data file instead of from record 3 would give x = 2, the line of
  // pattern 2.
  EXPECT_EQ(sheet.rows[0].parts[2].pattern.lines[0].x1, 3);
  // The prefix is the soil index counted from one, so index 1 gives "(2)". The second row, whose
  // parts all belong to soil 0, has no prefix.
  EXPECT_EQ(sheet.rows[0].parts[2].label.part,
            "(2) " + Utf8Of(texts::kSheetBaseSoil) + "  KSPAT.DAT");
  EXPECT_EQ(sheet.rows[0].registered.label.part, Utf8Of(texts::kRegisteredComposed));
  EXPECT_EQ(sheet.rows[1].registered.label.part, Utf8Of(texts::kRegisteredExisting));
  EXPECT_EQ(sheet.rows[1].parts[0].label.part, Utf8Of(texts::kSheetBaseSoil) + "  KSPAT.DAT");

  // Four tiles are marked missing but only three notes are expected, in row order: 21 and 22 share
  // the note on MAPCNTL.DAT. Pattern number 0 adds no note.
  const std::vector<std::string> notes = {
      Cp932Text(texts::kPatternNotFound) + "1001 (KSPAT.DAT)",
      Cp932Text(texts::kPatternNotFound) + "4 (KSPAT.DAT)",
      Cp932Text(texts::kNotDrawnMissing) + "C:\\OLD\\MAPCNTL.DAT",
  };
  ASSERT_EQ(sheet.notes.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Only the beginning is compared, so a note may carry further text after the path.
    EXPECT_EQ(sheet.notes[i].substr(0, notes[i].size()), notes[i]) << i;
  }
}

TEST_F(RegisteredSheetTest, WithoutAnOldFolderOnlyTheRegisteredPatternsAreDrawn) {
  const std::vector<RegisteredSoil> soils = {
      {"1000", 1000, true, "desc", false, {Part(0, SoilPart::kBase, 2)}}};
  const RegisteredSheet sheet = ReadRegisteredSheet(files, "C:\\PAT\\", "", soils);
  ASSERT_EQ(sheet.rows.size(), 1u);
  EXPECT_EQ(sheet.rows[0].registered.pattern.lines.size(), 1u);
  ASSERT_EQ(sheet.rows[0].parts.size(), 1u);
  // The part keeps its place in the row although nothing is drawn for it, and the single note
  // stands for the absent folder.
  EXPECT_TRUE(sheet.rows[0].parts[0].pattern.lines.empty());
  EXPECT_EQ(sheet.notes, std::vector<std::string>{Cp932Text(texts::kRegisteredNoOldFolder)});
}

TEST_F(RegisteredSheetTest, OnPaperARowContinuesBelowItselfAndStaysOnOnePage) {
  // Rows of 1, 6 and 4 parts, eight times: on A4 three parts a line.
  auto sheet = std::make_shared<RegisteredSheet>();
  const std::size_t part_counts[] = {1, 6, 4};
  for (int i = 0; i < 24; ++i) {
    RegisteredRow row;
    // The parts stay default-constructed, as only the number of tiles and their positions are
    // checked.
    row.parts.resize(part_counts[i % 3]);
    sheet->rows.push_back(row);
  }
  for (const bool paged : {false, true}) {
    const RegisteredPicture picture = LayOutRegisteredSheet(sheet, PageMode{paged, Paper::kA4});
    ASSERT_EQ(picture.rows.size(), sheet->rows.size());
    const PageSize page = picture.picture.pages.at(0).size;
    std::size_t last_page = 0;
    double last_bottom = 0;
    for (std::size_t r = 0; r < picture.rows.size(); ++r) {
      const std::vector<SheetTile>& tiles = picture.rows[r];
      ASSERT_EQ(tiles.size(), sheet->rows[r].parts.size() + 1);
      // Unpaged, six parts fit on a line, so even the longest row here needs only one.
      const std::size_t per_line = paged ? 3 : 6;
      for (std::size_t t = 0; t < tiles.size(); ++t) {
        EXPECT_EQ(tiles[t].page, tiles[0].page) << "a row is not split";
        EXPECT_LE(tiles[t].block.x1, page.width);
        EXPECT_LE(tiles[t].block.y1, page.height);
        if (t == 0) continue;
        const std::size_t line = (t - 1) / per_line, column = (t - 1) % per_line;
        EXPECT_NEAR(tiles[t].block.y0, tiles[0].block.y0 + line * kTileSlotHeight, 1e-9);
        EXPECT_NEAR(tiles[t].block.x0, tiles[1].block.x0 + column * kTileSlotWidth, 1e-9);
        EXPECT_GT(tiles[1].block.x0, tiles[0].block.x1);
      }
      EXPECT_GE(tiles[0].page, last_page);
      // Below the row before it on the same page.
      if (r > 0 && tiles[0].page == last_page) {
        // On a new page the vertical position starts afresh, so the comparison holds only between
        // rows of the same page.
        EXPECT_GE(tiles[0].block.y0, last_bottom) << r;
      }
      last_page = tiles[0].page;
      last_bottom = tiles.back().block.y1;
    }
    // Pages count from zero and the last row is on the last one, so no empty page may follow.
    EXPECT_EQ(picture.picture.pages.size(), last_page + 1);
    EXPECT_EQ(picture.picture.pages.size() > 1, paged);
  }
}

TEST_F(RegisteredSheetTest, ASheetWithoutRowsIsStillAPicture) {
  // The old folder is empty here too, yet no note is expected: with no soils there is no old
  // pattern to look for.
  auto sheet = std::make_shared<RegisteredSheet>(ReadRegisteredSheet(files, "C:\\PAT\\", "", {}));
  EXPECT_TRUE(sheet->rows.empty());
  EXPECT_TRUE(sheet->notes.empty());
  const RegisteredPicture picture = LayOutRegisteredSheet(sheet, PageMode{});
  // Even without rows there must be one page, which gives the SVG renderer something to write.
  EXPECT_EQ(picture.picture.pages.size(), 1u);
  std::string bytes;
  ASSERT_TRUE(RenderPicture(picture.picture, PictureFormat::kSvg, bytes).ok);
  EXPECT_NE(bytes.find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace ver4
