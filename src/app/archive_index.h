#pragma once
// The index of an archive's boreholes (--index FILE of batch): one row per
// borehole folder, read from its title sheets and data files, as CSV (UTF-8
// with a byte-order mark, a header row) or as GeoJSON (RFC 7946: one point
// feature per borehole, a null geometry for one without coordinates).

#include <string>
#include <vector>

#include "platform/status.h"
#include "run/batch.h"
#include "run/verify.h"

namespace ver4 {

struct Context;

// One borehole of the index. The texts are UTF-8, trimmed, as the files hold
// them; the counts -1 when the file is missing.
struct IndexRow {
  std::string path;          // relative to the source root, "/" between levels
  std::string borehole;      // titl01.txt line 2 (titl1.txt field 4: "B-1")
  std::string survey;        // titl01.txt line 1 (titl1.txt fields 1 and 2)
  std::string location;      // titl01.txt line 10 (titl1.txt fields 6 and 7: town and district)
  std::string latitude[3];   // titl01.txt lines 11 to 13: degrees, minutes, seconds
  std::string longitude[3];  // titl01.txt lines 14 to 16
  std::string datum;         // titl01.txt line 17 (titl2.txt fields 1 and 2)
  std::string mesh_code;     // titl02.txt line 40
  std::string elevation;     // titl02.txt line 28 (titl1.txt field 24: the ground elevation)
  std::string start[3];      // titl01.txt lines 4 to 6: year, month, day
  std::string end[3];        // titl01.txt lines 7 to 9
  std::string total_depth;   // the deepest depth of X1.txt, as written
  long layers = -1;          // the layers of X1.txt
  long n_values = -1;        // the N values of X5.txt
  std::string status;  // converted, already_new, refused, failed; verify: same, differs, unreadable
  long alterations = -1;  // the values its conversion altered; -1 when not known
};

// The kind of index a file name asks for; false for neither.
enum class IndexKind { kCsv, kGeoJson };
bool IndexKindOf(const std::string& path, IndexKind& kind);

// The rows of a batch's borehole folders, in the batch's order: a folder
// converted is read from its destination, one already in the new layout from
// its source; one refused or failed has no title sheets of the new layout and
// gives its path and status alone.
std::vector<IndexRow> IndexRows(Context& ctx, const std::string& source_root,
                                const BatchResult& result);

// The rows of the folders a verify --tree checked, each read from its
// destination, with the status and the alterations of the check.
std::vector<IndexRow> VerifiedIndexRows(Context& ctx,
                                        const std::vector<FolderVerification>& folders);

std::string IndexCsv(const std::vector<IndexRow>& rows);
std::string IndexGeoJson(const std::vector<IndexRow>& rows);

}  // namespace ver4
