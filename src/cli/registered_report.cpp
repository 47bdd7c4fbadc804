#include "cli/registered_report.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/bounded_read.h"
#include "platform/cp932.h"
#include "platform/host_fs.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

using Json = nlohmann::json;

// A JSON text as code page 932; a character without a form is shown as the
// terminal would show it.
std::string Cp932Of(const std::string& utf8) {
  if (std::optional<std::string> text = Utf8ToCp932(utf8)) return *text;
  return Utf8ToCp932ForDisplay(utf8);
}

// The member name of object j when it is an integer within [low, high].
std::optional<int> IntegerIn(const Json& j, const char* name, int low, int high) {
  const auto at = j.find(name);
  // Holds for signed and unsigned integers alike; a number written as 3.0 is a float and is
  // refused.
  if (at == j.end() || !at->is_number_integer()) return std::nullopt;
  // A number without a sign is unsigned, even 0.
  if (at->is_number_unsigned()) {
    const auto v = at->get<std::uint64_t>();
    // Compared as unsigned, so that a huge value is refused instead of wrapping to a negative one.
    // A low below 0 is not compared: cast to unsigned, -32768 would be larger than any valid value
    // and would refuse them all. high must not be negative.
    if (v > static_cast<std::uint64_t>(high) || (low > 0 && v < static_cast<std::uint64_t>(low))) {
      return std::nullopt;
    }
    return static_cast<int>(v);
  }
  const auto v = at->get<std::int64_t>();
  if (v < low || v > high) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<std::string> StringOf(const Json& j, const char* name) {
  const auto at = j.find(name);
  if (at == j.end() || !at->is_string()) return std::nullopt;
  return at->get<std::string>();
}

std::optional<bool> BooleanOf(const Json& j, const char* name) {
  const auto at = j.find(name);
  if (at == j.end() || !at->is_boolean()) return std::nullopt;
  return at->get<bool>();
}

constexpr int kInt16Low = std::numeric_limits<int16_t>::min();
constexpr int kInt16High = std::numeric_limits<int16_t>::max();

std::optional<SoilPart> PartOf(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto soil = IntegerIn(j, "soil", 1, 2);
  const auto role = StringOf(j, "part");
  const auto code = IntegerIn(j, "code", kInt16Low, kInt16High);
  const auto name = StringOf(j, "name");
  const auto old_pattern = IntegerIn(j, "old_pattern", kInt16Low, kInt16High);
  // All five members are required, and one of the wrong type or out of range counts as absent.
  if (!soil || !role || !code || !name || !old_pattern) return std::nullopt;
  SoilPart part;
  // The report counts soils from 1, the record from 0: soil 2 becomes 1.
  part.soil = *soil - 1;
  if (*role == "admixture") {
    part.role = SoilPart::kAdmixture;
  } else if (*role == "quality") {
    part.role = SoilPart::kQuality;
  } else if (*role == "base") {
    part.role = SoilPart::kBase;
  } else {
    // An unknown role refuses the part instead of guessing one, and through SoilOf the whole soil.
    return std::nullopt;
  }
  // The cast loses nothing, since IntegerIn has held the value within the range of int16_t.
  part.code = static_cast<int16_t>(*code);
  part.name = Cp932Of(*name);
  part.old_pattern = static_cast<int16_t>(*old_pattern);
  return part;
}

std::optional<RegisteredSoil> SoilOf(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto code = StringOf(j, "code");
  const auto pattern = IntegerIn(j, "pattern", kInt16Low, kInt16High);
  const auto new_pattern = BooleanOf(j, "new_pattern");
  const auto description = StringOf(j, "description");
  const auto alternation = BooleanOf(j, "alternation");
  const auto parts = j.find("parts");
  if (!code || !pattern || !new_pattern || !description || !alternation || parts == j.end() ||
      !parts->is_array()) {
    return std::nullopt;
  }
  RegisteredSoil soil;
  soil.code = Cp932Of(*code);
  soil.pattern = static_cast<int16_t>(*pattern);
  soil.new_pattern = *new_pattern;
  soil.description = Cp932Of(*description);
  soil.alternation = *alternation;
  for (const Json& p : *parts) {
    // One bad part refuses the whole soil, so that no soil is drawn with a part silently missing.
    // An empty list of parts is accepted.
    std::optional<SoilPart> part = PartOf(p);
    // Only an alternation has a second soil.
    if (!part || (part->soil == 1 && !soil.alternation)) return std::nullopt;
    soil.parts.push_back(std::move(*part));
  }
  return soil;
}

RegisteredReport ReadDocument(const Json& doc, const std::string& name) {
  RegisteredReport report;
  const bool object = doc.is_object();
  // For a document that is not an object nothing is looked up: kind stays empty and the test below
  // ends there, before folders is dereferenced.
  const auto kind = object ? StringOf(doc, "report") : std::nullopt;
  const auto folders = object ? doc.find("folders") : doc.end();
  if (!kind || *kind != "ver4conv run report" || folders == doc.end() || !folders->is_array()) {
    report.problems.push_back(Utf8Of(texts::kReportNotRunReport) + name);
    return report;
  }
  // Checked after the kind, so that some other JSON file is told it is not a run report rather
  // than that its format is wrong. Only the integer 1 passes; an absent format is shown as null.
  const auto format = doc.find("format");
  if (format == doc.end() || !format->is_number_integer() || *format != 1) {
    report.problems.push_back(Utf8Of(texts::kReportFormat) +
                              (format == doc.end() ? std::string("null") : format->dump()) +
                              Utf8Of(texts::kReportFormatEnd) + name);
    return report;
  }
  // The head is right. Whatever is wrong further down adds a problem but leaves the report usable,
  // even when no soil remains.
  report.usable = true;
  for (std::size_t f = 0; f < folders->size(); ++f) {
    const Json& folder = (*folders)[f];
    // Positions count from 0, as in folders[0].soils_registered[2] for the third soil of the first
    // folder.
    const std::string where = "folders[" + std::to_string(f) + "]";
    const auto soils = folder.is_object() ? folder.find("soils_registered") : folder.end();
    if (soils == folder.end() || !soils->is_array()) {
      report.problems.push_back(Utf8Of(texts::kReportBadRegistration) + where);
      continue;
    }
    for (std::size_t s = 0; s < soils->size(); ++s) {
      if (std::optional<RegisteredSoil> soil = SoilOf((*soils)[s])) {
        // The soils of all folders go into one list in the order of the report; one registered in
        // two folders is there twice.
        report.soils.push_back(std::move(*soil));
      } else {
        report.problems.push_back(Utf8Of(texts::kReportBadRegistration) + where +
                                  ".soils_registered[" + std::to_string(s) + "]");
      }
    }
  }
  return report;
}

// Where the parse of a text that is not JSON stopped.
struct ParseStop : nlohmann::json_sax<Json> {
  // The one thing the pass is made for. The other handlers return true so that the parse goes on
  // to the error.
  std::size_t at = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    at = position;
    return false;
  }
};

// The byte at which the arrays and objects of text are nested deeper than
// kMaxReportDepth, or npos. Brackets inside strings do not count; the text
// need not be JSON (the parse says so).
std::size_t TooDeepAt(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxReportDepth) return at;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

RegisteredReport ParseRegisteredReport(std::string_view text, const std::string& name) {
  // A run report is nested a few levels deep; a text nested deeper is refused
  // before it is parsed, since writing or freeing a value nests as deep as it.
  if (const std::size_t at = TooDeepAt(text); at != std::string_view::npos) {
    RegisteredReport report;
    report.problems.push_back(Utf8Of(texts::kReportTooDeep) + std::to_string(at + 1) +
                              Utf8Of(texts::kReportTooDeepAt) + std::to_string(kMaxReportDepth) +
                              Utf8Of(texts::kReportTooDeepEnd) + name);
    return report;
  }
  // Parsed without exceptions: a text that is not JSON gives a discarded
  // value, and a second pass through the event interface tells where the
  // parse stopped.
  const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    ParseStop stop;
    Json::sax_parse(text.begin(), text.end(), &stop);
    RegisteredReport report;
    report.problems.push_back(Utf8Of(texts::kReportNotJson) + std::to_string(stop.at) +
                              Utf8Of(texts::kReportNotJsonAt) + name);
    return report;
  }
  return ReadDocument(doc, name);
}

RegisteredReport ReadRegisteredReport(const std::string& path) {
  // A sparse file is refused: its holes would be read as text.
  constexpr ReadBounds kBounds{std::numeric_limits<int64_t>::max(), true};
  std::string text;
  int err = 0;
  const BoundedRead read = ReadHostFileWithin(RealHostFs(), path, kBounds, text, err);
  if (read != BoundedRead::kRead) {
    RegisteredReport report;
    report.problems.push_back(
        Utf8Of(read == BoundedRead::kSparse ? texts::kFileSparse : texts::kReportUnreadable) +
        path);
    return report;
  }
  return ParseRegisteredReport(text, path);
}

}  // namespace ver4
