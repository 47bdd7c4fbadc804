// The borehole log: what is read from a converted folder and the pattern-data
// folder, what a folder that lacks files or holds damaged lines gives, the
// colours of colour names, and the depth scale of the layout.

#include "render/borehole_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/svg_reader.h"
#include "support/test_text.h"
#include "support/workspace.h"
#include "tables/pattern_bytes.h"

namespace ver4 {
namespace {

// A titl02.txt whose line 28 holds elevation (the ground elevation at the
// borehole), its first line the client's name as the sheets hold it.
std::string Titl02WithElevation(const std::string& elevation) {
  std::string sheet = "client\r\n";
  for (int line = 2; line < 28; ++line) sheet += "\r\n";
  return sheet + elevation + "\r\n";
}

using testing::D;
using testing::Sj;

// Log strings and notes are compared as code page 932 bytes, so UTF-8 constants are converted here
// before they are used as expected values.
std::string T(std::u8string_view text) {
  return Cp932Text(text);
}

class BoreholeLogTest : public ::testing::Test {
 protected:
  BoreholeLogTest() {
    dir.MakeFolder("B-1");
    dir.MakeFolder("PAT");
    files.Drives.Set('C', dir.Root());
  }

  // One folder is passed without a closing backslash and the other with one. The notes expected
  // below have a single separator in both cases.
  BoreholeLog Read() { return ReadBoreholeLog(files, "C:\\B-1", "C:\\PAT\\"); }

  // Patterns 9 and 1000 of one line each; KISHITU.TXT names code 9,
  // XKISHITU.TXT code 1000 (and code 9 again, with another pattern).
  void WritePatternFolder() {
    // The last number of an entry is the pattern number; the first two pick its data records.
    // Pattern 9 takes records 1 and 2, pattern 1000 takes records 3 and 4.
    dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes({{1, 2, 9}, {3, 4, 1000}}));
    // The first record of each pair is a header whose fourth number is the count of lines that
    // follow. The damaged-pattern test raises it to 2 without adding a line.
    dir.Put("PAT/KSPAT.DAT", EncodeDataRecords({D(1, 0, 0, 1, 1), D(0, 8, 64, 8, 0),
                                                D(1, 0, 0, 1, 1), D(8, 0, 8, 64, 0)}));
    // The first column is the code that a layer carries, the last the number of the pattern to
    // draw.
    dir.Put("PAT/KISHITU.TXT", Sj(u8"0009,盛土,    ,    ,0,0009\r\n"));
    dir.Put("PAT/XKISHITU.TXT", Sj(u8"1000,砂質シルト,    ,    ,    ,1000\r\n"
                                   u8"0009,盛土,    ,    ,    ,1000\r\n"));
  }

  static std::vector<std::string> NotesWith(const BoreholeLog& log, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& n : log.notes) {
      if (n.find(part) != std::string::npos) out.push_back(n);
    }
    return out;
  }

  testing::Workspace dir;
  FileServices files;
};

TEST_F(BoreholeLogTest, EveryFileGivesItsPart) {
  WritePatternFolder();
  dir.Put("B-1/X1.txt", Sj(u8"  1,   1.20,0009,盛土\r\n"
                           u8"  2,   3.50,1000,砂質シルト\r\n"
                           u8"  3,   5.00,0077,礫\r\n"
                           u8"  4,   6.00,,\r\n"));
  dir.Put("B-1/X3.txt", Sj(u8"  1,   1.20,0308  ,褐色,0208  ,灰色,所々に礫を混入\r\n"
                           u8"  2,   3.50,0208  ,灰色,      ,,\r\n"));
  dir.Put("B-1/X4.txt", Sj(u8"  1,   2.30,       ,0001,木片\r\n"));
  dir.Put("B-1/X5.txt",
          "  1,   1.15,  5,  5, 30,  2,  1,  2,  0,  0,  0\r\n"
          "  2,   3.15, 50, 53, 28, 15, 20, 15,  0,  0,  0\r\n");
  std::string titl01;
  for (int i = 1; i <= 23; ++i) titl01 += "line" + std::to_string(i) + "\r\n";
  dir.Put("B-1/titl01.txt", titl01);
  dir.Put("B-1/titl02.txt", Titl02WithElevation("12.35"));
  std::string titl03;
  for (int i = 1; i <= 40; ++i) titl03 += "t" + std::to_string(i) + "\r\n";
  dir.Put("B-1/titl03.txt", titl03);

  const BoreholeLog log = Read();
  ASSERT_EQ(log.layers.size(), 4u);
  const double tops[] = {0, 1.2, 3.5, 5.0}, bottoms[] = {1.2, 3.5, 5.0, 6.0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(log.layers[i].top, tops[i]) << i;
    EXPECT_DOUBLE_EQ(log.layers[i].bottom, bottoms[i]) << i;
  }
  // Code 9 from KISHITU.TXT (the record of XKISHITU.TXT comes after it), code
  // 1000 from XKISHITU.TXT; 0077 names no record; the last layer has no code.
  ASSERT_GE(log.layers[0].pattern, 0);
  ASSERT_GE(log.layers[1].pattern, 0);
  EXPECT_EQ(log.patterns[static_cast<std::size_t>(log.layers[0].pattern)].number, 9);
  EXPECT_EQ(log.patterns[static_cast<std::size_t>(log.layers[1].pattern)].number, 1000);
  EXPECT_EQ(log.layers[2].pattern, -1);
  EXPECT_EQ(log.layers[3].pattern, -1);
  EXPECT_EQ(log.layers[1].description, Sj(u8"砂質シルト"));
  EXPECT_EQ(NotesWith(log, T(texts::kLayerUnknownCode) + "0077").size(), 1u);
  EXPECT_EQ(NotesWith(log, T(texts::kLayerNoCode)).size(), 1u);

  ASSERT_EQ(log.colours.size(), 2u);
  EXPECT_EQ(log.colours[0].names[0], Sj(u8"褐色"));
  EXPECT_EQ(log.colours[0].names[1], Sj(u8"灰色"));
  EXPECT_EQ(log.colours[0].remark, Sj(u8"所々に礫を混入"));
  EXPECT_DOUBLE_EQ(log.colours[1].top, 1.2);
  EXPECT_EQ(log.colours[1].names[1], "");
  ASSERT_EQ(log.inclusions.size(), 1u);
  EXPECT_DOUBLE_EQ(log.inclusions[0].depth, 2.3);
  EXPECT_EQ(log.inclusions[0].name, Sj(u8"木片"));
  ASSERT_EQ(log.n_values.size(), 2u);
  EXPECT_DOUBLE_EQ(log.n_values[1].depth, 3.15);
  EXPECT_DOUBLE_EQ(log.n_values[1].n, 53);  // the second column: the count for 30 cm
  EXPECT_DOUBLE_EQ(log.depth, 6.0);

  EXPECT_EQ(log.title.survey, "line1");
  EXPECT_EQ(log.title.borehole, "line2");
  EXPECT_EQ(log.title.site, "line10");
  EXPECT_EQ(log.title.start[0], "line4");
  EXPECT_EQ(log.title.end[2], "line9");
  EXPECT_EQ(log.title.company, "line21");
  EXPECT_EQ(log.title.elevation, "12.35");
  EXPECT_EQ(log.title.people[0], "t27");
  EXPECT_EQ(log.title.people[1], "t21");
  EXPECT_EQ(log.title.people[2], "t22");
  EXPECT_EQ(log.title.people[3], "t25");
  EXPECT_EQ(log.notes.size(), 2u);
}

TEST_F(BoreholeLogTest, AFolderDrawsWhatItHasAndNamesWhatIsMissing) {
  dir.Put("B-1/X1.txt", "  1,   1.20,0009,A\r\n");
  const BoreholeLog log = ReadBoreholeLog(files, "C:\\B-1", "C:\\PAT\\");
  EXPECT_EQ(log.layers.size(), 1u);
  std::vector<std::string> missing;
  for (const char* name :
       {"titl01.txt", "titl02.txt", "titl03.txt", "X3.txt", "X4.txt", "X5.txt"}) {
    missing.push_back(T(texts::kNotDrawnMissing) + "C:\\B-1\\" + name);
  }
  // The absent KSPCNTL.DAT and KSPAT.DAT are not expected among the notes, and neither is an
  // unknown-code note for 0009 while both name tables are missing.
  for (const char* name : {"KISHITU.TXT", "XKISHITU.TXT"}) {
    missing.push_back(T(texts::kNotDrawnMissing) + "C:\\PAT\\" + name);
  }
  std::vector<std::string> notes = log.notes;
  // Sorting makes the comparison independent of reading order, while a repeated or surplus note
  // still fails it.
  std::sort(notes.begin(), notes.end());
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(notes, missing);
  // Reading leaves both folders as they were.
  EXPECT_EQ(dir.Names("B-1"), (std::vector<std::string>{"X1.txt"}));
  EXPECT_TRUE(dir.Names("PAT").empty());
}

// A file of the folder or a pattern file that is mostly a hole is no honest
// file: it is named and left out, never read as text or records.
TEST_F(BoreholeLogTest, SparseFilesAreNamedAndNotRead) {
  WritePatternFolder();
  dir.Put("B-1/X1.txt", "1,2.00,0009,SAND\r\n");
  dir.Put("B-1/X5.txt", "1,1.00,0,10,0\r\n");
  std::filesystem::resize_file(dir.Path("B-1/X5.txt"), 64 * 1024 * 1024);
  std::filesystem::resize_file(dir.Path("PAT/KSPAT.DAT"), 64 * 1024 * 1024);
  const BoreholeLog log = Read();
  EXPECT_EQ(log.layers.size(), 1u);
  EXPECT_TRUE(log.n_values.empty());
  EXPECT_TRUE(log.patterns.empty());
  EXPECT_EQ(NotesWith(log, T(texts::kFileSparse) + "C:\\B-1\\X5.txt").size(), 1u);
  EXPECT_EQ(NotesWith(log, T(texts::kFileSparse) + "C:\\PAT\\KSPAT.DAT").size(), 1u);
}

TEST_F(BoreholeLogTest, LinesThatCannotBeDrawnAreNamedAndLeftOut) {
  dir.Put("B-1/X1.txt",
          "  1,   2.00,0009,A\r\n"
          "  2,   abc,0009,B\r\n"
          "\r\n"
          "  3,   1.50,0009,C\r\n"
          "  4,   3.00,0009,D\r\n");
  dir.Put("B-1/X5.txt",
          "  1,   1.15,  5,  5\r\n"
          "  2,   2.15, 12,   \r\n");
  const BoreholeLog log = Read();
  ASSERT_EQ(log.layers.size(), 2u);
  EXPECT_EQ(log.layers[1].description, "D");
  EXPECT_DOUBLE_EQ(log.layers[1].top, 2.0);
  EXPECT_EQ(log.n_values.size(), 1u);
  EXPECT_EQ(NotesWith(log, T(texts::kLineDepthUnreadable) + "C:\\B-1\\X1.txt (2)").size(), 1u);
  EXPECT_EQ(NotesWith(log, T(texts::kLineNotDeeper) + "C:\\B-1\\X1.txt (4)").size(), 1u);
  EXPECT_EQ(NotesWith(log, T(texts::kLineNUnreadable) + "C:\\B-1\\X5.txt (2)").size(), 1u);
}

// Each line left out says what is wrong with it: a colour line at depth 0.00
// reaches no deeper than the ground surface; a depth that is no number; a
// negative depth.
TEST_F(BoreholeLogTest, ALineLeftOutSaysWhatIsWrongWithIt) {
  dir.Put("B-1/X3.txt",
          "  1,   0.00,1,A,1,B,\r\n"
          "  2,   1.00,1,A,1,B,\r\n"
          "  3,   1.00,1,A,1,B,\r\n"
          "  4,   x,1,A,1,B,\r\n");
  dir.Put("B-1/X4.txt", "  1,  -0.50,1,01,a\r\n  2,   0.50,1,01,a\r\n");
  dir.Put("B-1/X5.txt", "  1,  -1.15,  5,  5\r\n");
  const BoreholeLog log = Read();
  struct Case {
    std::u8string_view why;
    std::string line;
  };
  const Case cases[] = {
      {texts::kLineNotDeeper, "X3.txt (1)"},       {texts::kLineNotDeeper, "X3.txt (3)"},
      {texts::kLineDepthUnreadable, "X3.txt (4)"}, {texts::kLineDepthNegative, "X4.txt (1)"},
      {texts::kLineDepthNegative, "X5.txt (1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NotesWith(log, T(c.why) + "C:\\B-1\\" + c.line).size(), 1u) << c.line;
  }
  EXPECT_EQ(log.colours.size(), 1u);
  EXPECT_EQ(log.inclusions.size(), 1u);
  EXPECT_TRUE(log.n_values.empty());
}

TEST_F(BoreholeLogTest, ADamagedPatternIsDrawnAsFarAsItIsSoundAndNamed) {
  WritePatternFolder();
  // Pattern 9 claims two lines and has one.
  dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes({{1, 2, 9}}));
  // The header announces two lines but one record follows. The line that is there must be kept,
  // with a single note about the cut.
  dir.Put("PAT/KSPAT.DAT", EncodeDataRecords({D(1, 0, 0, 2, 1), D(0, 8, 64, 8, 0)}));
  dir.Put("B-1/X1.txt", "  1,   1.20,0009,A\r\n");
  const BoreholeLog log = Read();
  ASSERT_EQ(log.layers.size(), 1u);
  ASSERT_EQ(log.layers[0].pattern, 0);
  EXPECT_EQ(log.patterns[0].lines.size(), 1u);
  EXPECT_EQ(NotesWith(log, T(texts::kHatchCut)).size(), 1u);
}

TEST(LogColours, ColourWordsMakeTheColour) {
  struct Case {
    std::u8string_view name;
    bool known;
  };
  // The modifier 暗 (dark) counts as a colour even alone; 砂 (sand) and an empty name do not.
  for (const Case& c : {Case{u8"褐色", true}, Case{u8"灰色", true}, Case{u8"暗", true},
                        Case{u8"砂", false}, Case{u8"", false}}) {
    Rgb rgb;
    EXPECT_EQ(ColourOfName(T(c.name), rgb), c.known) << Utf8Of(c.name);
  }
  Rgb grey, dark_grey, brown, yellow, yellow_brown, pale_brown;
  ASSERT_TRUE(ColourOfName(T(u8"灰色"), grey));
  ASSERT_TRUE(ColourOfName(T(u8"暗灰色"), dark_grey));
  ASSERT_TRUE(ColourOfName(T(u8"褐色"), brown));
  ASSERT_TRUE(ColourOfName(T(u8"黄色"), yellow));
  ASSERT_TRUE(ColourOfName(T(u8"黄褐色"), yellow_brown));
  ASSERT_TRUE(ColourOfName(T(u8"淡褐色"), pale_brown));
  // The sum of the three channels stands for brightness: the prefix 暗 must lower it and 淡 must
  // raise it.
  EXPECT_LT(dark_grey.r + dark_grey.g + dark_grey.b, grey.r + grey.g + grey.b);
  EXPECT_GT(pale_brown.r + pale_brown.g + pale_brown.b, brown.r + brown.g + brown.b);
  // A yellowish brown lies between the two, nearer the brown.
  EXPECT_GT(yellow_brown.g, brown.g);
  EXPECT_LT(yellow_brown.g, yellow.g);
  EXPECT_LT(std::fabs(yellow_brown.g - brown.g), std::fabs(yellow_brown.g - yellow.g));
}

// The ground elevation of titl02.txt line 28 gives the elevation of every
// layer bottom; each layer's thickness and elevation stand in the row of its
// depth, just above its bottom line.
TEST_F(BoreholeLogTest, ElevationAndThicknessStandInTheRowOfEachLayerBottom) {
  dir.Put("B-1/X1.txt",
          "  1,   1.20,,A\r\n"
          "  2,   3.50,,B\r\n"
          "  3,   5.05,,C\r\n"
          "  4,  14.00,,D\r\n");
  struct Case {
    const char* elevation;                // titl02.txt line 28
    std::vector<std::string> elevations;  // empty: none drawn, and a note
  };
  const Case cases[] = {
      {"12.35", {"11.15", "8.85", "7.30", "-1.65"}},
      {" 3.5", {"2.30", "0.00", "-1.55", "-10.50"}},
      {"-0.70", {"-1.90", "-4.20", "-5.75", "-14.70"}},
      {"", {}},
      {"GL+12.35", {}},
  };
  const std::vector<std::string> depths = {"1.20", "3.50", "5.05", "14.00"};
  const std::vector<std::string> thicknesses = {"1.20", "2.30", "1.55", "8.95"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elevation);
    dir.Put("B-1/titl02.txt", Titl02WithElevation(c.elevation));
    auto log = std::make_shared<BoreholeLog>(Read());
    const std::string unread = T(texts::kLogElevationUnread) + "C:\\B-1\\titl02.txt (28)";
    EXPECT_EQ(NotesWith(*log, unread).size(), c.elevations.empty() ? 1u : 0u);
    const LogPicture picture = LayOutBoreholeLog(log, PageMode{});
    ASSERT_EQ(picture.pages.size(), 1u);
    const LogGeometry& g = picture.pages[0];
    std::map<LogColumn, std::vector<LogLabel>> by_column;
    for (const LogLabel& label : picture.labels(0)) by_column[label.column].push_back(label);
    auto texts_of = [&](LogColumn column) {
      std::vector<std::string> texts;
      for (const LogLabel& label : by_column[column]) texts.push_back(label.utf8);
      return texts;
    };
    EXPECT_EQ(texts_of(LogColumn::kDepth), depths);
    EXPECT_EQ(texts_of(LogColumn::kThickness), thicknesses);
    EXPECT_EQ(texts_of(LogColumn::kElevation), c.elevations);
    for (LogColumn column : {LogColumn::kElevation, LogColumn::kDepth, LogColumn::kThickness}) {
      for (std::size_t i = 0; i < by_column[column].size(); ++i) {
        const LogLabel& label = by_column[column][i];
        const double bottom = g.body_top + log->layers[i].bottom * g.points_per_metre;
        EXPECT_LT(label.y1, bottom + 0.5) << label.utf8;
        EXPECT_GT(label.y0, bottom - 10) << label.utf8;
        EXPECT_DOUBLE_EQ(label.y1, by_column[LogColumn::kDepth][i].y1) << label.utf8;
      }
    }
  }
  // Elevation and thickness columns come in that order around the depth.
  dir.Put("B-1/titl02.txt", Titl02WithElevation("12.35"));
  const LogPicture picture = LayOutBoreholeLog(std::make_shared<BoreholeLog>(Read()), PageMode{});
  double x[3] = {};
  for (const LogLabel& label : picture.labels(0)) {
    if (label.utf8 == "11.15") x[0] = label.x0;
    if (label.utf8 == "1.20" && label.column == LogColumn::kDepth) x[1] = label.x0;
    if (label.utf8 == "1.20" && label.column == LogColumn::kThickness) x[2] = label.x0;
  }
  EXPECT_LT(x[0], x[1]);
  EXPECT_LT(x[1], x[2]);
  EXPECT_LT(x[2], picture.pages[0].soil_left);
}

// A log of the given depth, one layer per metre.
std::shared_ptr<BoreholeLog> Deep(double depth) {
  // Builds layers 0 to 1, 1 to 2 and so on, without code or pattern. Depths should be whole
  // metres, since a fraction would get no layer of its own.
  auto log = std::make_shared<BoreholeLog>();
  for (double d = 1; d <= depth; ++d) log->layers.push_back(LogLayer{d - 1, d, "", "A", -1});
  log->depth = depth;
  return log;
}

TEST(LogLayout, PaperPagesAreAtOneToOneHundredAndFollowEachOther) {
  // At 1:100 a metre takes 10 mm on paper, and with 72 points to an inch of 25.4 mm that is about
  // 28.35 points.
  constexpr double kMetre = 72.0 / 25.4 * 10;  // 10 mm
  for (Paper paper : {Paper::kA4, Paper::kA3}) {
    const LogPicture picture = LayOutBoreholeLog(Deep(60), PageMode{true, paper});
    ASSERT_GT(picture.pages.size(), 1u);
    ASSERT_EQ(picture.pages.size(), picture.picture.pages.size());
    double expected_top = 0;
    for (std::size_t i = 0; i < picture.pages.size(); ++i) {
      const LogGeometry& g = picture.pages[i];
      EXPECT_EQ(g.scale, 100);
      EXPECT_NEAR(g.points_per_metre, kMetre, 1e-9);
      // Each page must start exactly where the previous one stopped, so no depth is skipped or
      // drawn twice.
      EXPECT_DOUBLE_EQ(g.top_depth, expected_top);
      EXPECT_LE(g.body_bottom, PaperSize(paper).height);
      EXPECT_NEAR(g.body_bottom - g.body_top, (g.bottom_depth - g.top_depth) * kMetre, 1e-9);
      expected_top = g.bottom_depth;
    }
    // The last page may reach below the borehole, but the pages together must cover its 60 m.
    EXPECT_GE(expected_top, 60);
  }
  EXPECT_LT(LayOutBoreholeLog(Deep(60), PageMode{true, Paper::kA3}).pages.size(),
            LayOutBoreholeLog(Deep(60), PageMode{true, Paper::kA4}).pages.size());
}

TEST(LogLayout, OnePageOfItsOwnSizeTakesASmallerScaleForADeepBorehole) {
  struct Case {
    double depth;
    int scale;
  };
  // The scale changes between 250 m and 300 m: at 1:100 these need about 7087 and 8504 points of
  // height. 5000 m at 1:2000 again comes to about 7087.
  for (const Case& c :
       {Case{12, 100}, Case{250, 100}, Case{300, 200}, Case{1000, 500}, Case{5000, 2000}}) {
    SCOPED_TRACE(c.depth);
    const LogPicture picture = LayOutBoreholeLog(Deep(c.depth), PageMode{});
    ASSERT_EQ(picture.pages.size(), 1u);
    EXPECT_EQ(picture.pages[0].scale, c.scale);
    EXPECT_DOUBLE_EQ(picture.pages[0].top_depth, 0);
    EXPECT_GE(picture.pages[0].bottom_depth, c.depth);
  }
  // At 1:2000 a metre is under one and a half points: most labels find no room.
  EXPECT_GT(LayOutBoreholeLog(Deep(5000), PageMode{}).labels_left_out, 4000u);
  // At 1:100 each of the 12 layers is about 28 points high, enough for its label.
  EXPECT_EQ(LayOutBoreholeLog(Deep(12), PageMode{}).labels_left_out, 0u);
}

// A log of one layer down to depth.
std::shared_ptr<BoreholeLog> OneLayer(double depth) {
  auto log = std::make_shared<BoreholeLog>();
  log->folder = "C:\\B-1";
  log->layers.push_back(LogLayer{0, depth, "1001", "A", -1});
  log->depth = depth;
  return log;
}

// No real borehole is a hundred kilometres deep: a log that would take more
// than 5000 pages, or more than one picture at the smallest scale, is refused
// before anything of it is laid out.
TEST(LogLayout, ADepthBeyondAnyBoreholeIsRefusedBeforeItIsLaidOut) {
  struct Case {
    double depth;
    PageMode mode;
    bool fits;
  };
  const PageMode png{};
  const PageMode a4{true, Paper::kA4};
  const PageMode a3{true, Paper::kA3};
  const Case cases[] = {
      {12, png, true},      {12, a4, true},      {12000, a4, true},  // deepest ever drilled
      {110000, a4, true},   {120000, a4, false}, {120000, a3, true}, {280000, png, true},
      {290000, png, false}, {1e9, png, false},   {1e9, a4, false},   {1e300, a3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.mode.paged ? " paged" : ""));
    const auto log = OneLayer(c.depth);
    const Status size = CheckLogSize(*log, c.mode);
    EXPECT_EQ(size.ok, c.fits) << Cp932ToUtf8Lossy(size.text);
    const LogPicture picture = LayOutBoreholeLog(log, c.mode);
    if (c.fits) {
      EXPECT_FALSE(picture.pages.empty());
      EXPECT_LE(picture.pages.size(), kMaxLogPages);
      continue;
    }
    EXPECT_TRUE(picture.pages.empty());
    EXPECT_TRUE(picture.picture.pages.empty());
    EXPECT_EQ(size.text.rfind(Cp932Text(texts::kLogTooLong), 0), 0u);
    EXPECT_TRUE(size.text.ends_with(": C:\\B-1")) << Cp932ToUtf8Lossy(size.text);
  }
  // The text says how deep, and what the bound is.
  EXPECT_EQ(CheckLogSize(*OneLayer(1e9), a4).text,
            Cp932Text(texts::kLogTooLong) + "1000000000" + Cp932Text(texts::kLogTooManyPages) +
                "43478261" + Cp932Text(texts::kLogPagesLimit) + "5000" +
                Cp932Text(texts::kLogPagesLimitEnd) + "C:\\B-1");
  EXPECT_EQ(CheckLogSize(*OneLayer(1e9), png).text, Cp932Text(texts::kLogTooLong) + "1000000000" +
                                                        Cp932Text(texts::kLogTooTall) + "C:\\B-1");
}

// A log of N values at depths 1, 2, 3 ... m (one layer down below them).
std::shared_ptr<BoreholeLog> NValues(const std::vector<double>& values) {
  auto log = std::make_shared<BoreholeLog>();
  for (std::size_t i = 0; i < values.size(); ++i) {
    log->n_values.push_back(LogNValue{static_cast<double>(i + 1), values[i]});
  }
  log->depth = static_cast<double>(values.size() + 1);
  log->layers.push_back(LogLayer{0, log->depth, "", "A", -1});
  return log;
}

testing::SvgDocument SvgOf(const LogPicture& picture) {
  std::string bytes;
  EXPECT_TRUE(RenderPicture(picture.picture, PictureFormat::kSvg, bytes).ok);
  return testing::ReadSvg(bytes);
}

constexpr std::string_view kGridGrey = "rgb(75%,75%,75%)";

// The grid lines of the N-value plot: vertical (x) and horizontal (y).
void GridOf(const testing::SvgDocument& svg, const LogGeometry& g, std::vector<double>& xs,
            std::vector<double>& ys) {
  std::size_t odd = 0;  // the depth grid is one path of many lines
  for (const testing::SvgLine& line : testing::StrokedLinesIn(
           svg, {g.n_left, g.body_top, g.n_right, g.body_bottom}, kGridGrey, odd)) {
    if (std::fabs(line[0] - line[2]) < 0.01) xs.push_back(line[0]);
    if (std::fabs(line[1] - line[3]) < 0.01) {
      EXPECT_NEAR(std::min(line[0], line[2]), g.n_left, 0.01);
      EXPECT_NEAR(std::max(line[0], line[2]), g.n_right, 0.01);
      ys.push_back(line[1]);
    }
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
}

// The N-value axis runs 0 to 50 as logs are read, to 60 when the values go
// past 50 and stay below 60; a larger value stands at the end of the axis
// with its number, and never stretches the axis.
TEST(LogNAxis, ZeroToFiftyOrSixtyWithLargerValuesAtTheEdge) {
  struct Case {
    std::vector<double> values;
    double axis_end;
  };
  const Case cases[] = {
      {{5, 12, 30, 18}, 50},   {{5, 12, 50, 18}, 50}, {{5, 12, 55, 18}, 60},
      {{5, 59.5, 30, 18}, 60}, {{5, 12, 60, 18}, 50}, {{5, 12, 300, 18, 25}, 50},
      {{5, 300, 53, 18}, 50},  {{0, 0, 0}, 50},       {{}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    const LogPicture picture = LayOutBoreholeLog(NValues(c.values), PageMode{});
    ASSERT_EQ(picture.pages.size(), 1u);
    const LogGeometry& g = picture.pages[0];
    EXPECT_EQ(g.n_max, c.axis_end);
    const testing::SvgDocument svg = SvgOf(picture);

    // One grid line every 10, across the plot: six or seven, never thirty.
    std::vector<double> xs, ys;
    GridOf(svg, g, xs, ys);
    ASSERT_EQ(xs.size(), static_cast<std::size_t>(c.axis_end / 10 + 1));
    for (std::size_t i = 0; i < xs.size(); ++i) {
      EXPECT_NEAR(xs[i], g.n_left + 10.0 * i / c.axis_end * (g.n_right - g.n_left), 0.01);
    }
    // A depth grid line at every metre inside the body.
    ASSERT_EQ(ys.size(), c.values.size() + 1);
    for (std::size_t i = 0; i < ys.size(); ++i) {
      EXPECT_NEAR(ys[i], g.body_top + (i + 1.0) * g.points_per_metre, 0.01);
    }

    // The points: a value beyond the axis at its end.
    std::vector<std::pair<double, double>> points;  // y, x
    for (const testing::SvgPath& path : svg.paths) {
      if (!path.Filled() || path.subpaths.size() != 1 || !path.subpaths[0].curved) continue;
      const auto box = path.Box();
      points.emplace_back((box[1] + box[3]) / 2, (box[0] + box[2]) / 2);
    }
    std::sort(points.begin(), points.end());
    ASSERT_EQ(points.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const double n = std::min(c.values[i], c.axis_end);
      EXPECT_NEAR(points[i].second, g.n_left + n / c.axis_end * (g.n_right - g.n_left), 0.01);
    }

    // Every value labelled with its number, next to its point.
    std::vector<LogLabel> labels;
    for (const LogLabel& label : picture.labels(0)) {
      if (label.column == LogColumn::kN) labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), c.values.size());
    EXPECT_EQ(picture.labels_left_out, 0u);
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", c.values[i]);
      EXPECT_EQ(labels[i].utf8, text);
      const double cx = (labels[i].x0 + labels[i].x1) / 2, cy = (labels[i].y0 + labels[i].y1) / 2;
      EXPECT_LT(std::hypot(cx - points[i].second, cy - points[i].first), 30) << text;
    }
  }
}

// Whether the segment a-b passes through the box (x0, y0, x1, y1), found by
// sampling it finely.
bool Crosses(std::pair<double, double> a, std::pair<double, double> b, const LogLabel& box) {
  for (int k = 0; k <= 1000; ++k) {
    const double x = a.first + (b.first - a.first) * k / 1000.0;
    const double y = a.second + (b.second - a.second) * k / 1000.0;
    if (x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1) return true;
  }
  return false;
}

// A label of an N value stands beside the line through the points, not on
// it, wherever the line turns, and no two labels overlap.
TEST(LogNAxis, ValueLabelsStandBesideTheLine) {
  const std::vector<std::vector<double>> cases = {
      {5, 12, 53, 300, 11, 25, 38, 44, 18, 31, 27},
      {2, 48, 3, 47, 4, 46, 5, 45},
      {50, 50, 50, 0, 0, 0, 25, 25},
      {10, 12, 14, 16, 18, 20, 22, 24},
  };
  for (const std::vector<double>& values : cases) {
    SCOPED_TRACE(::testing::PrintToString(values));
    const LogPicture picture = LayOutBoreholeLog(NValues(values), PageMode{});
    const LogGeometry& g = picture.pages.at(0);
    std::vector<std::pair<double, double>> points;  // x, y
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double n = std::min(values[i], g.n_max);
      points.emplace_back(g.n_left + n / g.n_max * (g.n_right - g.n_left),
                          g.body_top + (i + 1.0) * g.points_per_metre);
    }
    std::vector<LogLabel> labels;
    for (const LogLabel& label : picture.labels(0)) {
      if (label.column == LogColumn::kN) labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), values.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        EXPECT_FALSE(Crosses(points[k], points[k + 1], labels[i]))
            << labels[i].utf8 << " on the segment below point " << k;
      }
      for (std::size_t j = 0; j < i; ++j) {
        const bool overlap = labels[i].x0 < labels[j].x1 && labels[j].x0 < labels[i].x1 &&
                             labels[i].y0 < labels[j].y1 && labels[j].y0 < labels[i].y1;
        EXPECT_FALSE(overlap) << labels[i].utf8 << " over " << labels[j].utf8;
      }
      // Inside the N-value column.
      EXPECT_GT(labels[i].x0, g.n_left - 8);
      EXPECT_LT(labels[i].x1, g.n_right + 8);
    }
  }
}

// At a small scale the points of a long log crowd together: their labels are
// left out and counted, not searched for a place among the crowd (which would
// take a search through the crowd for each of them).
TEST(LogNAxis, CrowdedValuesAreCountedAsLeftOut) {
  std::vector<double> values(10000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 7) * 8;
  auto log = NValues({});
  for (std::size_t i = 0; i < values.size(); ++i) {
    log->n_values.push_back(LogNValue{0.5 * static_cast<double>(i + 1), values[i]});
  }
  log->depth = 5001;
  log->layers[0].bottom = log->depth;
  const LogPicture picture = LayOutBoreholeLog(log, PageMode{});
  ASSERT_EQ(picture.pages.size(), 1u);
  EXPECT_EQ(picture.pages[0].scale, 2000);
  std::size_t labelled = 0;
  for (const LogLabel& label : picture.labels(0)) labelled += label.column == LogColumn::kN;
  // Only at the two ends of the log, where the crowd thins, do a few find room.
  EXPECT_LT(labelled, 20u);
  EXPECT_GE(picture.labels_left_out, values.size() - labelled);
}

}  // namespace
}  // namespace ver4
