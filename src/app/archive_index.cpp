/*
 * Turns the outcome of a batch or of a verification into rows, one per borehole folder, and writes
 * the rows out as CSV or GeoJSON text. Both row builders set the path, the status and the
 * alterations themselves and leave the rest to one shared reader of the title sheets and data
 * files. Texts become UTF-8 as they enter a row, so the writers handle no code page 932 bytes.
 * Both writers walk the same list of named columns, so a column added there appears in both
 * outputs.
 */
#include "app/archive_index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "records/format.h"

namespace ver4 {

namespace {

// The lines of a text file (CR LF or LF), numbered from 1; none when the file
// cannot be read.
std::vector<std::string> LinesOf(Context& ctx, const std::string& path, bool& read) {
  std::string bytes;
  read = static_cast<bool>(ReadWholeFile(ctx.Process.Files, path, bytes));
  std::vector<std::string> lines;
  if (!read) return lines;
  std::size_t from = 0;
  // A final line break opens no further line: "a\r\nb\r\n" gives two lines, because from then
  // equals the size.
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

// A line of nothing but blanks and 0x1A, the old DOS end-of-file mark, is no record and must not
// raise the counts.
bool IsRecord(std::string_view line) {
  return line.find_first_not_of(" \x1a") != std::string_view::npos;
}

// Line n (from 1) trimmed, as UTF-8; empty when the sheet has no such line.
std::string Line(const std::vector<std::string>& lines, std::size_t n) {
  // The test n >= 1 comes first, since n - 1 would wrap around for 0.
  return n >= 1 && n <= lines.size() ? Cp932ToUtf8Lossy(Trim(lines[n - 1])) : std::string();
}

// The whole text must be a number: "12.5m" fails because strtod stops at the "m", and "1e999"
// fails as infinite. value may be overwritten even on failure, so callers test the result before
// they use it.
bool Number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Degrees, minutes and seconds texts as decimal degrees; false when they do
// not make a number (an empty minute or second counts as 0).
bool Degrees(const std::string (&dms)[3], double& value) {
  double d = 0, m = 0, s = 0;
  if (!Number(dms[0], d)) return false;
  if (!dms[1].empty() && !Number(dms[1], m)) return false;
  if (!dms[2].empty() && !Number(dms[2], s)) return false;
  // The parts are summed without the sign of the degrees: 35, 41, 22.2 gives 35 + 0.68333 +
  // 0.00617 = 35.6895.
  const double size = std::fabs(d) + m / 60 + s / 3600;
  // The sign of the degrees holds for the whole angle. The text is tested too, because "-0" parses
  // to a negative zero that is not below 0: "-0", "30", "" must give -0.5.
  value = d < 0 || dms[0].starts_with('-') ? -size : size;
  return true;
}

// Fills what the folder's files tell and leaves path, status and alterations to the caller. A file
// that cannot be read is no failure: its texts stay empty and its counts stay -1.
void ReadRow(Context& ctx, const std::string& folder, IndexRow& row) {
  bool read = false;
  const std::vector<std::string> t1 = LinesOf(ctx, folder + "\\titl01.txt", read);
  row.survey = Line(t1, 1);
  row.borehole = Line(t1, 2);
  row.location = Line(t1, 10);
  row.datum = Line(t1, 17);
  for (int i = 0; i < 3; ++i) {
    row.start[i] = Line(t1, 4 + i);
    row.end[i] = Line(t1, 7 + i);
    row.latitude[i] = Line(t1, 11 + i);
    row.longitude[i] = Line(t1, 14 + i);
  }
  const std::vector<std::string> t2 = LinesOf(ctx, folder + "\\titl02.txt", read);
  row.elevation = Line(t2, 28);
  row.mesh_code = Line(t2, 40);
  const std::vector<std::string> x1 = LinesOf(ctx, folder + "\\X1.txt", read);
  if (read) {
    // Set only once the file was read, so that an empty X1.txt gives 0 layers and a missing one
    // stays -1.
    row.layers = 0;
    // Starts below 0 so that a depth of 0 still counts as the deepest so far.
    double deepest = -1;
    for (const std::string& line : x1) {
      if (!IsRecord(line)) continue;
      // Counted before the depth is looked for: a line without a comma is still a layer.
      ++row.layers;
      // The depth is the second field of a layer's line.
      const std::size_t a = line.find(',');
      if (a == std::string::npos) continue;
      const std::size_t b = line.find(',', a + 1);
      // For "1, 2.50,3" the commas are at 1 and 7, so five characters are taken and trimmed to
      // "2.50". Without a second comma the rest of the line is the field.
      const std::string depth = Trim(line.substr(a + 1, b == std::string::npos ? b : b - a - 1));
      double value = 0;
      if (Number(depth, value) && value > deepest) {
        // Depths are compared as numbers but kept as written: of "9.80" and "12.30" the row keeps
        // "12.30", zeros included.
        deepest = value;
        row.total_depth = Cp932ToUtf8Lossy(depth);
      }
    }
  }
  const std::vector<std::string> x5 = LinesOf(ctx, folder + "\\X5.txt", read);
  if (read) row.n_values = std::count_if(x5.begin(), x5.end(), IsRecord);
}

// The conversion must come before the replacement: in code page 932 the second byte of ソ is 0x5C,
// and replacing it would break the character. In UTF-8 that byte is only ever a backslash.
std::string Slashed(const std::string& relative) {
  std::string out = Cp932ToUtf8Lossy(relative);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The columns of the index, in order, with each row's value.
std::vector<std::pair<const char*, nlohmann::json>> Columns(const IndexRow& r) {
  // A count of -1 becomes null, which is an empty field in CSV and null in GeoJSON.
  const auto count = [](long n) { return n < 0 ? nlohmann::json() : nlohmann::json(n); };
  return {{"path", r.path},
          {"borehole", r.borehole},
          {"survey", r.survey},
          {"location", r.location},
          {"latitude_degrees", r.latitude[0]},
          {"latitude_minutes", r.latitude[1]},
          {"latitude_seconds", r.latitude[2]},
          {"longitude_degrees", r.longitude[0]},
          {"longitude_minutes", r.longitude[1]},
          {"longitude_seconds", r.longitude[2]},
          {"datum", r.datum},
          {"mesh_code", r.mesh_code},
          {"elevation", r.elevation},
          {"total_depth", r.total_depth},
          {"layers", count(r.layers)},
          {"n_values", count(r.n_values)},
          {"start_year", r.start[0]},
          {"start_month", r.start[1]},
          {"start_day", r.start[2]},
          {"end_year", r.end[0]},
          {"end_month", r.end[1]},
          {"end_day", r.end[2]},
          {"status", r.status},
          {"alterations", count(r.alterations)}};
}

// A string is taken by get, since dump would add JSON quotes and escapes. A text with a comma,
// quote or line break is quoted and its quotes doubled: 5" pipe becomes "5"" pipe".
std::string CsvField(const nlohmann::json& value) {
  const std::string text = value.is_null()     ? std::string()
                           : value.is_string() ? value.get<std::string>()
                                               : value.dump();
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Letter case is ignored for ASCII, so OUT.CSV is CSV. The size tests refuse a bare ".csv" or
// ".geojson", and kind is left untouched when the result is false.
bool IndexKindOf(const std::string& path, IndexKind& kind) {
  std::string folded = path;
  for (char& c : folded) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (folded.size() > 4 && folded.ends_with(".csv")) {
    kind = IndexKind::kCsv;
    return true;
  }
  if (folded.size() > 8 && folded.ends_with(".geojson")) {
    kind = IndexKind::kGeoJson;
    return true;
  }
  return false;
}

std::vector<IndexRow> IndexRows(Context& ctx, const std::string& source_root,
                                const BatchResult& result) {
  // The key is the path before Slashed, since the separator changes the order: "A0" sorts before
  // "A\1" (0x30 < 0x5C), but "A/1" would sort before "A0" (0x2F < 0x30).
  std::vector<std::pair<std::string, IndexRow>> rows;  // by the relative path's bytes
  for (const FolderOutcome& folder : result.folders) {
    // The folders that could not take part are no borehole folders known.
    if (folder.folder.destination.empty()) continue;
    IndexRow row;
    row.path = Slashed(folder.folder.relative);
    row.status = folder.status == FolderStatus::kConverted     ? "converted"
                 : folder.status == FolderStatus::kKept        ? "kept"
                 : folder.status == FolderStatus::kUnconfirmed ? "unconfirmed"
                 : folder.status == FolderStatus::kRefused     ? "refused"
                                                               : "failed";
    if (folder.status == FolderStatus::kConverted || folder.status == FolderStatus::kKept ||
        folder.status == FolderStatus::kUnconfirmed) {
      ReadRow(ctx, folder.folder.destination, row);
    }
    // The values its conversion altered, as the run told them; a folder kept
    // from an interrupted batch was converted by that batch, whose count is
    // not known.
    if (folder.status == FolderStatus::kConverted || folder.status == FolderStatus::kUnconfirmed) {
      row.alterations = static_cast<long>(folder.record.altered);
    }
    rows.emplace_back(folder.folder.relative, std::move(row));
  }
  for (const EntryOutcome& entry : result.entries) {
    if (entry.entry.kind != ArchiveEntry::Kind::kAlreadyNew) continue;
    IndexRow row;
    row.path = Slashed(entry.entry.relative);
    row.status = entry.fate == EntryFate::kAlreadyNew ? "already_new"
                 : entry.fate == EntryFate::kLeft     ? "left"
                                                      : "failed";
    // An empty relative path stands for the source root itself.
    ReadRow(ctx, entry.entry.relative.empty() ? source_root : entry.entry.source, row);
    if (entry.fate == EntryFate::kAlreadyNew) row.alterations = 0;  // copied as it is
    rows.emplace_back(entry.entry.relative, std::move(row));
  }
  // Folders and entries were gathered one list after the other; the sort merges them, and equal
  // paths keep that order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<IndexRow> out;
  out.reserve(rows.size());
  for (auto& [key, row] : rows) out.push_back(std::move(row));
  return out;
}

std::vector<IndexRow> VerifiedIndexRows(Context& ctx,
                                        const std::vector<FolderVerification>& folders) {
  // Pointers are sorted instead of the caller's list, which is const; they stay valid because
  // folders does not change here.
  std::vector<const FolderVerification*> order;
  for (const FolderVerification& folder : folders) order.push_back(&folder);
  // The order of a batch's index: by the relative path's bytes.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->relative < b->relative; });
  std::vector<IndexRow> rows;
  rows.reserve(folders.size());
  for (const FolderVerification* one : order) {
    const FolderVerification& folder = *one;
    IndexRow& row = rows.emplace_back();
    row.path = Slashed(folder.relative);
    // Unreadable is asked first and so wins over a difference; such a row also keeps its
    // alterations at -1.
    row.status = folder.Unreadable() ? "unreadable" : folder.Differs() ? "differs" : "same";
    if (!folder.Unreadable()) row.alterations = static_cast<long>(folder.Alterations());
    if (FolderExists(ctx.Process.Files, folder.destination)) ReadRow(ctx, folder.destination, row);
  }
  return rows;
}

std::string IndexCsv(const std::vector<IndexRow>& rows) {
  std::string out = "\xef\xbb\xbf";  // so that a spreadsheet reads it as UTF-8
  const IndexRow none;
  bool first = true;
  // The header takes its names from an empty row through the same Columns, so it cannot drift from
  // the data and is written even when there are no rows.
  for (const auto& [name, value] : Columns(none)) {
    out += (first ? "" : ",") + std::string(name);
    first = false;
  }
  out += "\r\n";
  for (const IndexRow& row : rows) {
    first = true;
    for (const auto& [name, value] : Columns(row)) {
      out += (first ? "" : ",") + CsvField(value);
      first = false;
    }
    out += "\r\n";
  }
  return out;
}

std::string IndexGeoJson(const std::vector<IndexRow>& rows) {
  nlohmann::json features = nlohmann::json::array();
  for (const IndexRow& row : rows) {
    nlohmann::json properties = nlohmann::json::object();
    // The values can be moved out because the loop keeps the temporary list alive to its end. The
    // JSON object sorts its keys by name, so the column order holds for CSV only.
    for (auto& [name, value] : Columns(row)) properties[name] = std::move(value);
    nlohmann::json geometry;  // null: no coordinates
    double lat = 0, lon = 0;
    // Degrees 0 and 0 together count as no coordinates, and so does a value out of range; the
    // feature is still written, with a null geometry.
    if (Degrees(row.latitude, lat) && Degrees(row.longitude, lon) && !(lat == 0 && lon == 0) &&
        std::fabs(lat) <= 90 && std::fabs(lon) <= 180) {
      // Longitude comes first, as GeoJSON orders a position.
      geometry = {{"type", "Point"}, {"coordinates", {lon, lat}}};
    }
    features.push_back(
        {{"type", "Feature"}, {"geometry", geometry}, {"properties", std::move(properties)}});
  }
  const nlohmann::json doc = {{"type", "FeatureCollection"}, {"features", std::move(features)}};
  // Non-ASCII text is written as UTF-8, not as escapes, and a malformed byte sequence is replaced;
  // the default handler would throw and lose the whole index.
  return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace ver4
