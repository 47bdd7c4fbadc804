// The picture commands of the ver4conv binary: the borehole log of the demo
// folder converted by the binary (its bands and N values read back from the
// SVG), the sheet of the demo's hatch patterns, the PNG and PDF outputs, what a
// folder that lacks files or holds a damaged pattern gives, and the refusals of
// the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/cli_runner.h"
#include "e2e/fixture_tree.h"
#include "platform/texts.h"
#include "render/borehole_log.h"
#include "render/hatch.h"
#include "support/release_fonts.h"
#include "support/svg_reader.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::CliResult;
using testing::FilesBelow;
using testing::ReadSvg;
using testing::RunCli;
using testing::SvgDocument;
using testing::SvgPath;
using testing::Workspace;

// Turns a message constant into a std::string, since a u8string_view can't be joined to or
// compared with the bytes a run writes.
std::string U(std::u8string_view text) {
  return Utf8Of(text);
}

// The demo workspace (system directory, pattern-data folders, data), its
// D:\data\B-1 converted by the binary into D:\converted\B-1.
class PicturesTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The demo is copied into a scratch workspace
  // because the conversion and the tests write into it.
  static void SetUpTestSuite() {
    demo_ = new Workspace;
    std::filesystem::copy(std::string(VER4_SOURCE_DIR) + "/demo", demo_->Root(),
                          std::filesystem::copy_options::recursive);
    demo_->MakeFolder("home");
    // The relative report name ends up in the home folder, where the test of the registered
    // patterns reads home/run.json. A change of that name must be made there too.
    const CliResult r = RunCli({"--system-dir", demo_->Path("system"), "convert", "--yes",
                                "--report", "run.json", "D:\\data\\B-1", "D:\\converted\\B-1"},
                               demo_->Path("home"));
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }

  // Puts the global option in front of the command. The arguments are taken by value, so the
  // caller's list keeps its contents and can be named in a failure message afterwards.
  static CliResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--system-dir", demo_->Path("system")});
    return RunCli(args, demo_->Path("home"));
  }
  static std::string Out(const std::string& name) { return demo_->Path("home/" + name); }

  // The lines of a converted file, split at commas (no field holds one).
  static std::vector<std::vector<std::string>> Records(const std::string& rel) {
    // An empty line gives no record, and the last line may lack its line end. For "a,b\r\n\r\nc"
    // (8 bytes) the lines end at 3, 5 and 8, the second is skipped, and at = 10 ends the loop with
    // the records {a, b} and {c}.
    std::vector<std::vector<std::string>> out;
    const std::string bytes = demo_->Get(rel);
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(at, end - at);
      at = end + 2;
      if (line.empty()) continue;
      std::vector<std::string> fields;
      std::size_t from = 0;
      // Each comma closes a field, and what follows the last comma is pushed after the loop. A
      // trailing comma therefore gives an empty last field: "1,2," becomes "1", "2" and "".
      for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos;) {
        fields.push_back(line.substr(from, comma - from));
        from = comma + 1;
      }
      fields.push_back(line.substr(from));
      out.push_back(fields);
    }
    return out;
  }

  // The drawn geometry of the demo log, by the library that drew it.
  static LogGeometry Geometry() {
    // Reads the folder the binary converted, but in this process and with the drive set by hand,
    // so that the tests get the positions to expect without measuring them in the picture they
    // check.
    FileServices files;
    files.Drives.Set('D', demo_->Root());
    auto log = std::make_shared<const BoreholeLog>(
        ReadBoreholeLog(files, "D:\\converted\\B-1", "D:\\pattern\\"));
    const LogPicture picture = LayOutBoreholeLog(log, PageMode{});
    // This check doesn't stop the function. With no page at all, at(0) throws and so ends the test
    // instead of reading outside the vector.
    EXPECT_EQ(picture.pages.size(), 1u);
    return picture.pages.at(0);
  }

  // One workspace serves the whole suite, so a file that one test leaves in the home folder is
  // still there for the next. The converted and pattern folders are read by several tests and have
  // to stay as the conversion left them.
  static Workspace* demo_;
};

Workspace* PicturesTest::demo_ = nullptr;

// Coordinates read back from a picture are compared within a hundredth of a unit, not for
// equality.
bool Near(double a, double b) {
  return std::fabs(a - b) < 0.01;
}

// The binary draws the log to SVG, and Geometry() lays out the same folder in this process. The
// shapes in the SVG are then compared with positions worked out from that layout and the depths
// and values in the converted files.
TEST_F(PicturesTest, TheDemoLogHasOneBandPerLayerAndOnePointPerNValue) {
  // Both folders are kept with their bytes before the run, to be compared again at the end of the
  // test.
  const auto before = FilesBelow(demo_->Root() + "/converted");
  const auto pattern_before = FilesBelow(demo_->Root() + "/pattern");
  const CliResult r = Cli({"log", "D:\\converted\\B-1", "--out", "log.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, U(texts::kWrotePicture) + "log.svg\n");
  const SvgDocument svg = ReadSvg(demo_->Get("home/log.svg"));
  const LogGeometry g = Geometry();
  EXPECT_EQ(g.scale, 100);
  // At 1:100 a metre of ground is 10 mm of paper, and a millimetre is 72 / 25.4 points, so a metre
  // comes to about 28.35 points.
  EXPECT_NEAR(g.points_per_metre, 72.0 / 25.4 * 10, 1e-9);
  EXPECT_EQ(g.top_depth, 0);

  // Bands: the filled rectangles that span the soil column; hatches: the black
  // lines inside it, one path for each band they hatch.
  std::vector<std::pair<double, double>> bands, hatches;
  // Shapes are told apart by paint and horizontal extent, since the paths are not matched by name:
  // a fill without a stroke from one edge of the soil column to the other is a band, and a black
  // stroke within the column is hatching. Only the top and bottom of each are kept.
  for (const SvgPath& p : svg.paths) {
    const auto box = p.Box();
    if (p.Filled() && !p.Stroked() && Near(box[0], g.soil_left) && Near(box[2], g.soil_right)) {
      ASSERT_EQ(p.subpaths.size(), 1u);
      EXPECT_EQ(p.subpaths[0].points.size(), 4u);
      bands.emplace_back(box[1], box[3]);
    } else if (p.Stroked() && p.stroke == "rgb(0%,0%,0%)" && box[0] > g.soil_left - 0.01 &&
               box[2] < g.soil_right + 0.01) {
      hatches.emplace_back(box[1], box[3]);
    }
  }
  const auto layers = Records("converted/B-1/X1.txt");
  ASSERT_EQ(layers.size(), 7u);
  ASSERT_EQ(bands.size(), layers.size());
  // Sorting by top edge puts the bands in the order of the layers, whatever order they were drawn
  // in.
  std::sort(bands.begin(), bands.end());
  // A line of X1.txt gives only the bottom of its layer. The top is the bottom of the layer
  // before, and the first layer starts at 0, which is the top depth checked above.
  double top = 0;
  std::size_t hatched = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const double bottom = std::stod(layers[i][1]);
    // Depths become page positions by one scale from the top of the body: a depth of 2.5 m lies
    // about 70.87 points below body_top.
    const double y0 = g.body_top + top * g.points_per_metre;
    const double y1 = g.body_top + bottom * g.points_per_metre;
    EXPECT_NEAR(bands[i].first, y0, 0.01) << i;
    EXPECT_NEAR(bands[i].second, y1, 0.01) << i;
    // Every layer of the demo has a pattern code, and is hatched within its
    // band.
    EXPECT_FALSE(layers[i][2].empty()) << i;
    std::size_t inside = 0;
    // A hatch counts for a band only when it lies wholly within it, with 0.01 to spare at both
    // ends. Exactly one must do so for each layer.
    for (const auto& [h0, h1] : hatches) inside += h0 > y0 - 0.01 && h1 < y1 + 0.01 ? 1 : 0;
    EXPECT_EQ(inside, 1u) << i;
    hatched += inside;
    top = bottom;
  }
  EXPECT_EQ(hatched, 7u);
  // A hatch that crossed the border of two bands would be counted in neither, so the two totals
  // would differ here.
  EXPECT_EQ(hatches.size(), hatched);

  // N values: the round marks of the plot, at the depth and value of each line.
  std::vector<std::pair<double, double>> points;
  for (const SvgPath& p : svg.paths) {
    // A mark is a single filled outline with curves. The straight-edged bands fail this test, and
    // the centre of the box stands for the value's position.
    if (!p.Filled() || p.subpaths.size() != 1 || !p.subpaths[0].curved) continue;
    const auto box = p.Box();
    const double x = (box[0] + box[2]) / 2, y = (box[1] + box[3]) / 2;
    // Curved shapes outside the plot are no N values. The 3 units of slack keep a mark whose
    // centre lies right at either edge.
    if (x < g.n_left - 3 || x > g.n_right + 3) continue;
    points.emplace_back(y, x);
  }
  const auto values = Records("converted/B-1/X5.txt");
  ASSERT_EQ(values.size(), 4u);
  ASSERT_EQ(points.size(), values.size());
  // The pairs hold y first, so sorting puts the marks in order of depth, the order in which the
  // lines of X5.txt are compared.
  std::sort(points.begin(), points.end());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double depth = std::stod(values[i][1]);
    const double n = std::stod(values[i][3]);
    EXPECT_NEAR(points[i].first, g.body_top + depth * g.points_per_metre, 0.01) << i;
    // The value is a share of the plot's width: with n_max 60, a value of 30 lies midway between
    // n_left and n_right.
    EXPECT_NEAR(points[i].second, g.n_left + n / g.n_max * (g.n_right - g.n_left), 0.01) << i;
  }
  EXPECT_EQ(g.n_max, 60);  // the largest N value is 53
  EXPECT_GT(svg.glyph_uses, 100u);

  // The demo lacks nothing the log draws: nothing is said.
  EXPECT_EQ(r.err, "");
  // Drawing changes nothing.
  EXPECT_EQ(FilesBelow(demo_->Root() + "/converted"), before);
  EXPECT_EQ(FilesBelow(demo_->Root() + "/pattern"), pattern_before);
}

// The demo shows what a log looks like: each soil of its layers has a symbol
// of its own, those the run composed (mixtures, alternations) as well as those
// the pattern-data folder held.
TEST_F(PicturesTest, EachSoilOfTheDemoLogHasAPatternOfItsOwn) {
  FileServices files;
  files.Drives.Set('D', demo_->Root());
  const BoreholeLog log = ReadBoreholeLog(files, "D:\\converted\\B-1", "D:\\pattern\\");
  EXPECT_TRUE(log.notes.empty());
  ASSERT_EQ(log.layers.size(), 7u);
  std::map<std::string, int> pattern_of_description;
  for (const LogLayer& layer : log.layers) {
    // The pattern is an index into log.patterns. It must be checked with ASSERT before the next
    // line, because a negative value cast to size_t would index far past the end.
    ASSERT_GE(layer.pattern, 0) << layer.bottom;
    EXPECT_FALSE(log.patterns[static_cast<std::size_t>(layer.pattern)].lines.empty())
        << layer.bottom;
    // emplace keeps the first entry of a repeated description. Two layers with the same
    // description would leave fewer than seven entries and fail the count below.
    pattern_of_description.emplace(layer.description, layer.pattern);
  }
  EXPECT_EQ(pattern_of_description.size(), 7u);  // seven soils
  // The lines are sorted so that two patterns holding the same lines in another order compare as
  // equal. Within a line the order of its two ends still counts.
  auto lines_of = [&log](int pattern) {
    std::vector<std::array<double, 4>> lines;
    for (const HatchLine& l : log.patterns[static_cast<std::size_t>(pattern)].lines) {
      lines.push_back({l.x1, l.y1, l.x2, l.y2});
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  // Starting b after a compares each pair once, 7 * 6 / 2 = 21 pairs for the seven soils, and
  // never a pattern with itself.
  for (auto a = pattern_of_description.begin(); a != pattern_of_description.end(); ++a) {
    for (auto b = std::next(a); b != pattern_of_description.end(); ++b) {
      EXPECT_NE(lines_of(a->second), lines_of(b->second))
          << "patterns " << log.patterns[static_cast<std::size_t>(a->second)].number << " and "
          << log.patterns[static_cast<std::size_t>(b->second)].number;
    }
  }
}

// The size of a PDF's pages and their count, by pdfinfo.
std::pair<int, std::string> PdfPages(const std::string& path) {
  // The unique_ptr closes the pipe on every way out. If popen fails it holds null, the loop reads
  // nothing, and the result is -1 pages with an empty size. The same comes back when pdfinfo
  // prints nothing.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdfinfo '" + path + "'").c_str(), "r"),
                                             pclose);
  std::string text;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) text += buffer;
  int pages = -1;
  std::string size;
  // "Pages:" is 6 characters long, and stoi skips the blanks that follow it.
  const std::size_t p = text.find("Pages:");
  if (p != std::string::npos) pages = std::stoi(text.substr(p + 6));
  // "Page size:" is 10 characters long, so the rest of its line is what lies between s + 10 and
  // the line end. The blanks pdfinfo pads with stay in front, which is why the caller searches the
  // size for a text and doesn't compare the whole.
  const std::size_t s = text.find("Page size:");
  if (s != std::string::npos) size = text.substr(s + 10, text.find('\n', s) - s - 10);
  return {pages, size};
}

TEST_F(PicturesTest, PngAndPdfOfTheLog) {
  CliResult r = Cli({"log", "D:\\converted\\B-1", "--out", "log.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = demo_->Get("home/log.png");
  // Must stop the test when it fails, since the bytes read below go up to offset 19.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Reads four bytes, highest first, as PNG stores its numbers. Without the casts to unsigned
  // char, a byte of 0x80 or more could be negative and spoil the bits above it.
  auto be32 = [&png](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // The width stands at offset 16, after the 8 bytes of the signature and the 4-byte length and
  // 4-byte type of the first chunk. 595.276 points times 2 is 1190.55, which becomes 1191 whole
  // pixels.
  EXPECT_EQ(be32(16), 1191u);  // A4 wide at two pixels a point

  struct Case {
    std::vector<std::string> paper;
    const char* size;
  };
  // Without a paper option the page is A4. Both cases write log.pdf, the second over the first, so
  // each file has to be measured before the next run.
  for (const Case& c : {Case{{}, "595.276 x 841.89 pts (A4)"},
                        Case{{"--paper", "a3"}, "841.89 x 1190.55 pts (A3)"}}) {
    std::vector<std::string> args = {"log", "D:\\converted\\B-1", "--out", "log.pdf"};
    args.insert(args.end(), c.paper.begin(), c.paper.end());
    r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto [pages, size] = PdfPages(Out("log.pdf"));
    EXPECT_EQ(pages, 1);
    EXPECT_NE(size.find(c.size), std::string::npos) << size;
  }
}

// The tiles of a sheet: the grey squares framing each 2 x 2 block, as their
// boxes (x0, y0, x1, y1) in document order.
std::vector<std::array<double, 4>> TileFrames(const SvgDocument& svg) {
  std::vector<std::array<double, 4>> frames;
  for (const SvgPath& p : svg.paths) {
    // Only a single closed outline can be a frame. An open stroke is passed over even if its box
    // happens to measure 96 by 96.
    if (!p.Stroked() || p.subpaths.size() != 1 || !p.subpaths[0].closed) continue;
    const auto box = p.Box();
    if (Near(box[2] - box[0], 96) && Near(box[3] - box[1], 96)) frames.push_back(box);
  }
  return frames;
}

std::size_t TilesOf(const SvgDocument& svg) {
  return TileFrames(svg).size();
}

TEST_F(PicturesTest, TheSheetOfTheDemoPatterns) {
  struct Case {
    std::vector<std::string> args;
    std::size_t tiles;
  };
  // A repeated --number adds a pattern to the sheet, in either spelling of the option. Naming the
  // old folder outright has to give the same 18 tiles as the plain --old.
  const Case cases[] = {
      {{}, 18},         // KSPAT.DAT 16, KOPAT.DAT 2
      {{"--old"}, 18},  // SIPAT.DAT 5, KSPAT.DAT 9, MAPAT.DAT 4
      {{"--number", "1001", "--number=4001"}, 2},
      {{"--folder", "D:\\oldpattern", "--old"}, 18},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"patterns", "--out", "sheet.svg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TilesOf(ReadSvg(demo_->Get("home/sheet.svg"))), c.tiles) << args.back();
  }
  // Paper pages for a PDF.
  const CliResult r = Cli({"patterns", "--out", "sheet.pdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PdfPages(Out("sheet.pdf")).first, 1);
}

// Status 64 stands for a command line that is wrong in itself, status 1 for one that was
// understood but whose folder can't be drawn. Only the start of standard error is compared, so a
// case with an empty err_start checks the status alone.
TEST_F(PicturesTest, TheCommandLineRefusesWhatItCannotDraw) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const std::string usage = "ver4conv: " + U(texts::kUsageError);
  const Case cases[] = {
      {{"log"}, 64, usage + U(texts::kLogArgs)},
      {{"log", "a", "b"}, 64, usage + U(texts::kUnexpectedArgument) + "b"},
      {{"log", "D:\\converted\\B-1", "--out", "log.gif"},
       64,
       usage + U(texts::kBadPictureFile) + "log.gif"},
      {{"patterns", "--paper", "b5"}, 64, usage + U(texts::kBadPaper) + "b5"},
      {{"patterns", "--number", "12x"}, 64, usage + U(texts::kBadPatternNumber) + "12x"},
      {{"log", "D:\\nowhere"}, 1, U(texts::kFolderMissing) + "D:\\nowhere"},
      {{"patterns", "--folder", "D:\\nowhere"}, 1, U(texts::kFolderMissing) + "D:\\nowhere"},
      // The source folder, never converted (its X1.txt is the empty one the
      // conversion left there): nothing to draw.
      {{"log", "D:\\data\\B-1"},
       1,
       U(texts::kLogNotConverted) + "D:\\data\\B-1" + U(texts::kLogNotConvertedEnd) + "\n"},
      // Blanks around the folder, as a conversion takes them.
      {{"log", "  D:\\converted\\B-1 ", "--out", "blanks.svg"}, 0, ""},
      {{"patterns", "--folder", " D:\\pattern ", "--out", "blanks-p.svg"}, 0, ""},
      // An argument's control characters are written out.
      {{"log", "a", "b\x1b[2J\n"}, 64, usage + U(texts::kUnexpectedArgument) + "b\\x1b[2J\\n\n"},
      {{"log", "D:\\no\x1bwhere"}, 1, U(texts::kFolderMissing) + "D:\\no\\x1bwhere\n"},
      // A layer a million kilometres deep: a picture of 43 million pages, or
      // one 28 million points tall, is not drawn.
      {{"log", "D:\\deep", "--out", "deep.png"},
       1,
       U(texts::kLogTooLong) + "1000000000" + U(texts::kLogTooTall) + "D:\\deep\n"},
      {{"log", "D:\\deep", "--out", "deep.pdf"},
       1,
       U(texts::kLogTooLong) + "1000000000" + U(texts::kLogTooManyPages) + "43478261"},
  };
  // Has to be in place before the loop, whose last two cases draw D:\deep. Its one layer ends at
  // 1,000,000,000 m, and the 43478261 pages expected for it are that depth at 23 m a page, rounded
  // up.
  demo_->Put("deep/X1.txt", "1,1000000000,1001,deep\r\n");
  for (const Case& c : cases) {
    const CliResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << r.err;
  }
  // The refusal must come without leaving a started picture file behind.
  EXPECT_FALSE(std::filesystem::exists(Out("deep.png")));
  EXPECT_FALSE(std::filesystem::exists(Out("deep.pdf")));
}

// The rows of a sheet of registered patterns: the tile frames of each row
// (same top), top to bottom, each row left to right.
std::vector<std::vector<std::array<double, 4>>> RowsOf(const SvgDocument& svg) {
  // The top edge is rounded to tenths to serve as the key, so that tiny differences don't split a
  // row: 39.998 and 40.001 both give 400. The map keeps its keys in order, which gives the rows
  // from top to bottom.
  std::map<long, std::vector<std::array<double, 4>>> by_top;
  for (const auto& frame : TileFrames(svg)) by_top[std::lround(frame[1] * 10)].push_back(frame);
  std::vector<std::vector<std::array<double, 4>>> rows;
  for (auto& [top, frames] : by_top) {
    // Arrays compare by their first element first, here the left edge, so this puts the tiles of a
    // row from left to right.
    std::sort(frames.begin(), frames.end());
    rows.push_back(frames);
  }
  return rows;
}

// Checks that the tile framed by frame draws every line record of pattern in
// its top left cell, exactly at the record's coordinates (the block is two
// cells of 64 units wide).
void ExpectLinesOf(const SvgDocument& svg, const std::array<double, 4>& frame,
                   const HatchPattern& pattern, const std::string& what) {
  // Filled by StrokedLinesIn and required to stay 0. Asking for black strokes only leaves the grey
  // frame of the tile out of the lines.
  std::size_t odd = 0;
  const std::vector<testing::SvgLine> drawn =
      testing::StrokedLinesIn(svg, frame, "rgb(0%,0%,0%)", odd);
  EXPECT_EQ(odd, 0u) << what << ": one element per line";
  // A frame 96 wide holds 128 pattern units, so a unit is 0.75: a record that starts at x1 = 32 is
  // expected 24 to the right of the frame's left edge.
  const double unit = (frame[2] - frame[0]) / 128;
  // An empty pattern would leave the loop below with nothing to check, and the tile would pass
  // unseen.
  ASSERT_FALSE(pattern.lines.empty()) << what;
  for (const HatchLine& line : pattern.lines) {
    const testing::SvgLine placed = {frame[0] + line.x1 * unit, frame[1] + line.y1 * unit,
                                     frame[0] + line.x2 * unit, frame[1] + line.y2 * unit};
    // Exactly one match is asked for, so a line that is missing fails and so does a line drawn
    // twice.
    std::size_t found = 0;
    for (const testing::SvgLine& d : drawn) found += testing::SameSvgLine(d, placed) ? 1 : 0;
    EXPECT_EQ(found, 1u) << what << ": " << line.x1 << "," << line.y1 << " " << line.x2 << ","
                         << line.y2;
  }
}

// Draws the report that the suite's conversion wrote, then reads the same report and both pattern
// folders in this process. Each tile is checked against the pattern the report names for it, line
// by line.
TEST_F(PicturesTest, TheRegisteredPatternsOfTheDemoRunBesideTheirOldPatterns) {
  const auto pattern_before = FilesBelow(demo_->Root() + "/pattern");
  const CliResult r = Cli({"patterns", "--registered", "run.json", "--out", "registered.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, U(texts::kWrotePicture) + "registered.svg\n");

  // What the run registered, by its report.
  const nlohmann::json report = nlohmann::json::parse(demo_->Get("home/run.json"));
  const nlohmann::json& soils = report["folders"][0]["soils_registered"];
  ASSERT_GE(soils.size(), 3u);

  FileServices files;
  files.Drives.Set('D', demo_->Root());
  std::vector<std::string> notes;
  const std::vector<HatchPattern> registered =
      ReadHatchPatternFiles(files, "D:\\pattern\\", "KSPCNTL.DAT", "KSPAT.DAT", false, notes);
  // Keyed by the part names the report uses, so that a part's old number is looked up in the file
  // of its own kind.
  std::map<std::string, std::vector<HatchPattern>> old;
  for (const auto& [part, file] : {std::pair<std::string, std::string>{"admixture", "MAPAT"},
                                   {"quality", "SIPAT"},
                                   {"base", "KSPAT"}}) {
    // The control file's name comes from the first two letters of the data file's: "MAPAT" gives
    // MAPCNTL.DAT beside MAPAT.DAT.
    old[part] = ReadHatchPatternFiles(files, "D:\\oldpattern\\", file.substr(0, 2) + "PCNTL.DAT",
                                      file + ".DAT", true, notes);
  }
  // A note would mean that some pattern was not read whole, and the comparisons below would then
  // rest on incomplete lines.
  ASSERT_EQ(notes, std::vector<std::string>{});

  const SvgDocument svg = ReadSvg(demo_->Get("home/registered.svg"));
  const auto rows = RowsOf(svg);
  // The rows follow the order of the registrations in the report, so row i is compared with
  // soils[i] from here on.
  ASSERT_EQ(rows.size(), soils.size());
  std::size_t composed = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const nlohmann::json& soil = soils[i];
    const std::string what = "row " + std::to_string(i);
    // The registered pattern comes first and is followed by one tile for each part, so a soil of
    // two parts has a row of three.
    ASSERT_EQ(rows[i].size(), 1 + soil["parts"].size()) << what;
    const HatchPattern* pattern = FindHatchPattern(registered, soil["pattern"].get<int>());
    ASSERT_NE(pattern, nullptr) << what;
    ExpectLinesOf(svg, rows[i][0], *pattern, what);
    for (std::size_t p = 0; p < soil["parts"].size(); ++p) {
      const nlohmann::json& part = soil["parts"][p];
      const HatchPattern* old_pattern =
          FindHatchPattern(old[part["part"].get<std::string>()], part["old_pattern"].get<int>());
      ASSERT_NE(old_pattern, nullptr) << what << " part " << p;
      ExpectLinesOf(svg, rows[i][1 + p], *old_pattern, what + " part " + std::to_string(p));
    }
    // Counts the soils whose pattern the run made itself, as against those it found already in the
    // folder.
    composed += soil["new_pattern"].get<bool>() ? 1 : 0;
  }
  EXPECT_GE(composed, 2u) << "the demo composes new patterns";
  EXPECT_GT(svg.glyph_uses, 100u);
  EXPECT_EQ(FilesBelow(demo_->Root() + "/pattern"), pattern_before);
}

// A run report of one converted folder with the registrations given (JSON).
std::string ReportWith(const std::string& soils) {
  // The text goes between the brackets as it stands, without any check: an empty one makes an
  // empty list, and a malformed one makes a malformed report, which some cases want.
  return R"({"report": "ver4conv run report", "format": 1, "folders": [
      {"status": "converted", "soils_registered": [)" +
         soils + "]}]}";
}

TEST_F(PicturesTest, ReportsThatCannotBeDrawnSaySoAndDrawWhatTheyCan) {
  // A registration in good order with two parts. Wherever it is drawn, its row has 1 + 2 = 3
  // tiles.
  const std::string good =
      R"({"code": "1001", "pattern": 1001, "new_pattern": true, "description": "礫混り砂",
          "alternation": false, "parts": [
          {"soil": 1, "part": "admixture", "code": 1, "name": "礫混り", "old_pattern": 21},
          {"soil": 1, "part": "base", "code": 3, "name": "砂", "old_pattern": 3}]})";
  struct Case {
    const char* name;
    std::string report;  // no file when empty
    int status;
    std::vector<std::string> err_lines;  // each found in standard error
    std::size_t rows;                    // of the picture written (status 0)
    std::vector<std::size_t> tiles;      // per row
  };
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // A run report whose format is nested 100,000 deep: the text of a format
  // other than 1 would be written out as deep as it is nested.
  const std::string deep_format =
      R"({"report": "ver4conv run report", "folders": [], "format": )" + deep + "}";
  // The position counts characters from 1 and names the first bracket beyond 64 levels. In the
  // bare nest that is the 65th. In the nested format, 59 characters stand before the nest and the
  // outer brace is already one level, so the nest's 64th bracket is the 65th level, at 59 + 64 =
  // 123.
  const auto too_deep = [](std::size_t at) {
    return U(texts::kReportTooDeep) + std::to_string(at) + U(texts::kReportTooDeepAt) + "64" +
           U(texts::kReportTooDeepEnd) + "bad.json";
  };
  // The cut-off report is 33 characters long, so its error is placed at 34, just past the end. The
  // places named for bad registrations are those in the report itself: the good one is number 1,
  // so the messages go from [0] to [2].
  const Case cases[] = {
      {"missing", "", 1, {U(texts::kReportUnreadable) + "bad.json"}, 0, {}},
      {"not JSON",
       "{\"report\": \"ver4conv run report\",",
       1,
       {U(texts::kReportNotJson) + "34" + U(texts::kReportNotJsonAt) + "bad.json"},
       0,
       {}},
      {"not UTF-8", ReportWith("{\"code\": \"\x82\xa0\"}"), 1, {U(texts::kReportNotJson)}, 0, {}},
      {"nested deeply", deep, 1, {too_deep(65)}, 0, {}},
      {"format nested deeply", deep_format, 1, {too_deep(59 + 64)}, 0, {}},
      // Brackets inside strings are text, not nesting.
      {"brackets in a string",
       R"({"report": "ver4conv run report", "format": 1, "folders": [], "x": ")" +
           std::string(1000, '[') + R"(\"]"})",
       0,
       {},
       0,
       {}},
      {"another document", R"({"folders": []})", 1, {U(texts::kReportNotRunReport)}, 0, {}},
      {"a newer format",
       R"({"report": "ver4conv run report", "format": 2, "folders": []})",
       1,
       {U(texts::kReportFormat) + "2" + U(texts::kReportFormatEnd) + "bad.json"},
       0,
       {}},
      {"no registrations", ReportWith(""), 0, {}, 0, {}},
      {"bad registrations left out",
       ReportWith(R"({"code": "1000", "pattern": "1000"}, )" + good +
                  R"(, {"code": "1005", "pattern": 1005, "new_pattern": true,
                  "description": "x", "alternation": false, "parts": [
                  {"soil": 2, "part": "base", "code": 3, "name": "砂", "old_pattern": 3}]},
                  {"code": "1006", "pattern": 70000, "new_pattern": true,
                  "description": "x", "alternation": false, "parts": []},
                  {"code": "1007", "pattern": 1007, "new_pattern": true,
                  "description": "x", "alternation": true, "parts": [
                  {"soil": 0, "part": "base", "code": 3, "name": "砂", "old_pattern": 3}]})"),
       0,
       {U(texts::kReportBadRegistration) + "folders[0].soils_registered[0]",
        U(texts::kReportBadRegistration) + "folders[0].soils_registered[2]",
        U(texts::kReportBadRegistration) + "folders[0].soils_registered[3]",
        U(texts::kReportBadRegistration) + "folders[0].soils_registered[4]"},
       1,
       {3}},
      {"folders of a batch, one without its registrations",
       R"({"report": "ver4conv run report", "format": 1, "folders": [
           {"status": "refused"}, {"soils_registered": [)" +
           good + "]}, " + R"({"soils_registered": [)" + good + "]}]}",
       0,
       {U(texts::kReportBadRegistration) + "folders[0]\n"},
       2,
       {3, 3}},
      {"patterns missing",
       ReportWith(R"({"code": "3999", "pattern": 3999, "new_pattern": true,
                  "description": "x", "alternation": true, "parts": [
                  {"soil": 1, "part": "quality", "code": 9, "name": "y", "old_pattern": 99},
                  {"soil": 2, "part": "base", "code": 3, "name": "z", "old_pattern": 0}]})"),
       0,
       {U(texts::kPatternNotFound) + "3999 (KSPAT.DAT)",
        U(texts::kPatternNotFound) + "99 (SIPAT.DAT)"},
       1,
       {3}},
  };
  for (const Case& c : cases) {
    // Each case has to start without the files of the one before. An old report would spoil the
    // case that needs none, and an old picture would look like one written by a refused run.
    std::filesystem::remove(Out("bad.json"));
    std::filesystem::remove(Out("bad.svg"));
    if (!c.report.empty()) demo_->Put("home/bad.json", c.report);
    const CliResult r = Cli({"patterns", "--registered", "bad.json", "--out", "bad.svg"});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    std::size_t lines = 0;
    // Every message is one line, so the count of line ends catches a message too many, which the
    // search for the expected texts alone would let pass.
    for (std::size_t at = 0; (at = r.err.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, c.err_lines.size()) << c.name << "\n" << r.err;
    for (const std::string& line : c.err_lines) {
      EXPECT_NE(r.err.find(line), std::string::npos) << c.name << ": " << line << "\n" << r.err;
    }
    // A refused report must leave no picture, and there are then no rows to read.
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(Out("bad.svg"))) << c.name;
      continue;
    }
    // With status 0 a picture is written even when no registration could be drawn. It then has no
    // rows.
    const auto rows = RowsOf(ReadSvg(demo_->Get("home/bad.svg")));
    ASSERT_EQ(rows.size(), c.rows) << c.name;
    // The ASSERT above makes the index valid, since c.tiles holds one number for each of the
    // c.rows rows.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), c.tiles[i]) << c.name;
  }
  std::filesystem::remove(Out("bad.json"));

  // The sheet of registrations is a sheet of its own.
  for (const char* other : {"--old", "--number=3"}) {
    const CliResult r = Cli({"patterns", "--registered", "run.json", other});
    EXPECT_EQ(r.status, 64) << other;
    const std::string said =
        "ver4conv: " + U(texts::kUsageError) + U(texts::kRegisteredWithOld) + "\n";
    EXPECT_EQ(r.err.substr(0, said.size()), said) << other;
  }
}

// Uses a workspace of its own with an empty system folder, because the demo has settings. The
// empty snapshot afterwards shows that the command didn't create any there either.
TEST(Pictures, WithoutSettingsNothingIsDrawnAndNothingIsLeftBehind) {
  Workspace ws;
  ws.MakeFolder("home");
  ws.MakeFolder("sys");
  const CliResult r =
      RunCli({"--system-dir", ws.Path("sys"), "patterns", "--out", "p.png"}, ws.Path("home"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, U(texts::kNoPatternFolderSet) + "\n");
  EXPECT_TRUE(ws.Snapshot("sys").empty());
  EXPECT_FALSE(ws.Exists("home/p.png"));
}

// Missing files and damaged patterns are told on standard error, one by one, but don't make the
// command fail: both the log and the sheet must end with status 0 and a picture.
TEST(Pictures, AFolderMissingFilesAndADamagedPatternAreDrawnAsFarAsTheyGo) {
  Workspace ws;
  ws.MakeFolder("home");
  // The drive's folder is given relative to sys, so D: is the workspace root, and D:\pat and
  // D:\B-1 are the folders filled below.
  ws.Put("sys/drives.ini", "D: = ..\n");
  ws.Put("sys/Dozozi32.ini", "[Dozozi32]\r\n\"D:\\pat\\\"\r\n");
  // Pattern 9 says it has two groups and stops inside the first; pattern 10
  // points past the end of KSPAT.DAT.
  auto le16 = [](int v) {
    // Writes the low byte first: le16(9) is the bytes 09 00. le32 puts the low half before the
    // high one in the same way, so le32(50) is 32 00 00 00.
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  };
  auto le32 = [&le16](int v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); };
  // A control record is 4 + 4 + 2 + 24 = 34 bytes: two numbers for the place in KSPAT.DAT, the
  // pattern's number, and a field left blank here.
  std::string control = le32(1) + le32(2) + le16(9) + std::string(24, ' ');
  control += le32(50) + le32(60) + le16(10) + std::string(24, ' ');
  const std::string data = le16(1) + le16(0) + le16(0) + le16(3) + le16(2) + le16(0) + le16(8) +
                           le16(64) + le16(8) + le16(0);
  ws.Put("pat/KSPCNTL.DAT", control);
  // The data is ten 2-byte numbers and 3 stray bytes, 23 bytes in all, so the 50 and 60 of pattern
  // 10 lie beyond its end.
  ws.Put("pat/KSPAT.DAT", data + "\x01\x02\x03");  // and a piece of a record
  ws.Put("pat/KISHITU.TXT", "9,A,,,0,9\r\n10,B,,,0,10\r\n");
  ws.Put("pat/XKISHITU.TXT", "");
  // The two layers use the codes 9 and 10, so drawing the log needs both damaged patterns.
  ws.Put("B-1/X1.txt", "  1,   1.00,9,A\r\n  2,   2.00,10,B\r\n");
  const auto pattern_before = ws.Snapshot("pat");

  CliResult r =
      RunCli({"--system-dir", ws.Path("sys"), "log", "D:\\B-1", "--out", "l.svg"}, ws.Path("home"));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* missing :
       {"titl01.txt", "titl02.txt", "titl03.txt", "X3.txt", "X4.txt", "X5.txt"}) {
    EXPECT_NE(r.err.find(U(texts::kNotDrawnMissing) + "D:\\B-1\\" + missing), std::string::npos)
        << missing;
  }
  EXPECT_NE(r.err.find(U(texts::kPatternAt) + "9 (KSPAT.DAT)" + U(texts::kHatchCut)),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(U(texts::kPatternAt) + "10 (KSPAT.DAT)" + U(texts::kHatchOutsideData)),
            std::string::npos)
      << r.err;
  const SvgDocument svg = ReadSvg(ws.Get("home/l.svg"));
  EXPECT_FALSE(svg.paths.empty());

  r = RunCli({"--system-dir", ws.Path("sys"), "patterns", "--out", "p.svg"}, ws.Path("home"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Both damaged patterns keep a tile on the sheet.
  EXPECT_EQ(TilesOf(ReadSvg(ws.Get("home/p.svg"))), 2u);
  EXPECT_NE(r.err.find(U(texts::kNotDrawnMissing) + "D:\\pat\\KOPCNTL.DAT"), std::string::npos);
  EXPECT_EQ(ws.Snapshot("pat"), pattern_before);
}

}  // namespace
}  // namespace ver4
