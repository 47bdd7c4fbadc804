#pragma once
// The borehole log of a converted folder, drawn as engineers read it: the title
// block (titl01.txt to titl03.txt), a depth scale, the soil column of X1.txt
// (each layer down to its depth filled with the hatch of its pattern code,
// through KISHITU.TXT or XKISHITU.TXT and KSPAT.DAT of the pattern-data folder,
// and named with its description), the colours and remarks of X3.txt, the
// inclusions of X4.txt at their depths, and the standard penetration N values
// of X5.txt plotted against depth.
//
// What a folder lacks is left blank and said in the notes; nothing is written.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/status.h"
#include "render/canvas.h"
#include "render/hatch.h"

namespace ver4 {

// The texts below are code page 932, as the files hold them.
struct LogTitle {
  // titl01.txt: line 1 the name of the survey (old titl1.txt fields 1 and 2),
  // line 2 the borehole's name (field 4), line 10 where it lies (fields 6 and
  // 7), line 21 the company that drilled it (field 20). Line 3 (field 3) is
  // the kind of survey and line 1 of titl02.txt (field 5) the client: neither
  // is on the log.
  std::string survey;
  std::string borehole;
  std::string site;
  std::string company;
  std::string start[3];   // lines 4 to 6: year, month, day of the start
  std::string end[3];     // lines 7 to 9: of the end
  std::string elevation;  // titl02.txt line 28 (field 24): the ground elevation, metres
  // titl03.txt lines 27, 21, 22 and 25: who compiled and who checked the log,
  // each a title and a name.
  std::string people[4];
};

struct LogLayer {
  double top = 0;     // metres
  double bottom = 0;  // the depth of its X1.txt line
  std::string code;
  std::string description;
  int pattern = -1;  // index into BoreholeLog::patterns; -1: drawn without hatch
};

struct LogInclusion {
  double depth = 0;
  std::string code;
  std::string name;
};

// One X3.txt line: from the depth of the line before (0 for the first) down to
// its own depth, up to two colour names and the remark.
struct LogColour {
  double top = 0;
  double bottom = 0;
  std::string names[2];
  std::string remark;
};

struct LogNValue {
  double depth = 0;
  double n = 0;  // the N value of the line (its second column)
};

struct BoreholeLog {
  std::string folder;  // code page 932
  LogTitle title;
  std::vector<LogLayer> layers;
  std::vector<LogInclusion> inclusions;
  std::vector<LogColour> colours;
  std::vector<LogNValue> n_values;
  std::vector<HatchPattern> patterns;  // those the layers use
  double depth = 0;                    // the deepest depth of any record
  // title.elevation as a number: the elevation of depth 0, from which those of
  // the layer bottoms are drawn; none when it is blank or no number (noted).
  std::optional<double> ground_elevation;
  std::vector<std::string> notes;  // code page 932
};

// Reads the log of folder (drive-letter form, without a final "\") with the
// tables and KS pattern files of pattern_folder (ending with "\"; empty: no
// hatches).
BoreholeLog ReadBoreholeLog(FileServices& files, const std::string& folder,
                            const std::string& pattern_folder);

// A colour of a colour name of X3.txt ("褐色", "暗灰色", "黄褐色" ...): its hues
// mixed, the last one weighing most, then darkened or lightened by the words
// for that. False for a name with no colour word.
bool ColourOfName(const std::string& cp932_name, Rgb& colour);

// Where the log's columns lie on a page, and its depth scale there: depth d
// (metres) is drawn at y = body_top + (d - top_depth) * points_per_metre.
struct LogGeometry {
  double body_top = 0;
  double body_bottom = 0;
  double top_depth = 0;
  double bottom_depth = 0;
  double points_per_metre = 0;
  int scale = 100;  // the depth scale 1 : scale
  double soil_left = 0, soil_right = 0;
  double n_left = 0, n_right = 0;
  // The N value at n_right: 50, or 60 when the largest value lies above 50 and
  // below 60, as N-value axes are read. A larger value is drawn at n_right,
  // labelled with its number.
  double n_max = 50;
};

// The N-value axis for the largest N value of a log: the value at its right
// end (see LogGeometry::n_max).
double NAxisEnd(double largest_n);

// The columns of the log, left to right: the depth scale, the elevation, the
// depth and the thickness of each layer at its bottom, the soil column, the
// description, the colour, the inclusions, the remarks and the N values.
enum class LogColumn {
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
};

// A label of the body of a page as laid out: the column it stands in, its
// text (UTF-8) and its box on the page (points; y downwards).
struct LogLabel {
  LogColumn column = LogColumn::kScale;
  std::string utf8;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct LogPicture {
  Picture picture;
  std::vector<LogGeometry> pages;  // one per page of picture
  // Labels left out for lack of room (they would overlap the one above, or
  // the N-value line); the caller says so.
  std::size_t labels_left_out = 0;
  // The labels of page i (below pages.size()), measured when asked: what a
  // reader of the picture finds written where.
  std::function<std::vector<LogLabel>(std::size_t)> labels;
};

// The most pages of a paged log: on A4 at 1:100 about 115 km of borehole, on
// A3 about 175 km, many times the deepest borehole ever drilled. A log on one
// page of its own size (PNG, SVG) reaches at most about 280 km at the
// smallest scale, 1:100000.
inline constexpr std::size_t kMaxLogPages = 5000;

// Whether log can be laid out in mode: within kMaxLogPages pages, or on one
// page at the smallest scale. A failure's text (code page 932) gives the
// depth and names log.folder: a depth beyond that is no real borehole, and
// its picture would take the machine's memory.
Status CheckLogSize(const BoreholeLog& log, PageMode mode);

// Lays the log out at 1:100 on pages of mode.paper (mode.paged), or on one
// page as long as the borehole, at 1:100 or, for a borehole that would be
// longer than about 280 m of picture, the first of 1:200, 1:500, 1:1000 ...
// that fits. A log that CheckLogSize refuses gives a picture of no pages.
LogPicture LayOutBoreholeLog(std::shared_ptr<const BoreholeLog> log, PageMode mode);

// The note (code page 932) that says how many labels picture left out, and
// why when its scale is smaller than 1:100; empty when none were left out.
std::string LabelsLeftOutNote(const LogPicture& picture);

}  // namespace ver4
