// The borehole log: what is read from a converted folder and the pattern-data
// folder, what a folder that lacks files or holds damaged lines gives, the
// colours of colour names, and the depth scale of the layout.

#include "render/borehole_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/texts.h"
#include "support/test_text.h"
#include "support/workspace.h"
#include "tables/pattern_bytes.h"

namespace ver4 {
namespace {

using testing::D;
using testing::Sj;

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

  BoreholeLog Read() { return ReadBoreholeLog(files, "C:\\B-1", "C:\\PAT\\"); }

  // Patterns 9 and 1000 of one line each; KISHITU.TXT names code 9,
  // XKISHITU.TXT code 1000 (and code 9 again, with another pattern).
  void WritePatternFolder() {
    dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes({{1, 2, 9}, {3, 4, 1000}}));
    dir.Put("PAT/KSPAT.DAT", EncodeDataRecords({D(1, 0, 0, 1, 1), D(0, 8, 64, 8, 0),
                                                D(1, 0, 0, 1, 1), D(8, 0, 8, 64, 0)}));
    dir.Put("PAT/KISHITU.TXT", Sj(u8"0009,盛土,    ,    ,0,0009\r\n"));
    dir.Put("PAT/XKISHITU.TXT", Sj(u8"1000,砂質シルト,    ,    ,    ,1000\r\n"
                                   u8"0009,盛土,    ,    ,    ,1000\r\n"));
  }

  std::vector<std::string> NotesWith(const BoreholeLog& log, const std::string& part) {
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
  dir.Put("B-1/titl02.txt", "12.35\r\n1998\r\n");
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
  EXPECT_EQ(log.title.site, "line2");
  EXPECT_EQ(log.title.borehole, "line3");
  EXPECT_EQ(log.title.start[0], "line4");
  EXPECT_EQ(log.title.end[2], "line9");
  EXPECT_EQ(log.title.company, "line10");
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
  for (const char* name : {"KISHITU.TXT", "XKISHITU.TXT"}) {
    missing.push_back(T(texts::kNotDrawnMissing) + "C:\\PAT\\" + name);
  }
  std::vector<std::string> notes = log.notes;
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
  const std::string bad = T(texts::kLineNotDrawn);
  EXPECT_EQ(NotesWith(log, bad + "C:\\B-1\\X1.txt (2)").size(), 1u);
  EXPECT_EQ(NotesWith(log, bad + "C:\\B-1\\X1.txt (4)").size(), 1u);
  EXPECT_EQ(NotesWith(log, bad + "C:\\B-1\\X5.txt (2)").size(), 1u);
}

TEST_F(BoreholeLogTest, ADamagedPatternIsDrawnAsFarAsItIsSoundAndNamed) {
  WritePatternFolder();
  // Pattern 9 claims two lines and has one.
  dir.Put("PAT/KSPCNTL.DAT", testing::ControlBytes({{1, 2, 9}}));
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
  EXPECT_LT(dark_grey.r + dark_grey.g + dark_grey.b, grey.r + grey.g + grey.b);
  EXPECT_GT(pale_brown.r + pale_brown.g + pale_brown.b, brown.r + brown.g + brown.b);
  // A yellowish brown lies between the two, nearer the brown.
  EXPECT_GT(yellow_brown.g, brown.g);
  EXPECT_LT(yellow_brown.g, yellow.g);
  EXPECT_LT(std::fabs(yellow_brown.g - brown.g), std::fabs(yellow_brown.g - yellow.g));
}

// A log of the given depth, one layer per metre.
std::shared_ptr<BoreholeLog> Deep(double depth) {
  auto log = std::make_shared<BoreholeLog>();
  for (double d = 1; d <= depth; ++d) log->layers.push_back(LogLayer{d - 1, d, "", "A", -1});
  log->depth = depth;
  return log;
}

TEST(LogLayout, PaperPagesAreAtOneToOneHundredAndFollowEachOther) {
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
      EXPECT_DOUBLE_EQ(g.top_depth, expected_top);
      EXPECT_LE(g.body_bottom, PaperSize(paper).height);
      EXPECT_NEAR(g.body_bottom - g.body_top, (g.bottom_depth - g.top_depth) * kMetre, 1e-9);
      expected_top = g.bottom_depth;
    }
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

}  // namespace
}  // namespace ver4
