/*
 * Reads the hatch patterns of a folder into sections, one per data file, and lays them out as a
 * grid of labelled tiles. ReadPatternSheet does the file access and collects the notes.
 * LayOutPatternSheet works from that result alone: it first places titles and tiles on pages, then
 * gives each page a callback that draws what was placed there. The callbacks share ownership of
 * the sheet, so they can run after the layout has returned.
 */
#include "render/pattern_sheet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "platform/cp932.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

struct SheetFiles {
  std::string_view control;
  std::string_view data;
  std::vector<std::string_view> tables;  // that name the patterns, in the order looked at
  std::u8string_view kind;               // for the old layout; empty for the new
};

// The order of a list is the order of the sections. Both lists live until the program ends, so the
// returned reference stays valid.
const std::vector<SheetFiles>& FilesOf(bool old_layout) {
  static const std::vector<SheetFiles> kNew = {
      {"KSPCNTL.DAT", "KSPAT.DAT", {"KISHITU.TXT", "XKISHITU.TXT"}, u8""},
      {"KOPCNTL.DAT", "KOPAT.DAT", {}, u8""},
  };
  static const std::vector<SheetFiles> kOld = {
      {"SIPCNTL.DAT", "SIPAT.DAT", {"SHITU.TXT"}, texts::kSheetSoilQuality},
      {"KSPCNTL.DAT", "KSPAT.DAT", {"KISHITU.TXT"}, texts::kSheetBaseSoil},
      {"MAPCNTL.DAT", "MAPAT.DAT", {"MAJIRI.TXT"}, texts::kSheetAdmixture},
  };
  return old_layout ? kOld : kNew;
}

// Sizes of the sheet, in points.
constexpr double kMargin = 28;
constexpr double kHeadingFont = 12;
constexpr double kHeadingHeight = 26;
constexpr double kSectionFont = 10;
constexpr double kSectionHeight = 20;
constexpr double kBlock = kTileBlock;
constexpr double kUnit = kTileUnit;
constexpr double kLabelFont = kTileLabelFont;
constexpr double kLabelLine = kTileLabelLine;
constexpr double kSlotWidth = kTileSlotWidth;
constexpr double kSlotHeight = kTileSlotHeight;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{0.6, 0.6, 0.6};
constexpr Rgb kFaultRed{0.8, 0, 0};

// One thing placed on a page: a section title or a tile.
struct Placed {
  std::size_t section = 0;
  std::size_t entry = 0;  // kNoEntry for the section title
  double x = 0, y = 0;
};
constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

std::string Utf8(std::string_view cp932) {
  return Cp932ToUtf8Lossy(cp932);
}

}  // namespace

// Draws frame and cell borders first, then the hatch over them, then the label. The colour, font,
// line width and line cap set here stay set in cr, so a caller sets its own again before drawing
// more.
void DrawPatternTile(cairo_t* cr, const HatchPattern& pattern, double x, double y,
                     const TileLabel& label) {
  const Rect block{x, y, x + kBlock, y + kBlock};
  SetColour(cr, kGrey);
  cairo_set_line_width(cr, 0.5);
  cairo_rectangle(cr, block.x0, block.y0, kBlock, kBlock);
  cairo_stroke(cr);
  const double dash[] = {1.5, 1.5};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, x + kBlock / 2, y);
  cairo_line_to(cr, x + kBlock / 2, y + kBlock);
  cairo_move_to(cr, x, y + kBlock / 2);
  cairo_line_to(cr, x + kBlock, y + kBlock / 2);
  cairo_stroke(cr);
  // Without this the hatch lines below would come out dashed too.
  cairo_set_dash(cr, nullptr, 0, 0);

  SetColour(cr, kBlack);
  cairo_set_line_width(cr, 0.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // At 0.75 points per unit a cell is 48 points wide, so the block of 96 points takes 2 x 2 cells
  // counted from its own corner.
  FillWithHatch(cr, pattern, block, HatchPlacement{x, y, kUnit}, HatchStrokes::kEachLine);

  UseFont(cr, kLabelFont);
  double line_y = y + kBlock + 4 + kLabelFont;
  DrawText(cr, x, line_y, "No." + std::to_string(pattern.number));
  std::string remark = label.remark;
  bool fault = label.remark_is_fault;
  // A remark of the caller wins. Faults are tested before missing lines, so a damaged pattern left
  // without lines is called faulty, in red.
  if (remark.empty() && !pattern.faults.empty()) {
    remark = Utf8Of(texts::kSheetFaulty);
    fault = true;
  } else if (remark.empty() && pattern.lines.empty()) {
    remark = Utf8Of(texts::kSheetNoLines);
  }
  if (!remark.empty()) {
    if (fault) SetColour(cr, kFaultRed);
    DrawText(cr, x + kBlock, line_y, remark, Align::kRight);
    SetColour(cr, kBlack);
  }
  std::string name = Utf8(label.code);
  if (!name.empty() && !label.description.empty()) name += " ";
  name += Utf8(label.description);
  // There is room for two lines below the number. A part takes one of them, which leaves one for
  // the name.
  const std::size_t name_lines = label.part.empty() ? 2 : 1;
  if (!name.empty()) {
    for (const std::string& line : WrapText(cr, name, kSlotWidth - 8, name_lines)) {
      line_y += kLabelLine;
      DrawText(cr, x, line_y, line);
    }
  }
  if (!label.part.empty()) {
    line_y += kLabelLine;
    for (const std::string& line : WrapText(cr, label.part, kSlotWidth - 8, 1)) {
      DrawText(cr, x, line_y, line);
    }
  }
}

PatternSheet ReadPatternSheet(FileServices& files, const std::string& folder, bool old_layout,
                              const std::vector<int>& numbers) {
  PatternSheet sheet;
  sheet.folder = folder;
  // found[i] belongs to numbers[i] and is kept across all the files, since a number missing from
  // one may be in the next.
  std::vector<bool> found(numbers.size(), false);
  for (const SheetFiles& f : FilesOf(old_layout)) {
    std::vector<HatchPattern> patterns =
        ReadHatchPatternFiles(files, folder, f.control, f.data, old_layout, sheet.notes);
    SheetSection section;
    section.title = std::string(f.data);
    if (!f.kind.empty()) section.title += " (" + Utf8Of(f.kind) + ")";
    // Pattern number -> the first record naming it.
    std::map<int, PatternName> names;
    // A file that gave no patterns has nothing to name, so its tables aren't read and add no
    // notes.
    if (!patterns.empty()) {
      bool present = false;
      for (PatternName& name : ReadPatternNames(files, folder, f.tables, sheet.notes, present)) {
        // emplace leaves an existing key alone, so of two records for one pattern the one returned
        // first supplies code and description.
        names.emplace(name.pattern, std::move(name));
      }
    }
    for (HatchPattern& pattern : patterns) {
      if (!numbers.empty()) {
        auto wanted = std::find(numbers.begin(), numbers.end(), pattern.number);
        if (wanted == numbers.end()) continue;
        found[static_cast<std::size_t>(wanted - numbers.begin())] = true;
      }
      SheetEntry entry;
      if (auto name = names.find(pattern.number); name != names.end()) {
        entry.code = name->second.code;
        entry.description = name->second.name;
      }
      // The faults must be copied before the pattern is moved into its entry on the next line.
      for (const std::string& fault : pattern.faults) sheet.notes.push_back(fault);
      entry.pattern = std::move(pattern);
      section.entries.push_back(std::move(entry));
    }
    // With numbers given, a file without a match gets no section; otherwise an empty section stays
    // and its title shows a count of 0.
    if (!section.entries.empty() || numbers.empty()) sheet.sections.push_back(std::move(section));
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (!found[i]) {
      sheet.notes.push_back(Cp932Text(texts::kPatternNotFound) + std::to_string(numbers[i]));
    }
  }
  return sheet;
}

SheetPicture LayOutPatternSheet(std::shared_ptr<const PatternSheet> sheet, PageMode mode) {
  std::size_t count = 0;
  for (const SheetSection& s : sheet->sections) count += s.entries.size();

  // Columns: as many as the paper takes; a picture of its own size keeps the
  // width of a sheet of A4 for a few patterns and grows towards a square.
  const PageSize paper = PaperSize(mode.paper);
  std::size_t columns;
  if (mode.paged) {
    columns = std::max<std::size_t>(
        1, static_cast<std::size_t>((paper.width - 2 * kMargin) / kSlotWidth));
  } else {
    // Width and height match when columns squared is count * 138.5 / 116. For 100 patterns that is
    // 119.4, whose root rounds up to 11 columns: 1276 points of slots across and 10 rows, 1385
    // points, down.
    const double square = std::ceil(std::sqrt(count * kSlotHeight / kSlotWidth));
    columns = std::max<std::size_t>(4, static_cast<std::size_t>(square));
  }
  const double width = mode.paged ? paper.width : 2 * kMargin + columns * kSlotWidth;
  // On paper the columns stand in the middle of the sheet.
  const double left = mode.paged ? (width - columns * kSlotWidth) / 2 : kMargin;
  const double bottom = mode.paged ? paper.height - kMargin : 1e300;

  std::vector<std::vector<Placed>> pages(1);
  SheetPicture out;
  double y = kMargin + kHeadingHeight;
  // Starts a new page when height doesn't fit below y. At the top of a page it does nothing, since
  // another page would offer no more room and this one would stay empty.
  auto room_for = [&](double height) {
    if (y + height <= bottom || y == kMargin + kHeadingHeight) return;
    pages.emplace_back();
    y = kMargin + kHeadingHeight;
  };
  for (std::size_t s = 0; s < sheet->sections.size(); ++s) {
    const SheetSection& section = sheet->sections[s];
    // Asks for the title and one row together, so a title isn't left alone at the foot of a page.
    room_for(kSectionHeight + kSlotHeight);
    pages.back().push_back(Placed{s, kNoEntry, left, y + kSectionFont});
    y += kSectionHeight;
    for (std::size_t e = 0; e < section.entries.size(); e += columns) {
      room_for(kSlotHeight);
      for (std::size_t c = 0; c < columns && e + c < section.entries.size(); ++c) {
        const double x = left + c * kSlotWidth;
        pages.back().push_back(Placed{s, e + c, x, y});
        // The page index is that of the current page, so this must come after room_for, which may
        // have added one.
        out.tiles.push_back(
            SheetTile{pages.size() - 1, s, e + c, Rect{x, y, x + kBlock, y + kBlock}, kUnit});
      }
      y += kSlotHeight;
    }
  }
  const double height = mode.paged ? paper.height : y + kMargin;

  const std::size_t page_count = pages.size();
  for (std::size_t p = 0; p < page_count; ++p) {
    PicturePage page;
    page.size = PageSize{width, height};
    // The callback owns its placements and a share of the sheet, and copies the measures, because
    // the locals are gone when it runs.
    page.draw = [sheet, placed = std::move(pages[p]), p, page_count, width, left](cairo_t* cr) {
      SetColour(cr, kBlack);
      UseFont(cr, kHeadingFont);
      DrawText(cr, left, kMargin + kHeadingFont,
               Utf8Of(texts::kSheetHeading) + "  " + Utf8(sheet->folder));
      if (page_count > 1) {
        UseFont(cr, kLabelFont);
        // The right edge of the last column's block, not of its slot: for 4 columns without paper
        // 520 - 28 - 20 = 472, which is 28 + 3 * 116 + 96.
        DrawText(cr, width - left - (kSlotWidth - kBlock), kMargin + kHeadingFont,
                 std::to_string(p + 1) + " / " + std::to_string(page_count), Align::kRight);
      }
      // True for a sheet without sections, as when no number asked for was found; an empty section
      // still places its title.
      if (placed.empty() && p == 0) {
        UseFont(cr, kSectionFont);
        DrawText(cr, left, kMargin + kHeadingHeight + kSectionFont, Utf8Of(texts::kSheetNothing));
      }
      for (const Placed& item : placed) {
        const SheetSection& section = sheet->sections[item.section];
        if (item.entry == kNoEntry) {
          SetColour(cr, kBlack);
          UseFont(cr, kSectionFont);
          DrawText(cr, item.x, item.y,
                   section.title + "  " + std::to_string(section.entries.size()));
          continue;
        }
        const SheetEntry& entry = section.entries[item.entry];
        // Without a part the name may take two lines, and without a remark DrawPatternTile chooses
        // one itself.
        DrawPatternTile(cr, entry.pattern, item.x, item.y,
                        TileLabel{entry.code, entry.description, {}, {}, false});
      }
    };
    out.picture.pages.push_back(std::move(page));
  }
  return out;
}

}  // namespace ver4
