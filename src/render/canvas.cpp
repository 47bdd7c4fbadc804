#include "render/canvas.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <mutex>

#include "platform/files.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

constexpr double kMillimetre = 72.0 / 25.4;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

Status CairoFailure(cairo_status_t status) {
  return Status::Fail(Cp932Text(texts::kCannotDraw) + cairo_status_to_string(status));
}

void DrawOnWhite(cairo_t* cr, const PicturePage& page) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, page.size.width, page.size.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_save(cr);
  if (page.draw) page.draw(cr);
  cairo_restore(cr);
}

// Draws the pages onto surface (one page for an image or an SVG), finishes it
// and reports the first error of cairo.
Status DrawPages(cairo_surface_t* surface, const Picture& picture, std::size_t pages, double scale,
                 bool paged_pdf) {
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  for (std::size_t i = 0; i < pages; ++i) {
    const PicturePage& page = picture.pages[i];
    if (paged_pdf) cairo_pdf_surface_set_size(surface, page.size.width, page.size.height);
    DrawOnWhite(cr, page);
    if (paged_pdf) cairo_show_page(cr);
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  return status == CAIRO_STATUS_SUCCESS ? Status::Ok() : CairoFailure(status);
}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// The PNG of an image of cairo (RGB24: one native 32-bit word a pixel). A
// picture is mostly white with thin lines, which the fastest compression
// packs nearly as well as the default and several times faster.
Status EncodePng(cairo_surface_t* image, std::string& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return CairoFailure(CAIRO_STATUS_NO_MEMORY);
  }
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return CairoFailure(CAIRO_STATUS_WRITE_ERROR);
  }
  png_set_write_fn(png, &bytes, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const auto* pixels =
        reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[x];
      row[3 * x] = static_cast<png_byte>(p >> 16);
      row[3 * x + 1] = static_cast<png_byte>(p >> 8);
      row[3 * x + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return Status::Ok();
}

Status RenderPng(const Picture& picture, std::string& bytes) {
  const PageSize size = picture.pages[0].size;
  double scale = kPngPixelsPerPoint;
  const double area = size.width * size.height;
  // Fewer pixels for a large page, but never under one a point, below which
  // labels of 7 points could no longer be read.
  if (area > 0) scale = std::clamp(std::sqrt(kMaxPngPixels / area), kMinPngPixelsPerPoint, scale);
  // cairo's images are at most 32767 pixels wide and high.
  scale =
      std::min({scale, 32000.0 / std::max(size.width, 1.0), 32000.0 / std::max(size.height, 1.0)});
  const int width = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
  const int height = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // The whole image white, also the last row or column that the page covers
  // only in part.
  cairo_t* white = cairo_create(surface);
  cairo_set_source_rgb(white, 1, 1, 1);
  cairo_paint(white);
  cairo_destroy(white);
  Status drawn = DrawPages(surface, picture, 1, scale, false);
  if (drawn) drawn = EncodePng(surface, bytes);
  cairo_surface_destroy(surface);
  return drawn;
}

Status RenderVector(const Picture& picture, PictureFormat format, std::string& bytes) {
  const PageSize size = picture.pages[0].size;
  cairo_surface_t* surface =
      format == PictureFormat::kSvg
          ? cairo_svg_surface_create_for_stream(AppendBytes, &bytes, size.width, size.height)
          : cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, size.width, size.height);
  const bool pdf = format == PictureFormat::kPdf;
  if (pdf) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "ver4conv");
  }
  Status drawn = DrawPages(surface, picture, pdf ? picture.pages.size() : 1, 1.0, pdf);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (drawn && status != CAIRO_STATUS_SUCCESS) return CairoFailure(status);
  return drawn;
}

struct JapaneseFont {
  cairo_font_face_t* face = nullptr;
  std::string family;
};

std::mutex font_mutex;
JapaneseFont* font = nullptr;  // guarded by font_mutex

// IPA Gothic through fontconfig, looked up on first use. When it is missing,
// fontconfig's nearest match stands in and FontFamily names it.
const JapaneseFont& Font() {
  const std::lock_guard<std::mutex> lock(font_mutex);
  if (font != nullptr) return *font;
  font = new JapaneseFont;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  if (match != nullptr) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
      font->family = reinterpret_cast<const char*>(family);
    }
    font->face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);  // the face holds its own reference
  } else {
    font->face =
        cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    font->family = "sans-serif";
  }
  return *font;
}

// Bytes of the UTF-8 character that starts at s[i].
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string ext(file_name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "png") return PictureFormat::kPng;
  if (ext == "svg") return PictureFormat::kSvg;
  if (ext == "pdf") return PictureFormat::kPdf;
  return std::nullopt;
}

PageSize PaperSize(Paper paper) {
  return paper == Paper::kA3 ? PageSize{297 * kMillimetre, 420 * kMillimetre}
                             : PageSize{210 * kMillimetre, 297 * kMillimetre};
}

PageMode PageModeFor(PictureFormat format, Paper paper) {
  return PageMode{format == PictureFormat::kPdf, paper};
}

Status RenderPicture(const Picture& picture, PictureFormat format, std::string& bytes) {
  bytes.clear();
  if (picture.pages.empty()) return CairoFailure(CAIRO_STATUS_INVALID_SIZE);
  Status rendered = format == PictureFormat::kPng ? RenderPng(picture, bytes)
                                                  : RenderVector(picture, format, bytes);
  if (!rendered) bytes.clear();
  return rendered;
}

Status WritePictureFile(FileServices& files, const std::string& path, const Picture& picture) {
  const std::optional<PictureFormat> format = PictureFormatOf(path);
  if (!format) return Status::Fail(Cp932Text(texts::kBadPictureFile) + path);
  std::string bytes;
  Status rendered = RenderPicture(picture, *format, bytes);
  if (!rendered) return rendered;
  return ReplaceFileSafely(files, path, bytes);
}

void UseFont(cairo_t* cr, double size) {
  cairo_set_font_face(cr, Font().face);
  cairo_set_font_size(cr, size);
}

std::string FontFamily() {
  return Font().family;
}

void ReleaseFonts() {
  const std::lock_guard<std::mutex> lock(font_mutex);
  if (font != nullptr) {
    cairo_font_face_destroy(font->face);
    delete font;
    font = nullptr;
  }
  cairo_debug_reset_static_data();
  FcFini();
}

double TextWidth(cairo_t* cr, std::string_view utf8) {
  const std::string text(utf8);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void DrawText(cairo_t* cr, double x, double y, std::string_view utf8, Align align) {
  if (utf8.empty()) return;
  const std::string text(utf8);
  double left = x;
  if (align != Align::kLeft) {
    const double width = TextWidth(cr, text);
    left = align == Align::kCentre ? x - width / 2 : x - width;
  }
  cairo_move_to(cr, left, y);
  cairo_show_text(cr, text.c_str());
  cairo_new_path(cr);
}

std::vector<std::string> WrapText(cairo_t* cr, std::string_view utf8, double width,
                                  std::size_t max_lines) {
  std::vector<std::string> lines;
  if (max_lines == 0) return lines;
  static constexpr std::string_view kEllipsis = "\u2026";
  std::string line;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t n = Utf8Length(utf8, i);
    const std::string_view ch = utf8.substr(i, n);
    if (!line.empty() && TextWidth(cr, line + std::string(ch)) > width) {
      if (lines.size() + 1 == max_lines) {
        // The last line: cut so that the ellipsis fits.
        while (!line.empty() && TextWidth(cr, line + std::string(kEllipsis)) > width) {
          std::size_t back = line.size() - 1;
          while (back > 0 && (static_cast<unsigned char>(line[back]) & 0xC0) == 0x80) --back;
          line.erase(back);
        }
        lines.push_back(line + std::string(kEllipsis));
        return lines;
      }
      lines.push_back(line);
      line.clear();
    }
    line += ch;
    i += n;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace ver4
