#pragma once
// One drawing, three outputs: a picture is a list of pages, each drawn once
// through cairo onto an image (PNG), an SVG or a PDF surface, chosen by the
// output file's extension. Sizes are points (1/72 inch). Labels are drawn in
// the Japanese font IPA Gothic, found through fontconfig.
//
// A front end draws a picture into memory (RenderPicture, for a window that
// shows the PNG) or into a file (WritePictureFile).

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

enum class PictureFormat { kPng, kSvg, kPdf };

// The format named by a file name's extension (.png, .svg, .pdf in any letter
// case); nullopt for any other.
std::optional<PictureFormat> PictureFormatOf(std::string_view file_name);

enum class Paper { kA4, kA3 };

struct PageSize {
  double width = 0;
  double height = 0;
};

// The size of a sheet of paper, portrait.
PageSize PaperSize(Paper paper);

// How a picture is divided: one page as large as its content (PNG and SVG), or
// pages of paper (PDF).
struct PageMode {
  bool paged = false;
  Paper paper = Paper::kA4;
};
PageMode PageModeFor(PictureFormat format, Paper paper);

struct PicturePage {
  PageSize size;
  // Draws the page; the surface is white when it is called.
  std::function<void(cairo_t*)> draw;
};

struct Picture {
  std::vector<PicturePage> pages;
};

// PNG pixels per point at most; a large page gets fewer, so that its image
// stays within kMaxPngPixels, but at least kMinPngPixelsPerPoint (a sheet of
// a thousand patterns takes more pixels then).
inline constexpr double kPngPixelsPerPoint = 2.0;
inline constexpr double kMinPngPixelsPerPoint = 1.0;
inline constexpr double kMaxPngPixels = 8.0 * 1024 * 1024;

// The bytes of picture in format: PNG and SVG show its first page, PDF every
// page. Fails (code page 932 text) when cairo reports an error.
Status RenderPicture(const Picture& picture, PictureFormat format, std::string& bytes);

// Renders picture in the format of path's extension (drive-letter form) and
// writes it there through the crash-safe replace: after a failure the file is
// as it was.
Status WritePictureFile(FileServices& files, const std::string& path, const Picture& picture);

// Text in the Japanese font: sets the font and its size (points) on cr.
void UseFont(cairo_t* cr, double size);
// The family the font search found, by its first name (UTF-8): fontconfig
// gives the names of a font in the locale's language first, so that IPA
// Gothic is "IPAゴシック" under a Japanese locale.
std::string FontFamily();
// The font that stands in for IPA Gothic (its first family name, UTF-8), or
// nothing when the font found is IPA Gothic: by any of its family names, or
// by its file (ipag.ttf, through any link to it).
std::optional<std::string> FontStandIn();
// Releases the font, cairo's caches and fontconfig's configuration, which
// would otherwise live to the end of the process and be taken for leaks by a
// leak checker. Only for a process in which nothing else uses cairo or
// fontconfig any more (the command line at its end; never the window, whose
// toolkit uses fontconfig too). A later use looks the font up again.
void ReleaseFonts();
double TextWidth(cairo_t* cr, std::string_view utf8);

enum class Align { kLeft, kCentre, kRight };
// Draws utf8 with its baseline at y, aligned to x.
void DrawText(cairo_t* cr, double x, double y, std::string_view utf8, Align align = Align::kLeft);

// Many labels in the current font and colour of cr, drawn as one run of
// glyphs when Draw is called or the batch ends: cairo, and a PDF or SVG, take
// one long run much faster than many short ones. Each label is set exactly
// where DrawText would set it; the font and source of cr must not change
// while labels wait.
class TextBatch {
 public:
  explicit TextBatch(cairo_t* cr);
  ~TextBatch();
  TextBatch(const TextBatch&) = delete;
  TextBatch& operator=(const TextBatch&) = delete;

  void Add(double x, double y, std::string_view utf8, Align align = Align::kLeft);
  // Draws the labels added since the last time.
  void Draw();

 private:
  cairo_t* cr_;
  std::string utf8_;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
};
// utf8 broken into lines no wider than width (between characters, since
// Japanese has no blanks between words), at most max_lines; the last line kept
// ends with "…" when text was left out.
std::vector<std::string> WrapText(cairo_t* cr, std::string_view utf8, double width,
                                  std::size_t max_lines);

struct Rgb {
  double r = 0, g = 0, b = 0;
};
inline void SetColour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

}  // namespace ver4
