// The borehole log read from a converted folder: its title files, X1.txt to
// X5.txt, and the patterns its layers use; and the colours of colour names.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>

#include "platform/bounded_read.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "render/borehole_log.h"

namespace ver4 {
namespace {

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
    log.title.borehole = line(2);
    for (int i = 0; i < 3; ++i) {
      log.title.start[i] = line(4 + i);
      log.title.end[i] = line(7 + i);
    }
    log.title.site = line(10);
    log.title.company = line(21);
  }
  if (ReadLines(files, folder + "\\titl02.txt", lines, log.notes)) {
    log.title.elevation = line(28);
    double ground = 0;
    if (ReadNumberField(log.title.elevation, ground)) {
      log.ground_elevation = ground;
    } else {
      log.notes.push_back(Cp932Text(texts::kLogElevationUnread) + folder + "\\titl02.txt (28)");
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

}  // namespace ver4
