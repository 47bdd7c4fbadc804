#include "render/hatch_fill.h"

#include <cmath>

namespace ver4 {

bool ClipLine(const Rect& rect, double& x1, double& y1, double& x2, double& y2) {
  // Liang-Barsky: the line is x1 + t dx, y1 + t dy for t in [0, 1].
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  if (dx == 0.0 && dy == 0.0) return false;  // a point draws nothing
  double t0 = 0.0;
  double t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - rect.x0, rect.x1 - x1, y1 - rect.y0, rect.y1 - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;  // parallel to this border and outside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  if (!(t1 > t0)) return false;
  const double ox = x1;
  const double oy = y1;
  if (t1 < 1.0) {
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
  }
  if (t0 > 0.0) {
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
  }
  return true;
}

void FillWithHatch(cairo_t* cr, const HatchPattern& pattern, const Rect& rect,
                   const HatchPlacement& placement, HatchStrokes strokes) {
  if (pattern.lines.empty() || !(rect.x1 > rect.x0) || !(rect.y1 > rect.y0)) return;
  if (!(placement.unit > 0)) return;
  const double cell = kHatchCell * placement.unit;
  // A line lies within -64..128 of its own cell, so the cells that can reach
  // rect are those from two before its first to the one after its last.
  const double i_first = std::floor((rect.x0 - placement.origin_x) / cell) - 2;
  const double i_last = std::floor((rect.x1 - placement.origin_x) / cell) + 1;
  const double j_first = std::floor((rect.y0 - placement.origin_y) / cell) - 2;
  const double j_last = std::floor((rect.y1 - placement.origin_y) / cell) + 1;
  cairo_new_path(cr);
  bool any = false;
  for (double j = j_first; j <= j_last; ++j) {
    const double cy = placement.origin_y + j * cell;
    for (double i = i_first; i <= i_last; ++i) {
      const double cx = placement.origin_x + i * cell;
      for (const HatchLine& line : pattern.lines) {
        double x1 = cx + line.x1 * placement.unit;
        double y1 = cy + line.y1 * placement.unit;
        double x2 = cx + line.x2 * placement.unit;
        double y2 = cy + line.y2 * placement.unit;
        if (!ClipLine(rect, x1, y1, x2, y2)) continue;
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        if (strokes == HatchStrokes::kEachLine) cairo_stroke(cr);
        any = true;
      }
    }
  }
  if (any && strokes == HatchStrokes::kTogether) cairo_stroke(cr);
}

cairo_pattern_t* CreateHatchSource(const HatchPattern& pattern, const HatchPlacement& placement,
                                   double line_width) {
  if (pattern.lines.empty() || !(placement.unit > 0)) return nullptr;
  const double cell = kHatchCell * placement.unit;
  const cairo_rectangle_t extents{0, 0, cell, cell};
  cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, line_width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // The lines run on past the cell by a line width, so that the cell's own
  // border cuts every stroke as an area and the copies in the cells beside it
  // join without a gap.
  FillWithHatch(cr, pattern, Rect{-line_width, -line_width, cell + line_width, cell + line_width},
                HatchPlacement{0, 0, placement.unit}, HatchStrokes::kTogether);
  cairo_destroy(cr);
  cairo_pattern_t* source = cairo_pattern_create_for_surface(surface);
  cairo_surface_destroy(surface);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
  cairo_matrix_t matrix;
  cairo_matrix_init_translate(&matrix, -placement.origin_x, -placement.origin_y);
  cairo_pattern_set_matrix(source, &matrix);
  return source;
}

}  // namespace ver4
