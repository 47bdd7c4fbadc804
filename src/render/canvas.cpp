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
#include <filesystem>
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

// Draws page on a white ground; white_already: the surface is white already
// (an image, painted white before), and a second white would only cost time.
void DrawOnWhite(cairo_t* cr, const PicturePage& page, bool white_already) {
  if (!white_already) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, page.size.width, page.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_save(cr);
  if (page.draw) page.draw(cr);
  cairo_restore(cr);
}

// Draws the pages onto surface (one page for an image or an SVG), finishes it
// and reports the first error of cairo.
Status DrawPages(cairo_surface_t* surface, const Picture& picture, std::size_t pages, double scale,
                 bool paged_pdf) {
  const bool vector = cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE;
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  for (std::size_t i = 0; i < pages; ++i) {
    const PicturePage& page = picture.pages[i];
    if (paged_pdf) cairo_pdf_surface_set_size(surface, page.size.width, page.size.height);
    DrawOnWhite(cr, page, !vector);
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
// packs nearly as well as the default and several times faster; unfiltered
// rows pack smaller than differences from the pixel to the left (a line one
// pixel wide makes two differences where it makes one change) and cost no
// work to filter.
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
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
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
  bool wanted = false;  // IPA Gothic itself
};

constexpr const char* kWantedFamily = "IPAGothic";
constexpr const char* kWantedFile = "ipag.ttf";

// Whether match is IPA Gothic: one of its family names (each language's), or
// its file, the link followed.
bool IsWantedFont(FcPattern* match) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (std::string_view(reinterpret_cast<const char*>(name)) == kWantedFamily) return true;
  }
  if (FcPatternGetString(match, FC_FILE, 0, &name) != FcResultMatch) return false;
  std::error_code error;
  const std::filesystem::path file =
      std::filesystem::canonical(reinterpret_cast<const char*>(name), error);
  return !error && file.filename() == kWantedFile;
}

std::mutex font_mutex;
JapaneseFont* font = nullptr;  // guarded by font_mutex

// IPA Gothic through fontconfig, looked up on first use. When it is missing,
// fontconfig's nearest match stands in and FontFamily names it.
const JapaneseFont& Font() {
  const std::lock_guard<std::mutex> lock(font_mutex);
  if (font != nullptr) return *font;
  font = new JapaneseFont;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(kWantedFamily));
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
    font->wanted = IsWantedFont(match);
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

std::optional<std::string> FontStandIn() {
  const JapaneseFont& found = Font();
  if (found.wanted) return std::nullopt;
  return found.family;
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

namespace {

// The glyphs of utf8 in the current font of cr, the first at (x, y), and the
// characters they came from: made once for a label, both to measure it and to
// draw it.
class Glyphs {
 public:
  Glyphs(cairo_t* cr, std::string_view utf8, double x, double y) {
    status_ = cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), x, y, utf8.data(),
                                               static_cast<int>(utf8.size()), &glyphs_, &count_,
                                               &clusters_, &cluster_count_, &flags_);
    if (status_ != CAIRO_STATUS_SUCCESS) {
      glyphs_ = nullptr;
      clusters_ = nullptr;
      count_ = cluster_count_ = 0;
    }
  }
  ~Glyphs() {
    cairo_glyph_free(glyphs_);
    cairo_text_cluster_free(clusters_);
  }
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;

  bool Ok() const { return status_ == CAIRO_STATUS_SUCCESS; }
  int Count() const { return count_; }
  cairo_glyph_t* Data() { return glyphs_; }
  const cairo_text_cluster_t* Clusters() const { return clusters_; }
  int ClusterCount() const { return cluster_count_; }
  cairo_text_cluster_flags_t Flags() const { return flags_; }

 private:
  cairo_status_t status_ = CAIRO_STATUS_SUCCESS;
  cairo_glyph_t* glyphs_ = nullptr;
  int count_ = 0;
  cairo_text_cluster_t* clusters_ = nullptr;
  int cluster_count_ = 0;
  cairo_text_cluster_flags_t flags_ = cairo_text_cluster_flags_t(0);
};

// How far glyph moves the pen on, measured at the origin so that no rounding
// of the glyph's own position enters it.
cairo_text_extents_t Advance(cairo_scaled_font_t* font, cairo_glyph_t glyph) {
  glyph.x = glyph.y = 0;
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(font, &glyph, 1, &extents);
  return extents;
}

// A character of a label (or a cluster of them drawn as one) and its width.
struct Piece {
  std::string_view utf8;
  double advance = 0;
};

// The characters of utf8 with their widths in the font of cr. The width of a
// run of them is the sum of theirs, added from its first on, as cairo adds
// them when it measures the run: a label is measured once, not once for every
// character added to a line.
std::vector<Piece> PiecesOf(cairo_t* cr, std::string_view utf8) {
  std::vector<Piece> pieces;
  Glyphs glyphs(cr, utf8, 0, 0);
  if (!glyphs.Ok()) {
    // Text the font cannot take apart: character by character.
    for (std::size_t at = 0; at < utf8.size();) {
      const std::size_t n = Utf8Length(utf8, at);
      pieces.push_back(Piece{utf8.substr(at, n), TextWidth(cr, utf8.substr(at, n))});
      at += n;
    }
    return pieces;
  }
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  const bool backward = glyphs.Flags() & CAIRO_TEXT_CLUSTER_FLAG_BACKWARD;
  pieces.reserve(static_cast<std::size_t>(glyphs.ClusterCount()));
  std::size_t at = 0;
  int glyph = 0;
  for (int c = 0; c < glyphs.ClusterCount(); ++c) {
    const cairo_text_cluster_t& cluster = glyphs.Clusters()[c];
    Piece piece{utf8.substr(at, static_cast<std::size_t>(cluster.num_bytes)), 0};
    for (int g = 0; g < cluster.num_glyphs; ++g, ++glyph) {
      const int index = backward ? glyphs.Count() - 1 - glyph : glyph;
      piece.advance += Advance(font, glyphs.Data()[index]).x_advance;
    }
    at += static_cast<std::size_t>(cluster.num_bytes);
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

TextBatch::TextBatch(cairo_t* cr) : cr_(cr) {}

TextBatch::~TextBatch() {
  Draw();
}

void TextBatch::Add(double x, double y, std::string_view utf8, Align align) {
  if (utf8.empty()) return;
  // The text starts where cairo puts the pen for (left, y): at the nearest
  // point of its path grid.
  auto pen_at = [this, y](double left, double& pen_x, double& pen_y) {
    cairo_move_to(cr_, left, y);
    cairo_get_current_point(cr_, &pen_x, &pen_y);
    cairo_new_path(cr_);
  };
  double pen_x = 0, pen_y = 0;
  if (align == Align::kLeft) pen_at(x, pen_x, pen_y);
  Glyphs glyphs(cr_, utf8, pen_x, pen_y);
  if (!glyphs.Ok() || glyphs.Count() == 0) return;
  cairo_glyph_t* g = glyphs.Data();
  if (align != Align::kLeft) {
    // Measured where it stands, then set again from its left end, glyph by
    // glyph as cairo sets a text.
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    const cairo_glyph_t& last = g[glyphs.Count() - 1];
    const double width = last.x + Advance(font, last).x_advance - g[0].x;
    pen_at(align == Align::kCentre ? x - width / 2 : x - width, pen_x, pen_y);
    for (int i = 0; i < glyphs.Count(); ++i) {
      const cairo_text_extents_t advance = Advance(font, g[i]);
      g[i].x = pen_x;
      g[i].y = pen_y;
      pen_x += advance.x_advance;
      pen_y += advance.y_advance;
    }
  }
  if (glyphs.Flags() != 0) {
    // A text set from right to left: by itself.
    Draw();
    cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), g, glyphs.Count(),
                           glyphs.Clusters(), glyphs.ClusterCount(), glyphs.Flags());
    return;
  }
  utf8_ += utf8;
  glyphs_.insert(glyphs_.end(), g, g + glyphs.Count());
  clusters_.insert(clusters_.end(), glyphs.Clusters(), glyphs.Clusters() + glyphs.ClusterCount());
}

void TextBatch::Draw() {
  if (glyphs_.empty()) return;
  cairo_show_text_glyphs(cr_, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(),
                         static_cast<int>(glyphs_.size()), clusters_.data(),
                         static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t(0));
  cairo_new_path(cr_);
  utf8_.clear();
  glyphs_.clear();
  clusters_.clear();
}

void DrawText(cairo_t* cr, double x, double y, std::string_view utf8, Align align) {
  TextBatch text(cr);
  text.Add(x, y, utf8, align);
}

std::vector<std::string> WrapText(cairo_t* cr, std::string_view utf8, double width,
                                  std::size_t max_lines) {
  std::vector<std::string> lines;
  if (max_lines == 0 || utf8.empty()) return lines;
  static constexpr std::string_view kEllipsis = "\u2026";
  const std::vector<Piece> pieces = PiecesOf(cr, utf8);
  auto text_of = [&pieces](std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t k = from; k < to; ++k) text += pieces[k].utf8;
    return text;
  };
  // The line being filled holds pieces first .. next - 1; ends[k] is the
  // width of its first k + 1 pieces.
  std::size_t first = 0;
  std::vector<double> ends;
  for (std::size_t next = 0; next < pieces.size(); ++next) {
    if (next > first && ends.back() + pieces[next].advance > width) {
      if (lines.size() + 1 == max_lines) {
        // The last line: cut so that the ellipsis fits.
        const std::vector<Piece> ellipsis_piece = PiecesOf(cr, kEllipsis);
        const double ellipsis = ellipsis_piece.empty() ? 0 : ellipsis_piece[0].advance;
        std::size_t end = next;
        while (end > first && ends[end - first - 1] + ellipsis > width) --end;
        lines.push_back(text_of(first, end) + std::string(kEllipsis));
        return lines;
      }
      lines.push_back(text_of(first, next));
      first = next;
      ends.clear();
    }
    ends.push_back((ends.empty() ? 0 : ends.back()) + pieces[next].advance);
  }
  lines.push_back(text_of(first, pieces.size()));
  return lines;
}

}  // namespace ver4
