#pragma once
// A page of a borehole log between its layout and its drawing: the measures of
// a page and its columns, and what the layout places on a page (the bands of
// the soil column, the colour swatches, the marks, the N-value points and the
// labels), which the drawing paints as it finds them. Shared by
// borehole_log_layout.cpp and borehole_log_draw.cpp, and by nothing else.

#include <cairo.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "render/borehole_log.h"
#include "render/canvas.h"
#include "render/hatch.h"
#include "render/hatch_fill.h"

namespace ver4::log_page {

constexpr double kMetreAt100 = 1000.0 / 25.4 * 72.0 / 100.0;  // 1 m at 1:100, points
constexpr int kScales[] = {100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};
constexpr double kMaxBody = 8000;  // points of depth on one page of its own size
constexpr double kMargin = 28;
constexpr double kHeadingHeight = 22;
constexpr double kTitleRow = 15;
constexpr double kHeaderHeight = 28;
constexpr double kGap = 8;
constexpr double kFont = 7;
constexpr double kSmallFont = 6;
constexpr double kLine = 8.5;
constexpr double kCellUnit = 0.25;  // points per unit of the 64 x 64 cell
constexpr double kHatchLineWidth = 0.4;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrid{0.75, 0.75, 0.75};
constexpr Rgb kLabelGrey{0.93, 0.93, 0.93};
constexpr Rgb kNoHatch{0.9, 0.9, 0.9};
constexpr Rgb kNRed{0.75, 0, 0};

// The columns (those of LogColumn), as shares of the width between the margins.
enum Column {
  kScale,
  kElevation,
  kDepth,
  kThickness,
  kSoil,
  kName,
  kColour,
  kInclusion,
  kRemarks,
  kN,
  kColumns
};
static_assert(static_cast<int>(LogColumn::kN) == kN);
constexpr double kShares[kColumns] = {0.045, 0.055, 0.055, 0.045, 0.10,
                                      0.13,  0.10,  0.085, 0.12,  0.265};
constexpr std::u8string_view kColumnTitles[kColumns] = {
    texts::kColumnScale,   texts::kColumnElevation, texts::kColumnDepth,  texts::kColumnThickness,
    texts::kColumnSoil,    texts::kColumnName,      texts::kColumnColour, texts::kColumnInclusion,
    texts::kColumnRemarks, texts::kColumnN};

inline std::string Utf8(std::string_view cp932) {
  return Cp932ToUtf8Lossy(cp932);
}

struct TextItem {
  double x = 0, y = 0;  // the baseline
  std::string utf8;
  Align align = Align::kLeft;
  double size = kFont;
  Column column = kScale;
};

struct Swatch {
  Rect rect;
  bool known = false;
  Rgb colour;
};

struct Band {
  Rect rect;
  int pattern = -1;
};

struct PageItems {
  LogGeometry g;
  double x[kColumns + 1] = {};  // column borders
  double width = 0, height = 0;
  std::vector<Band> bands;
  std::vector<double> boundaries;         // y of layer bottoms
  std::vector<double> colour_boundaries;  // y of the bottoms of X3.txt lines
  std::vector<Swatch> swatches;
  std::vector<std::pair<double, double>> inclusions;  // triangle tip (x, y)
  std::vector<std::pair<double, double>> points;      // N values (x, y), by depth
  std::vector<TextItem> texts;
  std::vector<std::pair<double, bool>> ticks;  // y, and whether it carries a label
  std::size_t page = 0, page_count = 1;
};

// The hatch of each pattern of a log as a cairo source, made once for all
// pages, its cells starting at the top left of the soil column, and kept as
// long as the picture: cairo copies a source that is dropped while an SVG or
// PDF that used it is still being written, and never frees that copy.
class HatchSources {
 public:
  HatchSources(const std::vector<HatchPattern>& patterns, const HatchPlacement& placement)
      : placement_(placement) {
    for (const HatchPattern& pattern : patterns) {
      sources_.push_back(CreateHatchSource(pattern, placement, kHatchLineWidth));
    }
  }
  ~HatchSources() {
    for (cairo_pattern_t* source : sources_) cairo_pattern_destroy(source);
  }
  HatchSources(const HatchSources&) = delete;
  HatchSources& operator=(const HatchSources&) = delete;

  // The source of pattern i; nullptr for a pattern without lines.
  cairo_pattern_t* Source(std::size_t i) const {
    return i < sources_.size() ? sources_[i] : nullptr;
  }
  const HatchPlacement& Placement() const { return placement_; }
  // True when cr draws an SVG: it takes the lines themselves, because cairo's
  // SVG writer keeps every recording surface that one of its sources used to
  // the end of the process.
  static bool LinesFor(cairo_t* cr) {
    return cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_SVG;
  }

 private:
  HatchPlacement placement_;
  std::vector<cairo_pattern_t*> sources_;
};

// The head and the frames of the pages of a paged PDF, which every page
// repeats but for the length of its body: recorded once for each length and
// painted on each page, so that the PDF holds them once. Kept as long as the
// picture, as the hatch sources are.
class RepeatedParts {
 public:
  RepeatedParts() = default;
  ~RepeatedParts();
  RepeatedParts(const RepeatedParts&) = delete;
  RepeatedParts& operator=(const RepeatedParts&) = delete;

  // True when the pages that cr draws share the parts: those of a PDF of more
  // than one page.
  static bool For(cairo_t* cr, const PageItems& p);
  void PaintHead(cairo_t* cr, const BoreholeLog& log, const PageItems& p);
  void PaintFrames(cairo_t* cr, const BoreholeLog& log, const PageItems& p);

 private:
  struct Parts {
    cairo_surface_t* head = nullptr;
    cairo_surface_t* frames = nullptr;
  };
  const Parts& Of(cairo_t* page, const BoreholeLog& log, const PageItems& p);
  std::map<double, Parts> parts_;
};

// Draws page p of log as laid out.
void DrawPage(cairo_t* cr, const BoreholeLog& log, const PageItems& p, const HatchSources& hatches,
              RepeatedParts& repeated);

}  // namespace ver4::log_page
