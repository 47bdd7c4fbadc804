// Hatch patterns of any bytes, read and drawn: the readers of the new and the
// old pattern files as the pictures use them, the sheet laid out and drawn,
// and each pattern as the fill of a band, by its lines and by a repeated cell.
//
// Input: one byte (bit 0: the old layout), then the control file and the data
// file split at the bytes 0xFF 0xFE.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz_check.h"
#include "render/canvas.h"
#include "render/hatch.h"
#include "render/hatch_fill.h"
#include "render/pattern_sheet.h"

namespace {

using ver4::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ver4;
  // fontconfig keeps its configuration to the end: released before the leak
  // check at exit.
  static const bool release_at_exit = std::atexit([] { ReleaseFonts(); }) == 0;
  (void)release_at_exit;
  if (size == 0) return 0;
  const bool old_layout = (data[0] & 1) != 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view control = bytes, records;
  if (const std::size_t at = bytes.find("\xFF\xFE"); at != std::string_view::npos) {
    control = bytes.substr(0, at);
    records = bytes.substr(at + 2);
  }

  std::vector<HatchPattern> patterns;
  std::size_t data_records = 0;
  if (old_layout) {
    const std::vector<OldDataRecord> d = ParseOldDataRecords(records);
    data_records = d.size();
    patterns = ReadOldHatchPatterns(ParseOldControlRecords(control), d, "SIPAT.DAT");
  } else {
    const std::vector<DataRecord> d = ParseDataRecords(records);
    data_records = d.size();
    patterns = ReadHatchPatterns(ParseControlRecords(control), d, "KSPAT.DAT");
  }
  for (const HatchPattern& p : patterns) {
    // Never more lines than records, and every line drawn lies near its cell.
    Check(p.lines.size() <= data_records);
    for (const HatchLine& l : p.lines) {
      for (double v : {l.x1, l.y1, l.x2, l.y2}) {
        Check(std::isfinite(v) && v >= kHatchLowest && v <= kHatchHighest);
      }
    }
  }

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 64, 64);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 0.05, 0.05);
  auto sheet = std::make_shared<PatternSheet>();
  sheet->sections.emplace_back();
  for (std::size_t i = 0; i < patterns.size() && i < 40; ++i) {
    sheet->sections[0].entries.push_back(SheetEntry{patterns[i], "", ""});
  }
  const SheetPicture picture = LayOutPatternSheet(sheet, PageMode{});
  Check(picture.tiles.size() == sheet->sections[0].entries.size());
  for (const PicturePage& page : picture.picture.pages) page.draw(cr);
  // A band of a log: any placement of the cells over it.
  const double unit = 0.1 + (data[0] >> 1) / 64.0;
  for (std::size_t i = 0; i < patterns.size() && i < 40; ++i) {
    FillWithHatch(cr, patterns[i], Rect{10, 20, 70, 45}, HatchPlacement{-3.5, 7.25, unit},
                  HatchStrokes::kTogether);
    // The same as a repeated cell.
    if (cairo_pattern_t* source =
            CreateHatchSource(patterns[i], HatchPlacement{-3.5, 7.25, unit}, 0.4)) {
      cairo_set_source(cr, source);
      cairo_rectangle(cr, 10, 50, 60, 25);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_pattern_destroy(source);
    }
  }
  Check(cairo_status(cr) == CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}
