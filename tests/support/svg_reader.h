#pragma once
// Reads back what an SVG written by cairo draws: every <path> element outside
// the definitions (glyphs, clip paths, patterns), with its fill and stroke and
// its points in page coordinates (its transform and those of the groups around
// it applied). Enough XML for cairo's output: elements, attributes in double
// quotes, the XML declaration; no entities inside the attributes read here.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ver4::testing {

struct SvgPoint {
  double x = 0, y = 0;
};

// One subpath: "M" and the points after it; curved when a "C" stands in it.
struct SvgSubpath {
  std::vector<SvgPoint> points;
  bool curved = false;
  bool closed = false;
};

struct SvgPath {
  std::string fill;    // "none", or "rgb(r%,g%,b%)" as cairo writes it
  std::string stroke;  // "none" when the path is not stroked
  std::vector<SvgSubpath> subpaths;

  bool Filled() const { return fill != "none" && !fill.empty(); }
  bool Stroked() const { return stroke != "none" && !stroke.empty(); }
  // The bounding box of every point.
  std::array<double, 4> Box() const {  // x0, y0, x1, y1
    std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
    for (const SvgSubpath& s : subpaths) {
      for (const SvgPoint& p : s.points) {
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
      }
    }
    return box;
  }
};

struct SvgDocument {
  double width = 0, height = 0;  // of the viewBox
  std::vector<SvgPath> paths;    // in document order
  std::size_t glyph_uses = 0;    // <use> elements outside the definitions
};

namespace svg_detail {

// a b c d e f: x' = a x + c y + e, y' = b x + d y + f.
using Matrix = std::array<double, 6>;
inline constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

inline Matrix Multiply(const Matrix& m, const Matrix& n) {  // m applied after n
  return {m[0] * n[0] + m[2] * n[1],        m[1] * n[0] + m[3] * n[1],
          m[0] * n[2] + m[2] * n[3],        m[1] * n[2] + m[3] * n[3],
          m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
}

inline std::vector<double> Numbers(std::string_view s) {
  std::vector<double> out;
  std::string text(s);
  const char* p = text.c_str();
  while (*p != '\0') {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    out.push_back(v);
    p = end;
  }
  return out;
}

// "matrix(a,b,c,d,e,f)", "translate(x,y)" or "scale(s)"; identity otherwise.
inline Matrix Transform(std::string_view t) {
  const std::vector<double> v =
      Numbers(t.substr(t.find('(') == std::string_view::npos ? t.size() : t.find('(')));
  if (t.starts_with("matrix") && v.size() == 6) return {v[0], v[1], v[2], v[3], v[4], v[5]};
  if (t.starts_with("translate") && !v.empty()) return {1, 0, 0, 1, v[0], v.size() > 1 ? v[1] : 0};
  if (t.starts_with("scale") && !v.empty()) return {v[0], 0, 0, v.size() > 1 ? v[1] : v[0], 0, 0};
  return kIdentity;
}

inline std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  std::size_t at = 0;
  const std::string key = " " + std::string(name) + "=\"";
  while ((at = tag.find(key, at)) != std::string_view::npos) {
    const std::size_t start = at + key.size();
    const std::size_t end = tag.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(tag.substr(start, end - start));
  }
  return std::nullopt;
}

inline std::string StyleValue(const std::string& style, std::string_view name) {
  const std::string key = std::string(name) + ":";
  std::size_t at = 0;
  while ((at = style.find(key, at)) != std::string::npos) {
    if (at == 0 || style[at - 1] == ';' || style[at - 1] == ' ') {
      const std::size_t end = style.find(';', at);
      return style.substr(at + key.size(),
                          end == std::string::npos ? std::string::npos : end - at - key.size());
    }
    at += key.size();
  }
  return "";
}

inline std::vector<SvgSubpath> PathData(const std::string& d, const Matrix& m) {
  std::vector<SvgSubpath> out;
  std::size_t i = 0;
  char command = 0;
  std::vector<double> numbers;
  auto flush = [&]() {
    if (command == 0) return;
    auto add = [&](double x, double y) {
      out.back().points.push_back(SvgPoint{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]});
    };
    if (command == 'M') {
      out.emplace_back();
      for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) add(numbers[k], numbers[k + 1]);
    } else if (command == 'L' && !out.empty()) {
      for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) add(numbers[k], numbers[k + 1]);
    } else if (command == 'C' && !out.empty()) {
      out.back().curved = true;
      for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) add(numbers[k], numbers[k + 1]);
    } else if (command == 'Z' && !out.empty()) {
      out.back().closed = true;
    }
    numbers.clear();
  };
  while (i < d.size()) {
    const char c = d[i];
    if (c == 'M' || c == 'L' || c == 'C' || c == 'Z') {
      flush();
      command = c;
      ++i;
      continue;
    }
    if (c == ' ' || c == ',') {
      ++i;
      continue;
    }
    char* end = nullptr;
    const double v = std::strtod(d.c_str() + i, &end);
    if (end == d.c_str() + i) {
      ++i;
      continue;
    }
    numbers.push_back(v);
    i = static_cast<std::size_t>(end - d.c_str());
  }
  flush();
  // cairo ends a closed subpath with a move to its start: an empty subpath.
  std::vector<SvgSubpath> kept;
  for (SvgSubpath& s : out) {
    if (s.points.size() > 1 || s.closed) kept.push_back(std::move(s));
  }
  return kept;
}

}  // namespace svg_detail

// Reads svg; an element that is not closed ends the reading.
inline SvgDocument ReadSvg(std::string_view svg) {
  using namespace svg_detail;
  SvgDocument doc;
  struct Open {
    std::string name;
    Matrix matrix;
    bool hidden;  // inside a definition
  };
  std::vector<Open> stack;
  std::size_t at = 0;
  while ((at = svg.find('<', at)) != std::string_view::npos) {
    const std::size_t end = svg.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = svg.substr(at, end - at + 1);
    at = end + 1;
    if (tag.starts_with("<?") || tag.starts_with("<!")) continue;
    if (tag.starts_with("</")) {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    const bool self_closing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    std::size_t name_end = 1;
    while (name_end < tag.size() && tag[name_end] != ' ' && tag[name_end] != '>' &&
           tag[name_end] != '/') {
      ++name_end;
    }
    const std::string name(tag.substr(1, name_end - 1));
    const Matrix parent = stack.empty() ? kIdentity : stack.back().matrix;
    const bool parent_hidden = !stack.empty() && stack.back().hidden;
    Matrix matrix = parent;
    if (auto t = Attribute(tag, "transform")) matrix = Multiply(parent, Transform(*t));
    const bool hidden = parent_hidden || name == "defs" || name == "clipPath" || name == "symbol" ||
                        name == "pattern" || name == "mask";
    if (name == "svg") {
      if (auto box = Attribute(tag, "viewBox")) {
        const std::vector<double> v = Numbers(*box);
        if (v.size() == 4) {
          doc.width = v[2];
          doc.height = v[3];
        }
      }
    } else if (name == "path" && !hidden) {
      SvgPath path;
      const std::string style = Attribute(tag, "style").value_or("");
      path.fill = StyleValue(style, "fill");
      path.stroke = StyleValue(style, "stroke");
      if (path.stroke.empty()) path.stroke = "none";
      if (path.fill.empty()) path.fill = "rgb(0%,0%,0%)";  // SVG fills by default
      path.subpaths = PathData(Attribute(tag, "d").value_or(""), matrix);
      doc.paths.push_back(std::move(path));
    } else if (name == "use" && !hidden) {
      ++doc.glyph_uses;
    }
    if (!self_closing) stack.push_back(Open{name, matrix, hidden});
  }
  return doc;
}

// A line drawn: x1, y1, x2, y2.
using SvgLine = std::array<double, 4>;

// The paths stroked in stroke whose points all lie within box (x0, y0, x1, y1,
// borders included), each as its subpaths of two points; a subpath of another
// size is counted in odd.
inline std::vector<SvgLine> StrokedLinesIn(const SvgDocument& svg, const std::array<double, 4>& box,
                                           std::string_view stroke, std::size_t& odd) {
  std::vector<SvgLine> out;
  odd = 0;
  for (const SvgPath& path : svg.paths) {
    if (!path.Stroked() || path.stroke != stroke) continue;
    const auto b = path.Box();
    if (b[0] < box[0] - 0.01 || b[2] > box[2] + 0.01 || b[1] < box[1] - 0.01 ||
        b[3] > box[3] + 0.01) {
      continue;
    }
    if (path.subpaths.size() != 1) ++odd;
    for (const SvgSubpath& s : path.subpaths) {
      if (s.points.size() != 2) {
        ++odd;
        continue;
      }
      out.push_back({s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y});
    }
  }
  return out;
}

// The same line within 0.01 at both ends, drawn either way.
inline bool SameSvgLine(const SvgLine& a, const SvgLine& b) {
  auto near = [](double u, double v) { return std::fabs(u - v) < 0.01; };
  return (near(a[0], b[0]) && near(a[1], b[1]) && near(a[2], b[2]) && near(a[3], b[3])) ||
         (near(a[0], b[2]) && near(a[1], b[3]) && near(a[2], b[0]) && near(a[3], b[1]));
}

}  // namespace ver4::testing
