#include "render/borehole_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/bounded_read.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "render/hatch_fill.h"

namespace ver4 {
namespace {

// ---------------------------------------------------------------- reading

// The lines of a text file of the folder, without line ends, each with its
// number in the file for the notes; false (and a note) when the file is
// missing or cannot be read. A last end-of-file byte is no line.
struct TextLine {
  std::size_t number = 0;
  std::string text;
};

bool ReadLines(FileServices& files, const std::string& path, std::vector<TextLine>& lines,
               std::vector<std::string>& notes) {
  lines.clear();
  if (!FileExists(files, path)) {
    notes.push_back(Cp932Text(texts::kNotDrawnMissing) + path);
    return false;
  }
  // A sparse file is no log's: its holes would be read as text.
  constexpr ReadBounds kBounds{std::numeric_limits<int64_t>::max(), true};
  std::string bytes;
  Status read = ReadWholeFileWithin(files, path, kBounds, bytes);
  if (!read) {
    notes.push_back(read.text);
    return false;
  }
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  std::size_t number = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    ++number;
    lines.push_back(TextLine{number, bytes.substr(at, end - at)});
    at = end;
    if (at < bytes.size() && bytes[at] == '\r') ++at;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return true;
}

// The first count - 1 comma-separated fields of line and, as the last, the rest
// of it (descriptions and names are written without quotes, and may hold a
// comma). Missing fields are empty.
std::vector<std::string> SplitFields(std::string_view line, std::size_t count) {
  std::vector<std::string> fields;
  fields.reserve(count);
  while (fields.size() + 1 < count) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) break;
    fields.emplace_back(line.substr(0, comma));
    line.remove_prefix(comma + 1);
  }
  fields.emplace_back(line);
  fields.resize(count);
  return fields;
}

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// A line left out: what is wrong with it, the file and the line's number.
std::string LineNote(std::u8string_view why, const std::string& path, std::size_t number) {
  return Cp932Text(why) + path + " (" + std::to_string(number) + ")";
}

// Pattern code -> pattern number, through KISHITU.TXT, then XKISHITU.TXT.
class CodeTables {
 public:
  CodeTables(FileServices& files, const std::string& pattern_folder,
             std::vector<std::string>& notes) {
    if (pattern_folder.empty()) return;
    for (const PatternName& name :
         ReadPatternNames(files, pattern_folder, {"KISHITU.TXT", "XKISHITU.TXT"}, notes, any_)) {
      double code = 0;
      if (ReadNumberField(name.code, code)) numbers_.emplace(code, name.pattern);
    }
  }
  bool Any() const { return any_; }
  // The pattern number of code; false when no table names it.
  bool PatternOf(const std::string& code, int& number) const {
    double value = 0;
    if (!ReadNumberField(code, value)) return false;
    auto found = numbers_.find(value);
    if (found == numbers_.end()) return false;
    number = found->second;
    return true;
  }

 private:
  bool any_ = false;
  std::map<double, int> numbers_;  // the first record of each code
};

void ReadTitle(FileServices& files, const std::string& folder, BoreholeLog& log) {
  std::vector<TextLine> lines;
  auto line = [&lines](std::size_t n) {
    for (const TextLine& l : lines) {
      if (l.number == n) return Trim(l.text);
    }
    return std::string();
  };
  if (ReadLines(files, folder + "\\titl01.txt", lines, log.notes)) {
    log.title.survey = line(1);
    log.title.site = line(2);
    log.title.borehole = line(3);
    for (int i = 0; i < 3; ++i) {
      log.title.start[i] = line(4 + i);
      log.title.end[i] = line(7 + i);
    }
    log.title.company = line(10);
  }
  if (ReadLines(files, folder + "\\titl02.txt", lines, log.notes)) {
    log.title.elevation = line(1);
    double ground = 0;
    if (ReadNumberField(log.title.elevation, ground)) {
      log.ground_elevation = ground;
    } else {
      log.notes.push_back(Cp932Text(texts::kLogElevationUnread) + folder + "\\titl02.txt (1)");
    }
  }
  if (ReadLines(files, folder + "\\titl03.txt", lines, log.notes)) {
    // Who compiled and who checked the log: each a title and a name.
    log.title.people[0] = line(27);
    log.title.people[1] = line(21);
    log.title.people[2] = line(22);
    log.title.people[3] = line(25);
  }
}

// Calls take(fields) for each line of file (count fields) of folder that is
// not blank; a line that take refuses (it returns what is wrong with the line,
// empty when it takes it) is noted as not drawn, with that. False when the
// file is missing (noted).
template <typename Take>
bool ForEachLine(FileServices& files, const std::string& folder, std::string_view file,
                 std::size_t count, std::vector<std::string>& notes, Take take) {
  std::vector<TextLine> lines;
  const std::string path = folder + "\\" + std::string(file);
  if (!ReadLines(files, path, lines, notes)) return false;
  for (const TextLine& line : lines) {
    if (IsBlank(line.text)) continue;
    const std::u8string_view why = take(SplitFields(line.text, count));
    if (!why.empty()) notes.push_back(LineNote(why, path, line.number));
  }
  return true;
}

void ReadLayers(FileServices& files, const std::string& folder, const std::string& pattern_folder,
                BoreholeLog& log) {
  std::unique_ptr<CodeTables> tables;
  std::vector<HatchPattern> ks;
  std::map<int, int> used;  // pattern number -> index into log.patterns
  double top = 0;
  ForEachLine(files, folder, "X1.txt", 4, log.notes, [&](const std::vector<std::string>& f) {
    if (!tables) {
      // The tables are read once the layers are known to be there.
      tables = std::make_unique<CodeTables>(files, pattern_folder, log.notes);
      if (tables->Any()) {
        ks = ReadHatchPatternFiles(files, pattern_folder, "KSPCNTL.DAT", "KSPAT.DAT", false,
                                   log.notes);
      }
    }
    LogLayer layer;
    if (!ReadNumberField(f[1], layer.bottom)) return texts::kLineDepthUnreadable;
    if (layer.bottom <= top) return texts::kLineNotDeeper;
    layer.top = top;
    top = layer.bottom;
    layer.code = Trim(f[2]);
    layer.description = Trim(f[3]);
    const std::string at = Cp932Text(texts::kLayerAt) + Trim(f[1]) + " m";
    int number = 0;
    if (layer.code.empty()) {
      log.notes.push_back(at + Cp932Text(texts::kLayerNoCode));
    } else if (!tables->Any()) {
      // The missing tables are noted once, not for every layer.
    } else if (!tables->PatternOf(layer.code, number)) {
      log.notes.push_back(at + Cp932Text(texts::kLayerUnknownCode) + layer.code);
    } else if (auto known = used.find(number); known != used.end()) {
      layer.pattern = known->second;
    } else if (const HatchPattern* pattern = FindHatchPattern(ks, number)) {
      layer.pattern = static_cast<int>(log.patterns.size());
      used.emplace(number, layer.pattern);
      log.patterns.push_back(*pattern);
      for (const std::string& fault : pattern->faults) log.notes.push_back(fault);
    } else if (!ks.empty()) {
      log.notes.push_back(at + Cp932Text(texts::kLayerNoPattern) + std::to_string(number));
    }
    log.layers.push_back(std::move(layer));
    return std::u8string_view();
  });
}

void ReadColours(FileServices& files, const std::string& folder, BoreholeLog& log) {
  double top = 0;
  ForEachLine(files, folder, "X3.txt", 7, log.notes, [&](const std::vector<std::string>& f) {
    LogColour colour;
    if (!ReadNumberField(f[1], colour.bottom)) return texts::kLineDepthUnreadable;
    if (colour.bottom <= top) return texts::kLineNotDeeper;
    colour.top = top;
    top = colour.bottom;
    colour.names[0] = Trim(f[3]);
    colour.names[1] = Trim(f[5]);
    colour.remark = Trim(f[6]);
    log.colours.push_back(std::move(colour));
    return std::u8string_view();
  });
}

void ReadInclusions(FileServices& files, const std::string& folder, BoreholeLog& log) {
  ForEachLine(files, folder, "X4.txt", 5, log.notes, [&](const std::vector<std::string>& f) {
    LogInclusion inclusion;
    if (!ReadNumberField(f[1], inclusion.depth)) return texts::kLineDepthUnreadable;
    if (inclusion.depth < 0) return texts::kLineDepthNegative;
    inclusion.code = Trim(f[3]);
    inclusion.name = Trim(f[4]);
    log.inclusions.push_back(std::move(inclusion));
    return std::u8string_view();
  });
}

void ReadNValues(FileServices& files, const std::string& folder, BoreholeLog& log) {
  ForEachLine(files, folder, "X5.txt", 5, log.notes, [&](const std::vector<std::string>& f) {
    LogNValue value;
    if (!ReadNumberField(f[1], value.depth)) return texts::kLineDepthUnreadable;
    if (value.depth < 0) return texts::kLineDepthNegative;
    if (!ReadNumberField(f[3], value.n)) return texts::kLineNUnreadable;
    log.n_values.push_back(value);
    return std::u8string_view();
  });
}

}  // namespace

BoreholeLog ReadBoreholeLog(FileServices& files, const std::string& folder,
                            const std::string& pattern_folder) {
  BoreholeLog log;
  log.folder = folder;
  ReadTitle(files, folder, log);
  ReadLayers(files, folder, pattern_folder, log);
  ReadColours(files, folder, log);
  ReadInclusions(files, folder, log);
  ReadNValues(files, folder, log);
  for (const LogLayer& l : log.layers) log.depth = std::max(log.depth, l.bottom);
  for (const LogColour& c : log.colours) log.depth = std::max(log.depth, c.bottom);
  for (const LogInclusion& i : log.inclusions) log.depth = std::max(log.depth, i.depth);
  for (const LogNValue& v : log.n_values) log.depth = std::max(log.depth, v.depth);
  return log;
}

// ---------------------------------------------------------------- colours

bool ColourOfName(const std::string& cp932_name, Rgb& colour) {
  struct Word {
    std::string text;  // code page 932, as the names are
    Rgb rgb;
  };
  static const Word kHues[] = {
      {Cp932Text(texts::kHueBlack), {0.10, 0.10, 0.10}},
      {Cp932Text(texts::kHueWhite), {0.96, 0.96, 0.94}},
      {Cp932Text(texts::kHueGrey), {0.55, 0.56, 0.56}},
      {Cp932Text(texts::kHueBrown), {0.55, 0.38, 0.22}},
      {Cp932Text(texts::kHueTea), {0.50, 0.33, 0.18}},
      {Cp932Text(texts::kHueYellow), {0.90, 0.80, 0.30}},
      {Cp932Text(texts::kHueBlue), {0.30, 0.45, 0.70}},
      {Cp932Text(texts::kHueGreen), {0.35, 0.55, 0.35}},
      {Cp932Text(texts::kHueRed), {0.75, 0.25, 0.20}},
      {Cp932Text(texts::kHuePurple), {0.50, 0.35, 0.60}},
      {Cp932Text(texts::kHueOrange), {0.90, 0.55, 0.20}},
      {Cp932Text(texts::kHueNavy), {0.15, 0.20, 0.40}},
  };
  static const std::string kDark = Cp932Text(texts::kShadeDark);
  static const std::string kDeep = Cp932Text(texts::kShadeDeep);
  static const std::string kLight = Cp932Text(texts::kShadeLight);
  static const std::string kPale = Cp932Text(texts::kShadePale);
  double r = 0, g = 0, b = 0, weight = 0;
  bool dark = false, deep = false, light = false, pale = false;
  // Walks the name character by character: a hue that comes later weighs more
  // (黄褐色 is a brown with some yellow in it).
  for (std::size_t at = 0; at < cp932_name.size();) {
    const std::size_t n = std::max<std::size_t>(1, CharBytes(cp932_name, at));
    const std::string_view ch(cp932_name.data() + at, n);
    at += n;
    for (const Word& hue : kHues) {
      if (ch != hue.text) continue;
      const double w = weight + 1;  // 1, 2, 3 ...
      r += w * hue.rgb.r;
      g += w * hue.rgb.g;
      b += w * hue.rgb.b;
      weight += w;
    }
    dark = dark || ch == kDark;
    deep = deep || ch == kDeep;
    light = light || ch == kLight;
    pale = pale || ch == kPale;
  }
  if (weight == 0) {
    if (!dark && !deep) return false;
    r = g = b = 0.5;  // "暗" alone: a dark grey
    weight = 1;
  }
  Rgb c{r / weight, g / weight, b / weight};
  auto scale = [&c](double f) { c = Rgb{c.r * f, c.g * f, c.b * f}; };
  auto whiten = [&c](double f) {
    c = Rgb{c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f};
  };
  if (dark) scale(0.6);
  if (deep) scale(0.8);
  if (light) whiten(0.35);
  if (pale) whiten(0.55);
  colour = c;
  return true;
}

// ---------------------------------------------------------------- layout

namespace {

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

std::string Utf8(std::string_view cp932) {
  return Cp932ToUtf8Lossy(cp932);
}

struct TextItem {
  double x = 0, y = 0;  // the baseline
  std::string utf8;
  Align align = Align::kLeft;
  double size = kFont;
  Column column = kScale;
};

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

std::string DateText(const std::string (&ymd)[3]) {
  if (IsBlank(ymd[0]) && IsBlank(ymd[1]) && IsBlank(ymd[2])) return {};
  return Utf8(Trim(ymd[0])) + Utf8Of(texts::kLogYear) + Utf8(Trim(ymd[1])) +
         Utf8Of(texts::kLogMonth) + Utf8(Trim(ymd[2])) + Utf8Of(texts::kLogDay);
}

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

// The head and the frames of the pages of a paged PDF, which every page
// repeats but for the length of its body: recorded once for each length and
// painted on each page, so that the PDF holds them once. Kept as long as the
// picture, as the hatch sources are.
class RepeatedParts {
 public:
  RepeatedParts() = default;
  ~RepeatedParts() {
    for (auto& [bottom, parts] : parts_) {
      cairo_surface_destroy(parts.head);
      cairo_surface_destroy(parts.frames);
    }
  }
  RepeatedParts(const RepeatedParts&) = delete;
  RepeatedParts& operator=(const RepeatedParts&) = delete;

  // True when the pages that cr draws share the parts: those of a PDF of more
  // than one page.
  static bool For(cairo_t* cr, const PageItems& p) {
    return p.page_count > 1 &&
           cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF;
  }
  void PaintHead(cairo_t* cr, const BoreholeLog& log, const PageItems& p) {
    Paint(cr, Of(cr, log, p).head);
  }
  void PaintFrames(cairo_t* cr, const BoreholeLog& log, const PageItems& p) {
    Paint(cr, Of(cr, log, p).frames);
  }

 private:
  struct Parts {
    cairo_surface_t* head = nullptr;
    cairo_surface_t* frames = nullptr;
  };
  // Records what draw draws on a page of p's size, with the font options of
  // the target of page (so that labels are set as the page itself sets them).
  template <typename Draw>
  static cairo_surface_t* Record(cairo_t* page, const PageItems& p, Draw draw) {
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
  const Parts& Of(cairo_t* page, const BoreholeLog& log, const PageItems& p) {
    auto found = parts_.find(p.g.body_bottom);
    if (found != parts_.end()) return found->second;
    Parts parts;
    parts.head = Record(page, p, [&](cairo_t* cr) { DrawPageHead(cr, log, p); });
    parts.frames = Record(page, p, [&](cairo_t* cr) { DrawFrames(cr, p); });
    return parts_.emplace(p.g.body_bottom, parts).first->second;
  }
  static void Paint(cairo_t* cr, cairo_surface_t* part) {
    cairo_save(cr);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  std::map<double, Parts> parts_;
};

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
