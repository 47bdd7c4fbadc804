#pragma once
// A hatch pattern drawn as a fill: its 64 x 64 cell repeated every 64 units in
// both directions, each line continuing into the cells beside its own, so that
// lines reaching beyond the cell (as the doubled lines of composite patterns
// do) join up.

#include <cairo.h>

#include "render/hatch.h"

namespace ver4 {

struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // left, top, right, bottom
};

// Where the cells of a fill lie: cell (0, 0) has its top left corner at
// (origin_x, origin_y), and one unit of the cell is unit points.
struct HatchPlacement {
  double origin_x = 0;
  double origin_y = 0;
  double unit = 1;
};

// The part of the line from (x1, y1) to (x2, y2) inside rect (borders
// included): false when nothing of it, or only one point, lies inside. The
// ends that lie inside are kept exactly as they are.
bool ClipLine(const Rect& rect, double& x1, double& y1, double& x2, double& y2);

// kEachLine strokes every line by itself (one element per line in an SVG);
// kTogether strokes all of them as one path (smaller files for large fills).
enum class HatchStrokes { kEachLine, kTogether };

// Strokes the lines of pattern over rect as a fill placed by placement: every
// copy of every line, translated by whole cells, that crosses rect, cut at its
// border. The caller sets the colour and the line width.
void FillWithHatch(cairo_t* cr, const HatchPattern& pattern, const Rect& rect,
                   const HatchPlacement& placement, HatchStrokes strokes);

// The fill of pattern as a cairo source: one cell, drawn once with line_width
// (its lines continuing across the cell's borders), repeated every 64 units
// from placement's origin. For filling many areas at once: the outputs hold
// the cell once instead of every line of every area. nullptr for a pattern
// without lines. The caller destroys it.
cairo_pattern_t* CreateHatchSource(const HatchPattern& pattern, const HatchPlacement& placement,
                                   double line_width);

}  // namespace ver4
