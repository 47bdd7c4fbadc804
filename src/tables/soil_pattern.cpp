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
    session.ChangeSoilTable(SoilTableId::kKishitu, WithLineAppended(kishitu->bytes, line));
    return Status::Ok();
  }
  Registration reg = ComposeRegistration(xkishitu->bytes, s, n);
  st = session.OldPatternFolder(files, patterns.OldPatternFolder);
  if (!st) return st;
  st = InsertCompositePattern(files, patterns, session, patterns.OldPatternFolder, n, alternation,
                              grid);
  if (!st) return st;
  session.ChangeSoilTable(SoilTableId::kXKishitu, std::move(reg.xkishitu));
  session.ChangeSoilTable(SoilTableId::kKishitu, WithLineAppended(kishitu->bytes, reg.record));
  pattern_code = reg.code;
  registration = {true, true, n};
  return Status::Ok();
}

}  // namespace

Registration ComposeRegistration(std::string_view xkishitu, std::string_view description,
                                 int16_t new_pattern) {
  // The lines before the first one coded 4000 or more, and from there on.
  std::string head, tail;
  head.reserve(xkishitu.size() + description.size() + 32);
  bool in_tail = false;
  double last = 0;
  FieldStream stream(xkishitu);
  std::string line;
  while (!stream.AtEnd() && stream.NextLine(line)) {
    const double v = ValueOfText(LeftChars(line, 4));
    if (v < 4000) {
      if (!IsBlankLine(line)) last = v;
    } else {
      in_tail = true;
    }
    (in_tail ? tail : head).append(line).append("\r\n");
  }

  Registration reg;
  reg.code = FourDigits(NumberText((last < 1000 ? 999.0 : last) + 1.0));
  reg.record = reg.code + "," + std::string(description) + ",    ,    ,    ," +
               FourDigits(NumberText(new_pattern));
  reg.xkishitu = std::move(head);
  reg.xkishitu.append(reg.record).append("\r\n").append(tail);
  return reg;
}

std::string WithLineAppended(std::string_view bytes, std::string_view line) {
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
  std::string out(bytes.substr(0, keep));
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append("\r\n");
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
