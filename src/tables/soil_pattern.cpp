#include "tables/soil_pattern.h"

#include "platform/cp932.h"
#include "platform/files.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "tables/composite_pattern.h"
#include "tables/pattern_data.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"
#include "tables/pattern_session.h"
#include "tables/text_table.h"

namespace ver4 {
namespace {

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string FourDigits(std::string number_text) {
  return ZeroPadded(TrimLeft(number_text), 4);
}

// In the session: the lookup of s (not blank) in both tables, and the
// registration of s when neither holds it, as the pattern files stand then.
Status ResolveInSession(FileServices& files, PatternData& patterns, PatternSession& session,
                        const std::string& s, std::string& pattern_code, int16_t alternation,
                        const OldPatternGrid& grid, SoilRegistration& registration) {
  const TextTable* kishitu = nullptr;
  Status st = session.SoilTable(files, SoilTableId::kKishitu, kishitu);
  if (!st) return st;
  // The longest name contained in s matters only when it is s itself, and then
  // it is the first record whose name is s: a name contained in s on character
  // boundaries and as long as s in characters is s.
  if (const TextRow* row = kishitu->FindName(s)) {
    pattern_code = (*row)[0];
    return Status::Ok();
  }
  std::vector<ControlRecord>* control = nullptr;
  st = session.KsControl(files, control);
  if (!st) return st;
  const int16_t n = NewPatternNumber(PatternNumbers(*control));
  const TextTable* xkishitu = nullptr;
  st = session.SoilTable(files, SoilTableId::kXKishitu, xkishitu);
  if (!st) return st;
  if (const TextRow* row = xkishitu->FindName(s)) {
    std::string line;
    for (std::size_t i = 0; i < row->size(); ++i) {
      if (i > 0) line += ',';
      line += (*row)[i];
    }
    pattern_code = (*row)[0];
    registration = {true, false, static_cast<int16_t>(ValueOfText((*row)[5]))};
    session.AppendSoilLine(SoilTableId::kKishitu, line);
    return Status::Ok();
  }
  st = session.OldPatternFolder(files, patterns.OldPatternFolder);
  if (!st) return st;
  st = InsertCompositePattern(files, patterns, session, patterns.OldPatternFolder, n, alternation,
                              grid);
  if (!st) return st;
  std::string code, record;
  session.RegisterInXKishitu(s, n, code, record);
  session.AppendSoilLine(SoilTableId::kKishitu, record);
  pattern_code = std::move(code);
  registration = {true, true, n};
  return Status::Ok();
}

}  // namespace

RegistrationPoint RewriteForRegistration(std::string_view xkishitu, std::string& out) {
  // The lines before the first one coded 4000 or more, and from there on.
  RegistrationPoint point;
  out.clear();
  out.reserve(xkishitu.size() + 64);
  bool in_tail = false;
  FieldStream stream(xkishitu);
  std::string line;
  while (!stream.AtEnd() && stream.NextLine(line)) {
    const double v = ValueOfText(LeftChars(line, 4));
    if (v < 4000) {
      if (!IsBlankLine(line)) {
        point.last = v;
        point.last_in_tail = in_tail;
      }
    } else if (!in_tail) {
      in_tail = true;
      point.split = out.size();
    }
    out.append(line).append("\r\n");
  }
  if (!in_tail) point.split = out.size();
  return point;
}

bool RegisterAt(RegistrationPoint& point, std::string_view description, int16_t new_pattern,
                std::string& code, std::string& record) {
  code = FourDigits(NumberText((point.last < 1000 ? 999.0 : point.last) + 1.0));
  record = code + "," + std::string(description) + ",    ,    ,    ," +
           FourDigits(NumberText(new_pattern));
  // The record read as a line of the rewritten file: before the first line
  // coded 4000 or more when its own code is below 4000, else that first line.
  const double v = ValueOfText(LeftChars(record, 4));
  if (v < 4000) {
    point.split += record.size() + 2;
    if (!point.last_in_tail) point.last = v;
  }
  return record.find_first_of("\r\n") == std::string::npos;
}

Registration ComposeRegistration(std::string_view xkishitu, std::string_view description,
                                 int16_t new_pattern) {
  Registration reg;
  RegistrationPoint point = RewriteForRegistration(xkishitu, reg.xkishitu);
  const std::size_t at = point.split;
  RegisterAt(point, description, new_pattern, reg.code, reg.record);
  reg.xkishitu.insert(at, reg.record + "\r\n");
  return reg;
}

AppendPlace PlaceOfAppendedLine(std::string_view bytes) {
  std::size_t end = bytes.size();
  if (end > 0 && bytes[end - 1] == '\x1A') --end;
  // Blank lines after the last record are where the file ends for every
  // reader; the new line takes their place, since a line after them would be
  // read shifted by one empty field per blank line. The last record keeps the
  // rest of its line and its own line end.
  std::size_t last = end;
  while (last > 0 &&
         (bytes[last - 1] == ' ' || bytes[last - 1] == '\r' || bytes[last - 1] == '\n')) {
    --last;
  }
  std::size_t keep = last;
  while (keep < end && bytes[keep] != '\r' && bytes[keep] != '\n') ++keep;
  if (keep < end)
    keep += (bytes[keep] == '\r' && keep + 1 < end && bytes[keep + 1] == '\n') ? 2 : 1;
  if (last == 0) keep = 0;
  return {keep, keep > 0 && bytes[keep - 1] != '\n' && bytes[keep - 1] != '\r'};
}

std::string WithLineAppended(std::string_view bytes, std::string_view line) {
  const AppendPlace place = PlaceOfAppendedLine(bytes);
  std::string out(bytes.substr(0, place.keep));
  if (place.line_end_first) out.append("\r\n");
  out.append(line).append("\r\n");
  return out;
}

Status ResolveSoilPattern(FileServices& files, PatternData& patterns, PatternSession* session,
                          const std::string& description, std::string& pattern_code,
                          int16_t alternation, const OldPatternGrid& grid,
                          SoilRegistration* registration) {
  const std::string s = Trim(description);
  if (s.empty()) return Status::Ok();

  if (session == nullptr || !session->Active()) {
    // Most layers name a soil that KISHITU.TXT already holds: reading it needs
    // no lock, since every writer replaces the file whole.
    TextTable& kishitu = patterns.TableFiles.kishitu;
    Status st = ReadTextTable(files, patterns.PatternFolder + std::string(kKishituName), kishitu);
    if (!st) return st;
    if (const TextRow* row = kishitu.FindName(s)) {
      pattern_code = (*row)[0];
      return Status::Ok();
    }
  }
  std::string code;
  SoilRegistration registered;
  Status st = InPatternSession(files, patterns, session, [&](PatternSession& in) {
    registered = {};
    return ResolveInSession(files, patterns, in, s, code, alternation, grid, registered);
  });
  if (!st) return st;
  pattern_code = std::move(code);
  if (registration != nullptr) *registration = registered;
  return Status::Ok();
}

}  // namespace ver4
