// The layout of a borehole log: its depth scale and pages, and where each
// band, swatch, mark, point and label of a page stands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "render/borehole_log.h"
#include "render/log_page.h"

namespace ver4 {

using namespace log_page;

namespace {

// The box that a label of width w (points) takes on the page.
Rect BoxOfText(double x, double baseline, double w, Align align, double size) {
  const double x0 = align == Align::kLeft ? x : align == Align::kRight ? x - w : x - w / 2;
  return Rect{x0, baseline - size * 0.88, x0 + w, baseline + size * 0.12};
}

// Labels of one column placed from the top down: each goes where it is wanted
// or, when the one above reaches there, just below it; one that would then end
// below its limit is left out and counted.
class LabelColumn {
 public:
  LabelColumn(std::vector<TextItem>& texts, std::size_t& left_out, Column column)
      : texts_(texts), left_out_(left_out), column_(column) {}

  // Adds lines at x with the first line's top at top (or lower), all above
  // limit.
  void Add(const std::vector<std::string>& lines, double x, double top, double limit,
           Align align = Align::kLeft, double size = kFont) {
    if (lines.empty()) return;
    if (!Fits(top, lines.size(), limit)) {
      ++left_out_;
      return;
    }
    const double at = std::max(top, bottom_);
    bottom_ = at + lines.size() * kLine;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      texts_.push_back(TextItem{x, at + kFont + i * kLine, lines[i], align, size, column_});
    }
  }
  // The same, centred on the middle of the band y0..y1 where there is room.
  void AddInBand(const std::vector<std::string>& lines, double x, double y0, double y1) {
    Add(lines, x, BandTop(y0, y1, lines.size()), BandLimit(y0, y1));
  }

  // Add and AddInBand for a label whose lines make() breaks, called only when
  // a first line would find room: breaking a label measures it, and at a
  // small scale most labels find none. empty: the label has no text (and
  // adds nothing, as Add adds nothing for no lines).
  template <typename Make>
  void AddMade(bool empty, Make make, double x, double top, double limit) {
    if (empty) return;
    if (!Fits(top, 1, limit)) {
      ++left_out_;
      return;
    }
    Add(make(), x, top, limit);
  }
  template <typename Make>
  void AddMadeInBand(bool empty, Make make, double x, double y0, double y1) {
    // More lines need more room: a label without room for one has none.
    if (empty) return;
    if (!Fits(BandTop(y0, y1, 1), 1, BandLimit(y0, y1))) {
      ++left_out_;
      return;
    }
    AddInBand(make(), x, y0, y1);
  }

 private:
  // Whether count lines from top (or lower) end above limit.
  bool Fits(double top, std::size_t count, double limit) const {
    return std::max(top, bottom_) + count * kLine <= limit + 0.5;
  }
  static double BandTop(double y0, double y1, std::size_t count) {
    return std::max(y0, (y0 + y1) / 2 - count * kLine / 2);
  }
  static double BandLimit(double y0, double y1) { return std::max(y1, y0 + kLine); }

  std::vector<TextItem>& texts_;
  std::size_t& left_out_;
  Column column_;
  double bottom_ = -1e300;
};

// text broken to width, in as many lines as the band y0..y1 holds (at least
// one, at most max_lines).
std::vector<std::string> WrapInBand(cairo_t* cr, const std::string& text, double width, double y0,
                                    double y1, std::size_t max_lines) {
  const auto room = static_cast<std::size_t>(std::max(1.0, (y1 - y0) / kLine));
  return WrapText(cr, text, width, std::min(room, max_lines));
}

// The records in order of depth (a file need not hold them so).
template <typename Record>
std::vector<Record> ByDepth(std::vector<Record> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.depth < b.depth; });
  return records;
}

// A measuring context for wrapping labels while laying out.
class Measure {
 public:
  Measure() : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)) {
    cr_ = cairo_create(surface_);
    UseFont(cr_, kFont);
  }
  ~Measure() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  cairo_t* cr() { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

std::string Metres(double depth) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", depth);
  return text;
}

// Step of the labelled depth ticks: the first of 1, 2, 5, 10 ... metres that
// leaves 20 points between labels.
double LabelStep(double ppm) {
  for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0}) {
    if (step * ppm >= 20) return step;
  }
  return 5000.0;
}

// Adds the line under a layer at y, unless it would stand within 2 points of
// the one before: at a small scale the lines of thin layers would merge into
// a dark area that hides what they divide.
void AddBoundary(std::vector<double>& lines, double y) {
  if (lines.empty() || y - lines.back() >= 2.0) lines.push_back(y);
}

// The records of a log in the order of depth, once for all pages.
struct ByDepthRecords {
  std::vector<LogInclusion> inclusions;
  std::vector<LogNValue> n_values;
};

// The records of sorted (ascending by key) that a page from top to bottom
// shows: from the first whose key reaches top to the last that is not below
// bottom.
template <typename Record, typename KeyTop, typename KeyBottom>
std::pair<typename std::vector<Record>::const_iterator,
          typename std::vector<Record>::const_iterator>
OnPage(const std::vector<Record>& sorted, double top, double bottom, KeyTop key_top,
       KeyBottom key_bottom) {
  auto first = std::partition_point(sorted.begin(), sorted.end(),
                                    [&](const Record& r) { return key_bottom(r) < top; });
  auto last = std::partition_point(first, sorted.end(),
                                   [&](const Record& r) { return key_top(r) <= bottom; });
  return {first, last};
}

// a - b to the centimetre, as the depths are given: 12.35 - 1.20 is 11.15,
// never 11.149999.
double Difference(double a, double b) {
  const double d = std::round(a * 100 - b * 100) / 100;
  return d == 0 ? 0.0 : d;  // no "-0.00"
}

// Where N value n stands across the plot: a value beyond the axis at its end.
double NValueX(const LogGeometry& g, double n) {
  return g.n_left + std::clamp(n, 0.0, g.n_max) / g.n_max * (g.n_right - g.n_left);
}

// Where an N value's label may stand, from its point, in order of preference:
// beside it at its depth, then above and below it, then farther away.
struct Offset {
  double dx, dy;
};
constexpr Offset kNLabelOffsets[] = {{4, 0},   {-4, 0},   {3, -6},  {-3, -6},  {3, 6},  {-3, 6},
                                     {10, 0},  {-10, 0},  {8, -11}, {-8, -11}, {8, 11}, {-8, 11},
                                     {16, -4}, {-16, -4}, {16, 4},  {-16, 4},  {24, 0}, {-24, 0}};

bool Inside(const Rect& box, const Rect& room) {
  return box.x0 >= room.x0 && box.x1 <= room.x1 && box.y0 >= room.y0 && box.y1 <= room.y1;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Whether box overlaps one of boxes, the labels of the points above box's
// point in order of depth (each within 20 points of its own point's depth).
bool HitsAny(const std::vector<Rect>& boxes, const Rect& box) {
  for (auto b = boxes.rbegin(); b != boxes.rend(); ++b) {
    if (b->y1 < box.y0 - 40) break;  // and so are all above it
    if (Overlap(*b, box)) return true;
  }
  return false;
}

// Whether the segment from a to b passes through box (Liang and Barsky's
// clipping of the segment to the box).
bool SegmentHits(std::pair<double, double> a, std::pair<double, double> b, const Rect& box) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.first - box.x0, box.x1 - a.first, a.second - box.y0, box.y1 - a.second};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

// Whether box, with a little room around it, touches the line through points
// or the mark of a point; at is the point of the label. Only the segments and
// marks that reach the height of the box can (the points are by depth).
bool HitsLine(const std::vector<std::pair<double, double>>& points, std::size_t at,
              const Rect& box) {
  const Rect near{box.x0 - 0.6, box.y0 - 0.6, box.x1 + 0.6, box.y1 + 0.6};
  constexpr double kMark = 2.3;  // the radius of a point's mark, and a little room
  auto on_mark = [&](const std::pair<double, double>& point) {
    const auto [x, y] = point;
    return x + kMark > box.x0 && x - kMark < box.x1 && y + kMark > box.y0 && y - kMark < box.y1;
  };
  if (on_mark(points[at])) return true;
  for (std::size_t k = at; k-- > 0;) {
    if (points[k + 1].second < near.y0 - kMark) break;
    if (on_mark(points[k]) || SegmentHits(points[k], points[k + 1], near)) return true;
  }
  for (std::size_t k = at; k + 1 < points.size(); ++k) {
    if (points[k].second > near.y1 + kMark) break;
    if (on_mark(points[k + 1]) || SegmentHits(points[k], points[k + 1], near)) return true;
  }
  return false;
}

void LayOutBody(const BoreholeLog& log, const ByDepthRecords& sorted, Measure& measure,
                PageItems& p, std::size_t& left_out) {
  const LogGeometry& g = p.g;
  auto y_of = [&g](double d) { return g.body_top + (d - g.top_depth) * g.points_per_metre; };
  auto visible = [&g](double top, double bottom, double& from, double& to) {
    from = std::max(top, g.top_depth);
    to = std::min(bottom, g.bottom_depth);
    return to > from;
  };
  cairo_t* cr = measure.cr();

  // Depth scale.
  const double step = LabelStep(g.points_per_metre);
  const double minor = step * g.points_per_metre / 5 >= 4 ? step / 5 : step / 2;
  const long first_tick = static_cast<long>(std::ceil(g.top_depth / minor - 1e-9));
  for (long k = first_tick; k * minor <= g.bottom_depth + 1e-9; ++k) {
    const double d = k * minor;
    const bool labelled = std::fabs(d / step - std::round(d / step)) < 1e-6;
    p.ticks.emplace_back(y_of(d), labelled);
    // The labels of the top and bottom edges would stand on the frame.
    if (labelled && d > g.top_depth + 1e-9 && d < g.bottom_depth - 1e-9) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", d);
      p.texts.push_back(TextItem{p.x[kScale + 1] - 4, y_of(d) + kSmallFont / 2 - 1, text,
                                 Align::kRight, kSmallFont});
    }
  }

  // The soil column; at each layer bottom its elevation, depth and the
  // layer's thickness, read across as one row; the descriptions.
  LabelColumn names(p.texts, left_out, kName), depths(p.texts, left_out, kDepth),
      elevations(p.texts, left_out, kElevation), thicknesses(p.texts, left_out, kThickness);
  const double name_width = p.x[kName + 1] - p.x[kName] - 6;
  auto top_of = [](const auto& r) { return r.top; };
  auto bottom_of = [](const auto& r) { return r.bottom; };
  auto depth_of = [](const auto& r) { return r.depth; };
  const auto [first_layer, end_layer] =
      OnPage(log.layers, g.top_depth, g.bottom_depth, top_of, bottom_of);
  for (auto layer_at = first_layer; layer_at != end_layer; ++layer_at) {
    const LogLayer& layer = *layer_at;
    double from = 0, to = 0;
    if (!visible(layer.top, layer.bottom, from, to)) continue;
    const double y0 = y_of(from), y1 = y_of(to);
    p.bands.push_back(Band{Rect{p.x[kSoil], y0, p.x[kSoil + 1], y1}, layer.pattern});
    if (layer.bottom <= g.bottom_depth) {
      AddBoundary(p.boundaries, y1);
      const double row_top = std::max(y1 - kLine, g.body_top);
      const double row_limit = std::max(y1, g.body_top + kLine);
      depths.Add({Metres(layer.bottom)}, p.x[kDepth + 1] - 3, row_top, row_limit, Align::kRight);
      if (log.ground_elevation) {
        elevations.Add({Metres(Difference(*log.ground_elevation, layer.bottom))},
                       p.x[kElevation + 1] - 3, row_top, row_limit, Align::kRight);
      }
      thicknesses.Add({Metres(Difference(layer.bottom, layer.top))}, p.x[kThickness + 1] - 3,
                      row_top, row_limit, Align::kRight);
    }
    names.AddMadeInBand(
        layer.description.empty(),
        [&] { return WrapInBand(cr, Utf8(layer.description), name_width, y0, y1, 3); },
        p.x[kName] + 3, y0, y1);
  }

  // Colours and remarks.
  LabelColumn colour_names(p.texts, left_out, kColour), remarks(p.texts, left_out, kRemarks);
  const double swatch_right = p.x[kColour] + (p.x[kColour + 1] - p.x[kColour]) * 0.22;
  const double remark_width = p.x[kRemarks + 1] - p.x[kRemarks] - 6;
  const auto [first_colour, end_colour] =
      OnPage(log.colours, g.top_depth, g.bottom_depth, top_of, bottom_of);
  for (auto colour_at = first_colour; colour_at != end_colour; ++colour_at) {
    const LogColour& c = *colour_at;
    double from = 0, to = 0;
    if (!visible(c.top, c.bottom, from, to)) continue;
    const double y0 = y_of(from), y1 = y_of(to);
    const bool two = !c.names[1].empty();
    const double mid = two ? (p.x[kColour] + swatch_right) / 2 : swatch_right;
    for (int i = 0; i < (two ? 2 : 1); ++i) {
      Swatch swatch;
      swatch.rect = Rect{i == 0 ? p.x[kColour] : mid, y0, i == 0 ? mid : swatch_right, y1};
      swatch.known = ColourOfName(c.names[i], swatch.colour);
      p.swatches.push_back(swatch);
    }
    if (c.bottom <= g.bottom_depth) AddBoundary(p.colour_boundaries, y1);
    const double name_left = swatch_right + 3;
    colour_names.AddMadeInBand(
        c.names[0].empty() && !two,
        [&] {
          std::string name = Utf8(c.names[0]);
          if (two) name += Utf8Of(texts::kColourAnd) + Utf8(c.names[1]);
          return WrapText(cr, name, p.x[kColour + 1] - name_left - 2, 2);
        },
        name_left, y0, y1);
    remarks.AddMade(
        c.remark.empty(), [&] { return WrapInBand(cr, Utf8(c.remark), remark_width, y0, y1, 4); },
        p.x[kRemarks] + 3, y0 + 2, std::max(y1, y0 + kLine));
  }

  // Inclusions: a mark at the edge of the soil column, the name beside it.
  LabelColumn inclusion_names(p.texts, left_out, kInclusion);
  const double inclusion_width = p.x[kInclusion + 1] - p.x[kInclusion] - 11;
  const auto [first_inclusion, end_inclusion] =
      OnPage(sorted.inclusions, g.top_depth, g.bottom_depth, depth_of, depth_of);
  for (auto inclusion_at = first_inclusion; inclusion_at != end_inclusion; ++inclusion_at) {
    const LogInclusion& inc = *inclusion_at;
    if (inc.depth < g.top_depth || inc.depth > g.bottom_depth) continue;
    const double y = y_of(inc.depth);
    p.inclusions.emplace_back(p.x[kInclusion], y);
    // A code of 0000 is an inclusion that no inclusion table names.
    const bool no_code = inc.code.find_first_not_of("0 ") == std::string::npos;
    const std::string& name = !inc.name.empty() ? inc.name : no_code ? std::string() : inc.code;
    inclusion_names.AddMade(
        name.empty(), [&] { return WrapText(cr, Utf8(name), inclusion_width, 1); },
        p.x[kInclusion] + 8, y - kLine / 2, g.body_bottom);
  }

  // N values, by depth: the points first, then each value beside its point
  // where neither the line through the points nor another label is.
  const auto [first_value, end_value] =
      OnPage(sorted.n_values, g.top_depth, g.bottom_depth, depth_of, depth_of);
  std::vector<double> values;
  for (auto value_at = first_value; value_at != end_value; ++value_at) {
    const LogNValue& v = *value_at;
    if (v.depth < g.top_depth || v.depth > g.bottom_depth) continue;
    p.points.emplace_back(NValueX(g, v.n), y_of(v.depth));
    values.push_back(v.n);
  }
  UseFont(cr, kSmallFont);
  std::vector<Rect> placed;
  std::map<std::string, double> widths;  // most values recur
  const Rect room{p.x[kN] + 1, g.body_top + 1, p.x[kN + 1] - 1, g.body_bottom - 1};
  // Where more than kCrowded points lie within kReach of a point's depth, as at
  // a small scale, the line is too crowded for its label to be read beside it.
  constexpr std::size_t kCrowded = 64;
  constexpr double kReach = 24;  // farther than any place of a label reaches
  std::size_t above = 0, below = 0;
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    const double at_y = p.points[i].second;
    while (p.points[above].second < at_y - kReach) ++above;
    while (below < p.points.size() && p.points[below].second <= at_y + kReach) ++below;
    if (below - above > kCrowded) {
      ++left_out;
      continue;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", values[i]);
    auto known = widths.find(text);
    if (known == widths.end()) known = widths.emplace(text, TextWidth(cr, text)).first;
    const double w = known->second;
    const auto [x, y] = p.points[i];
    std::optional<TextItem> chosen;
    for (const Offset& o : kNLabelOffsets) {
      const Align align = o.dx > 0 ? Align::kLeft : Align::kRight;
      const double baseline = y + kSmallFont * 0.38 + o.dy;
      const Rect box = BoxOfText(x + o.dx, baseline, w, align, kSmallFont);
      if (!Inside(box, room) || HitsAny(placed, box) || HitsLine(p.points, i, box)) continue;
      chosen = TextItem{x + o.dx, baseline, text, align, kSmallFont, kN};
      placed.push_back(box);
      break;
    }
    if (chosen) {
      p.texts.push_back(*chosen);
    } else {
      ++left_out;
    }
  }
  UseFont(cr, kFont);
}

constexpr double kBodyTop = kMargin + kHeadingHeight + 4 * kTitleRow + kGap + kHeaderHeight;

// The depth scale of a log and how it is divided into pages.
struct LogPlan {
  double depth_end = 1;  // metres down to which the log is drawn
  int scale = 100;
  double ppm = kMetreAt100;
  double per_page = 1;  // metres a page
  double pages = 1;     // as a real number, so that a depth far too deep cannot overflow it
  bool fits = true;     // within kMaxLogPages, or one page at the smallest scale
};

LogPlan PlanLog(const BoreholeLog& log, PageMode mode) {
  LogPlan plan;
  const double deepest = std::ceil(log.depth + 0.3);
  plan.depth_end = std::isfinite(deepest) ? std::max(deepest, 1.0) : deepest;
  plan.per_page = plan.depth_end;
  if (mode.paged) {
    const double room = PaperSize(mode.paper).height - kMargin - kBodyTop;
    plan.per_page = std::max(1.0, std::floor(room / plan.ppm));
    plan.pages = std::ceil(plan.depth_end / plan.per_page - 1e-9);
    plan.fits = plan.pages <= static_cast<double>(kMaxLogPages);
  } else {
    for (int s : kScales) {
      plan.scale = s;
      plan.ppm = kMetreAt100 * 100.0 / s;
      if (plan.depth_end * plan.ppm <= kMaxBody) break;
    }
    plan.fits = plan.depth_end * plan.ppm <= kMaxBody;
  }
  return plan;
}

std::string DepthText(double depth) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", depth);
  return text;
}

}  // namespace

double NAxisEnd(double largest_n) {
  return largest_n > 50 && largest_n < 60 ? 60.0 : 50.0;
}

Status CheckLogSize(const BoreholeLog& log, PageMode mode) {
  const LogPlan plan = PlanLog(log, mode);
  if (plan.fits) return Status::Ok();
  std::string text = Cp932Text(texts::kLogTooLong) + DepthText(log.depth);
  if (mode.paged) {
    text += Cp932Text(texts::kLogTooManyPages) + DepthText(plan.pages) +
            Cp932Text(texts::kLogPagesLimit) + std::to_string(kMaxLogPages) +
            Cp932Text(texts::kLogPagesLimitEnd);
  } else {
    text += Cp932Text(texts::kLogTooTall);
  }
  return Status::Fail(text + log.folder);
}

LogPicture LayOutBoreholeLog(std::shared_ptr<const BoreholeLog> log, PageMode mode) {
  const LogPlan plan = PlanLog(*log, mode);
  if (!plan.fits) return {};
  const double depth_end = plan.depth_end;

  double n_largest = 0;
  for (const LogNValue& v : log->n_values) n_largest = std::max(n_largest, v.n);
  const double n_max = NAxisEnd(n_largest);

  const double body_top = kBodyTop;
  const PageSize paper = PaperSize(mode.paper);
  const PageSize a4 = PaperSize(Paper::kA4);
  const double width = mode.paged ? paper.width : a4.width;

  const int scale = plan.scale;
  const double ppm = plan.ppm;
  const double per_page = plan.per_page;
  const auto page_count = static_cast<std::size_t>(plan.pages);

  // The column borders, the same on every page.
  double x[kColumns + 1];
  x[0] = kMargin;
  for (int c = 0; c < kColumns; ++c) x[c + 1] = x[c] + (width - 2 * kMargin) * kShares[c];
  x[kColumns] = width - kMargin;

  LogPicture out;
  Measure measure;
  const ByDepthRecords sorted{ByDepth(log->inclusions), ByDepth(log->n_values)};
  const auto hatches = std::make_shared<const HatchSources>(
      log->patterns, HatchPlacement{x[kSoil], body_top, kCellUnit});
  const auto repeated = std::make_shared<RepeatedParts>();
  auto all_items = std::make_shared<std::vector<std::shared_ptr<const PageItems>>>();
  all_items->reserve(page_count);
  for (std::size_t page = 0; page < page_count; ++page) {
    auto items = std::make_shared<PageItems>();
    all_items->push_back(items);
    PageItems& p = *items;
    p.page = page;
    p.page_count = page_count;
    std::copy(std::begin(x), std::end(x), std::begin(p.x));
    LogGeometry& g = p.g;
    g.scale = scale;
    g.points_per_metre = ppm;
    g.top_depth = page * per_page;
    g.bottom_depth = std::min(depth_end, (page + 1) * per_page);
    g.body_top = body_top;
    g.body_bottom = body_top + (g.bottom_depth - g.top_depth) * ppm;
    g.soil_left = p.x[kSoil];
    g.soil_right = p.x[kSoil + 1];
    g.n_left = p.x[kN] + 8;
    g.n_right = p.x[kN + 1] - 8;
    g.n_max = n_max;
    p.width = width;
    p.height = mode.paged ? paper.height : g.body_bottom + kMargin;
    LayOutBody(*log, sorted, measure, p, out.labels_left_out);
    out.pages.push_back(g);
    PicturePage picture_page;
    picture_page.size = PageSize{p.width, p.height};
    picture_page.draw = [log, items, hatches, repeated](cairo_t* cr) {
      DrawPage(cr, *log, *items, *hatches, *repeated);
    };
    out.picture.pages.push_back(std::move(picture_page));
  }
  out.labels = [all_items](std::size_t page) {
    std::vector<LogLabel> labels;
    if (page >= all_items->size()) return labels;
    Measure measure;
    for (const TextItem& t : (*all_items)[page]->texts) {
      UseFont(measure.cr(), t.size);
      const Rect box = BoxOfText(t.x, t.y, TextWidth(measure.cr(), t.utf8), t.align, t.size);
      labels.push_back(
          LogLabel{static_cast<LogColumn>(t.column), t.utf8, box.x0, box.y0, box.x1, box.y1});
    }
    return labels;
  };
  return out;
}

std::string LabelsLeftOutNote(const LogPicture& picture) {
  if (picture.labels_left_out == 0) return {};
  const bool small_scale = !picture.pages.empty() && picture.pages[0].scale > 100;
  return Cp932Text(texts::kLabelsLeftOut) + std::to_string(picture.labels_left_out) +
         (small_scale ? Cp932Text(texts::kLabelsSmallScale) : std::string());
}

}  // namespace ver4
