#pragma once
// The sheet of hatch patterns of a pattern-data folder: every pattern as a tile
// of its line records, the 64 x 64 cell repeated 2 x 2 so that the hatch reads
// as a fill, labelled with its number and, where the soil tables name it, its
// code and description.
//
// New layout: KSPAT.DAT (names from KISHITU.TXT, then XKISHITU.TXT) and
// KOPAT.DAT. Old layout: SIPAT.DAT, KSPAT.DAT and MAPAT.DAT (names from
// SHITU.TXT, KISHITU.TXT and MAJIRI.TXT). A table names a pattern by the
// pattern number of its sixth field.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "render/canvas.h"
#include "render/hatch.h"
#include "render/hatch_fill.h"

namespace ver4 {

struct SheetEntry {
  HatchPattern pattern;
  // The first table record naming the pattern (code page 932); empty when none.
  std::string code;
  std::string description;
};

struct SheetSection {
  std::string title;  // UTF-8: the data file and, for the old layout, its kind
  std::vector<SheetEntry> entries;
};

struct PatternSheet {
  std::string folder;  // code page 932, as read from
  std::vector<SheetSection> sections;
  // What could not be drawn (code page 932): missing files, damaged patterns,
  // numbers asked for that no file holds.
  std::vector<std::string> notes;
};

// Reads the patterns of folder (drive-letter form ending with "\") and the
// tables that name them; numbers, when not empty, keeps only the patterns of
// those numbers. Reads only; a missing file is a note.
PatternSheet ReadPatternSheet(FileServices& files, const std::string& folder, bool old_layout,
                              const std::vector<int>& numbers);

// Where one pattern's tile was placed: its 2 x 2 block of cells (points, on
// page `page`) and the points per unit of the cell.
struct SheetTile {
  std::size_t page = 0;
  std::size_t section = 0;
  std::size_t entry = 0;
  Rect block;
  double unit = 0;
};

struct SheetPicture {
  Picture picture;
  std::vector<SheetTile> tiles;
};

// The size of a tile: its 2 x 2 block of cells (points, 128 units of the cell)
// and the slot it stands in with its label lines below.
inline constexpr double kTileBlock = 96;
inline constexpr double kTileUnit = kTileBlock / (2 * kHatchCell);
inline constexpr double kTileLabelFont = 7.5;
inline constexpr double kTileSlotWidth = 116;
inline constexpr double kTileLabelLine = 9.5;
inline constexpr double kTileSlotHeight = kTileBlock + 6 + 3 * kTileLabelLine + 8;

// What a tile says below its block: "No." and the pattern number with a remark
// at the right (a fault in red; else, for a pattern with faults or without
// lines, what is wrong with it), then the code and description (code page
// 932) on two lines, or on one line and the part (UTF-8) on the last.
struct TileLabel {
  std::string code;
  std::string description;
  std::string part;
  std::string remark;
  bool remark_is_fault = false;
};

// Draws one tile with its top left corner at (x, y).
void DrawPatternTile(cairo_t* cr, const HatchPattern& pattern, double x, double y,
                     const TileLabel& label);

// Lays the sheet out on one page as large as it needs (mode.paged false) or on
// pages of mode.paper. Hatch lines are stroked in black, one element per line
// and copy; frames and cell borders in grey.
SheetPicture LayOutPatternSheet(std::shared_ptr<const PatternSheet> sheet, PageMode mode);

}  // namespace ver4
