// Labels: where DrawText sets the glyphs of a label for each alignment, and
// how WrapText breaks a label into lines of a width.

#include "render/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace ver4 {
namespace {

// A context on a small image, in the Japanese font at size.
class TextContext {
 public:
  explicit TextContext(double size) : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4)) {
    cr_ = cairo_create(surface_);
    UseFont(cr_, size);
  }
  ~TextContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  TextContext(const TextContext&) = delete;
  TextContext& operator=(const TextContext&) = delete;
  cairo_t* cr() { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// The SVG of a page on which draw writes labels, without the number that
// cairo gives each surface.
std::string SvgOf(const std::function<void(cairo_t*)>& draw) {
  Picture picture;
  picture.pages.push_back(PicturePage{PageSize{300, 100}, [&draw](cairo_t* cr) {
                                        UseFont(cr, 7);
                                        draw(cr);
                                      }});
  std::string bytes;
  EXPECT_TRUE(RenderPicture(picture, PictureFormat::kSvg, bytes).ok);
  return std::regex_replace(bytes, std::regex("id=\"surface[0-9]+\""), "");
}

TEST(Labels, DrawTextSetsTheGlyphsWhereCairoSetsTheText) {
  struct Case {
    std::string_view utf8;
    Align align;
    double x, y;
  };
  const Case cases[] = {
      {"12.35", Align::kLeft, 10.3, 20.7},
      {"12.35", Align::kRight, 150.123456, 40.01},
      {"\u7802\u8cea\u30b7\u30eb\u30c8 (m)", Align::kCentre, 100.987, 60.5},
      {"N\u5024", Align::kRight, 299.9, 99.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.utf8));
    const std::string text(c.utf8);
    // cairo's own way: measured, then shown from the left end.
    const std::string expected = SvgOf([&](cairo_t* cr) {
      const double width = TextWidth(cr, text);
      const double left = c.align == Align::kLeft     ? c.x
                          : c.align == Align::kCentre ? c.x - width / 2
                                                      : c.x - width;
      cairo_move_to(cr, left, c.y);
      cairo_show_text(cr, text.c_str());
    });
    const std::string drawn = SvgOf([&](cairo_t* cr) { DrawText(cr, c.x, c.y, text, c.align); });
    EXPECT_NE(expected.find("<use"), std::string::npos);
    EXPECT_EQ(drawn, expected);
  }
}

// The glyphs an SVG shows: each its outline, x and y, in the order drawn.
std::vector<std::string> GlyphsOf(const std::string& svg) {
  std::map<std::string, std::string> outlines;
  const std::regex symbol(
      "<symbol overflow=\"visible\" id=\"([^\"]+)\">\\s*<path[^>]* d=\"([^\"]*)\"");
  for (std::sregex_iterator m(svg.begin(), svg.end(), symbol), end; m != end; ++m) {
    outlines[(*m)[1]] = (*m)[2];
  }
  std::vector<std::string> out;
  const std::regex use("<use xlink:href=\"#([^\"]+)\" x=\"([^\"]+)\" y=\"([^\"]+)\"/>");
  for (std::sregex_iterator m(svg.begin(), svg.end(), use), end; m != end; ++m) {
    out.push_back(outlines[(*m)[1]] + " @ " + std::string((*m)[2]) + "," + std::string((*m)[3]));
  }
  return out;
}

TEST(Labels, ABatchSetsEachLabelWhereDrawTextSetsIt) {
  struct Label {
    double x, y;
    std::string_view utf8;
    Align align;
  };
  const Label labels[] = {
      {10.3, 20.7, "12.35", Align::kLeft},
      {150.123456, 40.01, "\u7802\u8cea\u30b7\u30eb\u30c8", Align::kRight},
      {100.987, 60.5, "(m)", Align::kCentre},
      {10.3, 80.2, "", Align::kLeft},
      {250, 90, "N\u5024 50", Align::kCentre},
  };
  const std::vector<std::string> one_by_one = GlyphsOf(SvgOf([&](cairo_t* cr) {
    for (const Label& l : labels) DrawText(cr, l.x, l.y, l.utf8, l.align);
  }));
  const std::vector<std::string> batched = GlyphsOf(SvgOf([&](cairo_t* cr) {
    TextBatch batch(cr);
    for (const Label& l : labels) batch.Add(l.x, l.y, l.utf8, l.align);
  }));
  EXPECT_EQ(one_by_one.size(), 5u + 5u + 3u + 5u);
  EXPECT_EQ(batched, one_by_one);
}

// The characters of utf8, one string each.
std::vector<std::string> CharactersOf(std::string_view utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

TEST(Labels, WrapTextFillsEachLineAsFarAsTheWidthAllows) {
  static constexpr std::string_view kEllipsis = "\u2026";
  struct Case {
    std::string_view utf8;
    double width;
    std::size_t max_lines;
  };
  const std::string_view soil =
      "\u7802\u8cea\u30b7\u30eb\u30c8\u3001\u6240\u3005\u306b\u793a"
      "\u3092\u6df7\u5165\u3057\u3001\u542b\u6c34\u91cf\u9ad8\u3044";
  const Case cases[] = {
      {soil, 1000, 3},  // all on one line
      {soil, 40, 10},   // in several lines, all of it
      {soil, 40, 2},    // cut, the last line ending with an ellipsis
      {soil, 1, 3},     // one character a line even where it is wider
      {"abc 123 def 456 ghi", 25, 3},
      {"", 40, 3},
      {soil, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.utf8) + " " + std::to_string(c.width) + " " +
                 std::to_string(c.max_lines));
    TextContext context(7);
    cairo_t* cr = context.cr();
    const std::vector<std::string> lines = WrapText(cr, c.utf8, c.width, c.max_lines);
    if (c.utf8.empty() || c.max_lines == 0) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_FALSE(lines.empty());
    ASSERT_LE(lines.size(), c.max_lines);
    std::string joined;
    for (const std::string& line : lines) joined += line;
    const bool cut = lines.back().ends_with(kEllipsis);
    if (!cut) {
      EXPECT_EQ(joined, c.utf8);
    } else {
      // The text up to the cut, then the ellipsis, on as many lines as allowed.
      EXPECT_EQ(lines.size(), c.max_lines);
      const std::string kept = joined.substr(0, joined.size() - kEllipsis.size());
      EXPECT_EQ(std::string(c.utf8).substr(0, kept.size()), kept);
      const std::string& last = lines.back();
      const std::size_t last_chars = CharactersOf(last).size();
      EXPECT_TRUE(TextWidth(cr, last) <= c.width || last_chars == 1) << last;
      // One more character of the text would not have fitted before it.
      const std::string rest = std::string(c.utf8).substr(kept.size());
      const std::string longer =
          last.substr(0, last.size() - kEllipsis.size()) + CharactersOf(rest).front();
      EXPECT_GT(TextWidth(cr, longer + std::string(kEllipsis)), c.width) << longer;
    }
    const std::size_t full = cut ? lines.size() - 1 : lines.size();
    for (std::size_t i = 0; i < full; ++i) {
      // Each line fits, unless it is one character; with the first character
      // of the next line it would not.
      const std::vector<std::string> chars = CharactersOf(lines[i]);
      EXPECT_TRUE(TextWidth(cr, lines[i]) <= c.width || chars.size() == 1) << lines[i];
      if (i + 1 < lines.size()) {
        const std::string next = CharactersOf(lines[i + 1]).front();
        EXPECT_GT(TextWidth(cr, lines[i] + next), c.width) << lines[i] << " + " << next;
      }
    }
  }
  // The cases above break and cut the text in its middle.
  TextContext context(7);
  EXPECT_GT(WrapText(context.cr(), soil, 40, 10).size(), 2u);
  EXPECT_TRUE(WrapText(context.cr(), soil, 40, 2).back().ends_with(kEllipsis));
}

}  // namespace
}  // namespace ver4
