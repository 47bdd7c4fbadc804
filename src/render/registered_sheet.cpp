/*
 * Shows each registered pattern beside the old patterns it was composed of, one row per
 * registration. ReadRegisteredSheet turns the records into rows of finished tiles and reads each
 * pair of old files at most once; TileOf also makes a tile for a pattern it can't find, so a row
 * keeps its full number of tiles. LayOutRegisteredSheet places whole rows on pages, and its page
 * callbacks later draw them with DrawPatternTile, finding contents and positions by the same row
 * index.
 */
#include "render/registered_sheet.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/cp932.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

// The old pattern files of each part, by SoilPart::Role.
struct OldFiles {
  const char* control;
  const char* data;
  std::u8string_view kind;
};
// The role is the index, so the entries must stay in the order of SoilPart::Role;
// ReadRegisteredSheet indexes its cache of old files the same way.
const OldFiles& OldFilesOf(SoilPart::Role role) {
  static const std::array<OldFiles, 3> kFiles = {{
      {"MAPCNTL.DAT", "MAPAT.DAT", texts::kSheetAdmixture},
      {"SIPCNTL.DAT", "SIPAT.DAT", texts::kSheetSoilQuality},
      {"KSPCNTL.DAT", "KSPAT.DAT", texts::kSheetBaseSoil},
  }};
  return kFiles[static_cast<std::size_t>(role)];
}

// The tile of pattern number of patterns (read from data_name); a pattern the
// file lacks is an empty tile that says so, and a note.
RegisteredTile TileOf(const std::vector<HatchPattern>& patterns, int number,
                      std::string_view data_name, bool file_read, std::vector<std::string>& notes) {
  RegisteredTile tile;
  // Set first, so that the tile of a missing pattern still shows its number.
  tile.pattern.number = number;
  if (const HatchPattern* found = FindHatchPattern(patterns, number)) {
    tile.pattern = *found;
    return tile;
  }
  tile.label.remark = Utf8Of(texts::kRegisteredMissingTile);
  tile.label.remark_is_fault = true;
  // A missing file was noted once already.
  if (file_read) {
    notes.push_back(Cp932Text(texts::kPatternNotFound) + std::to_string(number) + " (" +
                    std::string(data_name) + ")");
  }
  return tile;
}

// Sizes of the sheet, in points.
constexpr double kMargin = 28;
constexpr double kHeadingFont = 12;
constexpr double kHeadingHeight = 26;
constexpr double kFolderFont = 8;
constexpr double kFolderHeight = 22;
constexpr double kArrowGap = 24;  // between the registered pattern and its parts
constexpr double kArrowFont = 14;
constexpr double kTop = kMargin + kHeadingHeight + kFolderHeight;
constexpr Rgb kBlack{0, 0, 0};

std::size_t LinesOf(const RegisteredRow& row, std::size_t parts_per_line) {
  // Rounds up: 5 parts at 2 per line give (5 + 1) / 2 = 3 lines. A row without parts still takes
  // one, for its registered tile. parts_per_line must not be 0.
  return std::max<std::size_t>(1, (row.parts.size() + parts_per_line - 1) / parts_per_line);
}

}  // namespace

RegisteredSheet ReadRegisteredSheet(FileServices& files, const std::string& folder,
                                    const std::string& old_folder,
                                    const std::vector<RegisteredSoil>& soils) {
  RegisteredSheet sheet;
  sheet.folder = folder;
  sheet.old_folder = old_folder;
  // Without registrations no file is read and no note made, not even about a missing old folder.
  if (soils.empty()) return sheet;

  const std::size_t notes_before = sheet.notes.size();
  const std::vector<HatchPattern> registered =
      ReadHatchPatternFiles(files, folder, "KSPCNTL.DAT", "KSPAT.DAT", false, sheet.notes);
  // A new note counts as a failed read; TileOf then adds no note of its own for each pattern it
  // can't find.
  const bool registered_read = sheet.notes.size() == notes_before;

  // The old files, each read when a part first needs it.
  struct Old {
    // read and present differ for a file that failed: it isn't tried again, so its notes aren't
    // repeated.
    bool read = false;
    bool present = false;
    std::vector<HatchPattern> patterns;
  };
  std::array<Old, 3> old;
  if (old_folder.empty()) sheet.notes.push_back(Cp932Text(texts::kRegisteredNoOldFolder));

  for (const RegisteredSoil& soil : soils) {
    RegisteredRow row;
    // TileOf may set the remark; the lines below fill only the other label fields and leave it
    // standing.
    row.registered = TileOf(registered, soil.pattern, "KSPAT.DAT", registered_read, sheet.notes);
    row.registered.label.code = soil.code;
    row.registered.label.description = soil.description;
    row.registered.label.part =
        Utf8Of(soil.new_pattern ? texts::kRegisteredComposed : texts::kRegisteredExisting);
    for (const SoilPart& part : soil.parts) {
      const OldFiles& names = OldFilesOf(part.role);
      RegisteredTile tile;
      tile.pattern.number = part.old_pattern;
      // Tested before the folder, so that a part without an old pattern isn't marked as a fault
      // even when no old folder is set.
      if (part.old_pattern == 0) {
        tile.label.remark = Utf8Of(texts::kRegisteredNoOldPattern);
      } else if (old_folder.empty()) {
        tile.label.remark = Utf8Of(texts::kRegisteredMissingTile);
        tile.label.remark_is_fault = true;
      } else {
        Old& pair = old[static_cast<std::size_t>(part.role)];
        if (!pair.read) {
          const std::size_t before = sheet.notes.size();
          pair.patterns = ReadHatchPatternFiles(files, old_folder, names.control, names.data, true,
                                                sheet.notes);
          pair.read = true;
          pair.present = sheet.notes.size() == before;
        }
        tile = TileOf(pair.patterns, part.old_pattern, names.data, pair.present, sheet.notes);
      }
      // Filled in after the branches, because the result of TileOf replaces the whole tile, label
      // included.
      tile.label.code = std::to_string(part.code);
      tile.label.description = part.name;
      std::string caption;
      // part.soil counts from 0, the caption from 1: soil 0 is shown as (1).
      if (soil.alternation) caption = "(" + std::to_string(part.soil + 1) + ") ";
      caption += Utf8Of(names.kind) + "  " + names.data;
      tile.label.part = std::move(caption);
      row.parts.push_back(std::move(tile));
    }
    sheet.rows.push_back(std::move(row));
  }
  // A damaged pattern is drawn as far as it is sound and reported once.
  for (const RegisteredRow& row : sheet.rows) {
    std::vector<const RegisteredTile*> tiles = {&row.registered};
    for (const RegisteredTile& part : row.parts) tiles.push_back(&part);
    for (const RegisteredTile* tile : tiles) {
      for (const std::string& fault : tile->pattern.faults) {
        // Several rows may hold copies of one pattern, each with the same fault texts.
        if (std::find(sheet.notes.begin(), sheet.notes.end(), fault) == sheet.notes.end()) {
          sheet.notes.push_back(fault);
        }
      }
    }
  }
  return sheet;
}

RegisteredPicture LayOutRegisteredSheet(std::shared_ptr<const RegisteredSheet> sheet,
                                        PageMode mode) {
  const PageSize paper = PaperSize(mode.paper);
  std::size_t parts_per_line = 2;
  if (mode.paged) {
    // What is left beside the registered tile and the gap: on paper 595 points wide 595 - 56 - 116
    // - 24 = 399, which takes 3 parts of 116.
    const double room = paper.width - 2 * kMargin - kTileSlotWidth - kArrowGap;
    parts_per_line = std::max<std::size_t>(1, static_cast<std::size_t>(room / kTileSlotWidth));
  } else {
    // The row with the most parts sets the width, so that without paper each row fits on one line.
    for (const RegisteredRow& row : sheet->rows) {
      parts_per_line = std::max(parts_per_line, row.parts.size());
    }
  }
  const double content_width = kTileSlotWidth + kArrowGap + parts_per_line * kTileSlotWidth;
  const double width = mode.paged ? paper.width : 2 * kMargin + content_width;
  const double left = mode.paged ? (width - content_width) / 2 : kMargin;
  const double bottom = mode.paged ? paper.height - kMargin : 1e300;

  // The rows placed on each page, by their index.
  std::vector<std::vector<std::size_t>> pages(1);
  RegisteredPicture out;
  double y = kTop;
  for (std::size_t r = 0; r < sheet->rows.size(); ++r) {
    const RegisteredRow& row = sheet->rows[r];
    const double height = LinesOf(row, parts_per_line) * kTileSlotHeight;
    // A row isn't split between pages. The test of y keeps a row taller than a page from leaving
    // an empty page before it.
    if (y + height > bottom && y > kTop) {
      pages.emplace_back();
      y = kTop;
    }
    pages.back().push_back(r);
    std::vector<SheetTile> tiles;
    tiles.push_back(SheetTile{pages.size() - 1, r, 0,
                              Rect{left, y, left + kTileBlock, y + kTileBlock}, kTileUnit});
    for (std::size_t p = 0; p < row.parts.size(); ++p) {
      const double x = left + kTileSlotWidth + kArrowGap + (p % parts_per_line) * kTileSlotWidth;
      const double ty = y + (p / parts_per_line) * kTileSlotHeight;
      tiles.push_back(SheetTile{pages.size() - 1, r, p + 1,
                                Rect{x, ty, x + kTileBlock, ty + kTileBlock}, kTileUnit});
    }
    // One element per row, in order, so out.rows[r] belongs to sheet->rows[r]; the drawing below
    // relies on it.
    out.rows.push_back(std::move(tiles));
    y += height;
  }
  const double height = mode.paged ? paper.height : y + kMargin;

  const std::size_t page_count = pages.size();
  // The callbacks need the positions after this function has returned; one shared copy serves all
  // pages.
  const auto all_tiles = std::make_shared<const std::vector<std::vector<SheetTile>>>(out.rows);
  for (std::size_t p = 0; p < page_count; ++p) {
    PicturePage page;
    page.size = PageSize{width, height};
    page.draw = [sheet, placed = std::move(pages[p]), all_tiles, p, page_count, width,
                 left](cairo_t* cr) {
      SetColour(cr, kBlack);
      UseFont(cr, kHeadingFont);
      std::string heading = Utf8Of(texts::kRegisteredHeading);
      if (!sheet->title.empty()) heading += "  " + sheet->title;
      DrawText(cr, left, kMargin + kHeadingFont, heading);
      UseFont(cr, kFolderFont);
      const double folder_y = kMargin + kHeadingHeight + kFolderFont;
      std::string folders = Utf8Of(texts::kRegisteredFolder) + Cp932ToUtf8Lossy(sheet->folder);
      if (!sheet->old_folder.empty()) {
        folders +=
            "    " + Utf8Of(texts::kRegisteredOldFolder) + Cp932ToUtf8Lossy(sheet->old_folder);
      }
      DrawText(cr, left, folder_y, folders);
      if (page_count > 1) {
        DrawText(cr, width - left, kMargin + kHeadingFont,
                 std::to_string(p + 1) + " / " + std::to_string(page_count), Align::kRight);
      }
      // pages starts with one page, so a sheet without rows still has a page on which to say so.
      if (sheet->rows.empty()) {
        UseFont(cr, 10);
        DrawText(cr, left, kTop + 10, Utf8Of(texts::kRegisteredNothing));
      }
      for (const std::size_t r : placed) {
        const RegisteredRow& row = sheet->rows[r];
        const std::vector<SheetTile>& tiles = (*all_tiles)[r];
        const Rect& block = tiles[0].block;
        DrawPatternTile(cr, row.registered.pattern, block.x0, block.y0, row.registered.label);
        // Also guards tiles[1] below, which exists only when the row has parts.
        if (!row.parts.empty()) {
          SetColour(cr, kBlack);
          UseFont(cr, kArrowFont);
          // Midway between the two blocks, at left + 118. The baseline lies a third of the font
          // size below the middle of the block, which brings the sign about level with it.
          DrawText(cr, (block.x1 + tiles[1].block.x0) / 2,
                   block.y0 + kTileBlock / 2 + kArrowFont / 3, Utf8Of(texts::kRegisteredFrom),
                   Align::kCentre);
        }
        for (std::size_t i = 0; i < row.parts.size(); ++i) {
          const Rect& part = tiles[i + 1].block;
          DrawPatternTile(cr, row.parts[i].pattern, part.x0, part.y0, row.parts[i].label);
        }
      }
    };
    out.picture.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace ver4
