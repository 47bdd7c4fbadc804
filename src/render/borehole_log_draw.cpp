// The drawing of a borehole log's pages as laid out: the title block, the
// column titles and the N axis, the soil column and its hatches, the colour
// swatches, the marks, the N-value plot, the frames and the labels.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "render/log_page.h"

namespace ver4::log_page {
namespace {

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// The date of a title (year, month, day) as the title block shows it.
std::string DateText(const std::string (&ymd)[3]) {
  if (IsBlank(ymd[0]) && IsBlank(ymd[1]) && IsBlank(ymd[2])) return {};
  return Utf8(Trim(ymd[0])) + Utf8Of(texts::kLogYear) + Utf8(Trim(ymd[1])) +
         Utf8Of(texts::kLogMonth) + Utf8(Trim(ymd[2])) + Utf8Of(texts::kLogDay);
}

void DrawTitleCell(cairo_t* cr, double x0, double x1, double y, const std::string& label,
                   const std::string& value, double label_width) {
  SetColour(cr, kLabelGrey);
  cairo_rectangle(cr, x0, y, label_width, kTitleRow);
  cairo_fill(cr);
  SetColour(cr, kBlack);
  cairo_set_line_width(cr, 0.5);
  cairo_rectangle(cr, x0, y, x1 - x0, kTitleRow);
  cairo_move_to(cr, x0 + label_width, y);
  cairo_line_to(cr, x0 + label_width, y + kTitleRow);
  cairo_stroke(cr);
  UseFont(cr, kFont);
  DrawText(cr, x0 + label_width / 2, y + kTitleRow / 2 + kFont / 2 - 1, label, Align::kCentre);
  const std::vector<std::string> lines = WrapText(cr, value, x1 - x0 - label_width - 6, 1);
  if (!lines.empty())
    DrawText(cr, x0 + label_width + 3, y + kTitleRow / 2 + kFont / 2 - 1, lines[0]);
}

void DrawTitle(cairo_t* cr, const BoreholeLog& log, const PageItems& p) {
  const double left = p.x[0], right = p.x[kColumns];
  const double w = right - left;
  SetColour(cr, kBlack);
  UseFont(cr, 13);
  DrawText(cr, (left + right) / 2, kMargin + 14, Utf8Of(texts::kLogHeading), Align::kCentre);

  const LogTitle& t = log.title;
  const double lw = 52;
  double y = kMargin + kHeadingHeight;
  DrawTitleCell(cr, left, right, y, Utf8Of(texts::kLogSurvey), Utf8(t.survey), lw);
  y += kTitleRow;
  DrawTitleCell(cr, left, left + w * 0.6, y, Utf8Of(texts::kLogSite), Utf8(t.site), lw);
  DrawTitleCell(cr, left + w * 0.6, right, y, Utf8Of(texts::kLogCompany), Utf8(t.company), lw);
  y += kTitleRow;
  const std::string period = DateText(t.start).empty() && DateText(t.end).empty()
                                 ? std::string()
                                 : DateText(t.start) + Utf8Of(texts::kLogTo) + DateText(t.end);
  DrawTitleCell(cr, left, left + w * 0.3, y, Utf8Of(texts::kLogBorehole), Utf8(t.borehole), lw);
  DrawTitleCell(cr, left + w * 0.3, left + w * 0.55, y, Utf8Of(texts::kLogElevation),
                t.elevation.empty() ? std::string() : Utf8(t.elevation) + " m", lw);
  DrawTitleCell(cr, left + w * 0.55, right, y, Utf8Of(texts::kLogPeriod), period, lw);
  y += kTitleRow;
  DrawTitleCell(cr, left, left + w * 0.5, y, Utf8(t.people[0]), Utf8(t.people[1]), lw);
  DrawTitleCell(cr, left + w * 0.5, right, y, Utf8(t.people[2]), Utf8(t.people[3]), lw);
}

// The scale of the log and the number of the page, at the top right.
void DrawCorner(cairo_t* cr, const PageItems& p) {
  SetColour(cr, kBlack);
  UseFont(cr, kSmallFont);
  std::string corner = Utf8Of(texts::kLogScale) + " 1:" + std::to_string(p.g.scale);
  if (p.page_count > 1)
    corner += "   " + std::to_string(p.page + 1) + " / " + std::to_string(p.page_count);
  DrawText(cr, p.x[kColumns], kMargin + 14, corner, Align::kRight);
}

// What lies under the records: the title block, the column titles and the N
// axis with its grid.
void DrawPageHead(cairo_t* cr, const BoreholeLog& log, const PageItems& p) {
  const LogGeometry& g = p.g;
  DrawTitle(cr, log, p);
  const double header_top = g.body_top - kHeaderHeight;

  // Column titles, and the N axis.
  SetColour(cr, kBlack);
  UseFont(cr, kFont);
  for (int c = 0; c < kColumns; ++c) {
    DrawText(cr, (p.x[c] + p.x[c + 1]) / 2, header_top + 11, Utf8Of(kColumnTitles[c]),
             Align::kCentre);
  }
  UseFont(cr, kSmallFont);
  DrawText(cr, (p.x[kScale] + p.x[kScale + 1]) / 2, header_top + 22, "(m)", Align::kCentre);
  for (int c : {kElevation, kDepth, kThickness}) {
    DrawText(cr, (p.x[c] + p.x[c + 1]) / 2, header_top + 22, "(m)", Align::kCentre);
  }
  for (double n = 0; n <= g.n_max + 1e-9; n += 10) {
    const double x = g.n_left + n / g.n_max * (g.n_right - g.n_left);
    DrawText(cr, x, header_top + 24, std::to_string(static_cast<int>(n)), Align::kCentre);
    SetColour(cr, kGrid);
    cairo_set_line_width(cr, 0.3);
    cairo_move_to(cr, x, g.body_top);
    cairo_line_to(cr, x, g.body_bottom);
    cairo_stroke(cr);
    SetColour(cr, kBlack);
  }
}

// What lies over the records: the frames of the header and the body, and the
// column borders.
void DrawFrames(cairo_t* cr, const PageItems& p) {
  const LogGeometry& g = p.g;
  const double header_top = g.body_top - kHeaderHeight;
  SetColour(cr, kBlack);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, p.x[0], header_top, p.x[kColumns] - p.x[0], g.body_bottom - header_top);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, p.x[0], g.body_top);
  cairo_line_to(cr, p.x[kColumns], g.body_top);
  for (int c = 1; c < kColumns; ++c) {
    cairo_move_to(cr, p.x[c], header_top);
    cairo_line_to(cr, p.x[c], g.body_bottom);
  }
  cairo_stroke(cr);
}

// Records what draw draws on a page of p's size, with the font options of the
// target of page (so that labels are set as the page itself sets them).
template <typename Draw>
cairo_surface_t* Record(cairo_t* page, const PageItems& p, Draw draw) {
  const cairo_rectangle_t extents{0, 0, p.width, p.height};
  cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_surface_get_font_options(cairo_get_target(page), options);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  draw(cr);
  cairo_destroy(cr);
  return surface;
}

void Paint(cairo_t* cr, cairo_surface_t* part) {
  cairo_save(cr);
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

RepeatedParts::~RepeatedParts() {
  for (auto& [bottom, parts] : parts_) {
    cairo_surface_destroy(parts.head);
    cairo_surface_destroy(parts.frames);
  }
}

bool RepeatedParts::For(cairo_t* cr, const PageItems& p) {
  return p.page_count > 1 && cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF;
}

void RepeatedParts::PaintHead(cairo_t* cr, const BoreholeLog& log, const PageItems& p) {
  Paint(cr, Of(cr, log, p).head);
}

void RepeatedParts::PaintFrames(cairo_t* cr, const BoreholeLog& log, const PageItems& p) {
  Paint(cr, Of(cr, log, p).frames);
}

const RepeatedParts::Parts& RepeatedParts::Of(cairo_t* page, const BoreholeLog& log,
                                              const PageItems& p) {
  auto found = parts_.find(p.g.body_bottom);
  if (found != parts_.end()) return found->second;
  Parts parts;
  parts.head = Record(page, p, [&](cairo_t* cr) { DrawPageHead(cr, log, p); });
  parts.frames = Record(page, p, [&](cairo_t* cr) { DrawFrames(cr, p); });
  return parts_.emplace(p.g.body_bottom, parts).first->second;
}

void DrawPage(cairo_t* cr, const BoreholeLog& log, const PageItems& p, const HatchSources& hatches,
              RepeatedParts& repeated) {
  const bool shared = RepeatedParts::For(cr, p);
  if (shared) {
    repeated.PaintHead(cr, log, p);
  } else {
    DrawPageHead(cr, log, p);
  }
  DrawCorner(cr, p);

  // Bands of the soil column: filled, then hatched.
  for (const Band& band : p.bands) {
    SetColour(cr, band.pattern < 0 ? kNoHatch : Rgb{1, 1, 1});
    cairo_rectangle(cr, band.rect.x0, band.rect.y0, band.rect.x1 - band.rect.x0,
                    band.rect.y1 - band.rect.y0);
    cairo_fill(cr);
  }
  if (HatchSources::LinesFor(cr)) {
    SetColour(cr, kBlack);
    cairo_set_line_width(cr, kHatchLineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (const Band& band : p.bands) {
      if (band.pattern < 0) continue;
      FillWithHatch(cr, log.patterns[static_cast<std::size_t>(band.pattern)], band.rect,
                    hatches.Placement(), HatchStrokes::kTogether);
    }
  }
  // Otherwise the bands of one pattern are hatched together, as one area.
  for (std::size_t i = 0; i < log.patterns.size() && !HatchSources::LinesFor(cr); ++i) {
    cairo_pattern_t* hatch = hatches.Source(i);
    if (hatch == nullptr) continue;
    bool any = false;
    for (const Band& band : p.bands) {
      if (band.pattern != static_cast<int>(i)) continue;
      cairo_rectangle(cr, band.rect.x0, band.rect.y0, band.rect.x1 - band.rect.x0,
                      band.rect.y1 - band.rect.y0);
      any = true;
    }
    if (any) {
      cairo_set_source(cr, hatch);
      cairo_fill(cr);
    }
  }

  // Colour swatches.
  for (const Swatch& s : p.swatches) {
    if (!s.known) continue;
    SetColour(cr, s.colour);
    cairo_rectangle(cr, s.rect.x0, s.rect.y0, s.rect.x1 - s.rect.x0, s.rect.y1 - s.rect.y0);
    cairo_fill(cr);
  }

  // Layer bottoms across the depth, soil and name columns; colour bottoms
  // across the colour and remark columns.
  SetColour(cr, kBlack);
  cairo_set_line_width(cr, 0.5);
  for (double y : p.boundaries) {
    cairo_move_to(cr, p.x[kElevation], y);
    cairo_line_to(cr, p.x[kName + 1], y);
  }
  for (double y : p.colour_boundaries) {
    for (int c : {kColour, kRemarks}) {
      cairo_move_to(cr, p.x[c], y);
      cairo_line_to(cr, p.x[c + 1], y);
    }
  }
  cairo_stroke(cr);

  // Depth ticks.
  cairo_set_line_width(cr, 0.4);
  for (const auto& [y, labelled] : p.ticks) {
    cairo_move_to(cr, p.x[kScale + 1], y);
    cairo_line_to(cr, p.x[kScale + 1] - (labelled ? 5 : 2.5), y);
  }
  cairo_stroke(cr);

  // Inclusion marks: a small triangle at the left of the inclusion column,
  // pointing at the soil column.
  for (const auto& [x, y] : p.inclusions) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + 5, y - 2.5);
    cairo_line_to(cr, x + 5, y + 2.5);
    cairo_close_path(cr);
  }
  cairo_fill(cr);

  // The depth grid of the N-value plot, at the labelled depths.
  SetColour(cr, kGrid);
  cairo_set_line_width(cr, 0.3);
  for (const auto& [y, labelled] : p.ticks) {
    if (!labelled || y <= p.g.body_top + 0.01 || y >= p.g.body_bottom - 0.01) continue;
    cairo_move_to(cr, p.g.n_left, y);
    cairo_line_to(cr, p.g.n_right, y);
  }
  cairo_stroke(cr);

  // The N value plot: the line through the points, then the points.
  SetColour(cr, kNRed);
  cairo_set_line_width(cr, 0.6);
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    if (i == 0) {
      cairo_move_to(cr, p.points[i].first, p.points[i].second);
    } else {
      cairo_line_to(cr, p.points[i].first, p.points[i].second);
    }
  }
  cairo_stroke(cr);
  for (const auto& [x, y] : p.points) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, 1.8, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  if (shared) {
    repeated.PaintFrames(cr, log, p);
  } else {
    DrawFrames(cr, p);
  }

  // The labels, all black: those of each size in one run.
  SetColour(cr, kBlack);
  std::vector<double> sizes;
  for (const TextItem& t : p.texts) {
    if (std::find(sizes.begin(), sizes.end(), t.size) == sizes.end()) sizes.push_back(t.size);
  }
  for (const double size : sizes) {
    UseFont(cr, size);
    TextBatch batch(cr);
    for (const TextItem& t : p.texts) {
      if (t.size == size) batch.Add(t.x, t.y, t.utf8, t.align);
    }
  }
}

}  // namespace ver4::log_page
