#include "tables/soil_pattern.h"

#include "platform/cp932.h"
#include "platform/files.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "tables/composite_pattern.h"
#include "tables/pattern_data.h"
#include "tables/pattern_files.h"
#include "tables/pattern_folder.h"
#include "tables/text_table.h"

namespace ver4 {
namespace {

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string FourDigits(std::string number_text) {
  return ZeroPadded(TrimLeft(number_text), 4);
}

// What a lookup found, and what it will write.
struct SoilCodePlan {
  SoilCodeResult result;
  std::string kishitu_line;  // appended to KISHITU.TXT (outcomes 1 and 2)
  std::string xkishitu;      // the new XKISHITU.TXT (outcome 1)
};

// With the lock held: the lookup of s (not blank) in both tables, and what a
// registration with pattern number n would write.
Status PlanSoilCode(PatternData& ctx, const std::string& s, int16_t n, SoilCodePlan& plan) {
  TextTableCache& tables = ctx.TableFiles;
  Status st = ReadTextTable(ctx, ctx.PatternFolder + std::string(kKishituName), tables.kishitu);
  if (!st) return st;
  // The longest name contained in s matters only when it is s itself, and then
  // it is the first record whose name is s: a name contained in s on character
  // boundaries and as long as s in characters is s.
  if (const TextRow* row = tables.kishitu.FindName(s)) {
    plan.result = {(*row)[0], kSoilInKishitu};
    return Status::Ok();
  }
  st = ReadTextTable(ctx, ctx.PatternFolder + std::string(kXKishituName), tables.xkishitu);
  if (!st) return st;
  if (const TextRow* row = tables.xkishitu.FindName(s)) {
    plan.result = {(*row)[0], kSoilInXKishitu};
    std::string line;
    for (std::size_t i = 0; i < row->size(); ++i) {
      if (i > 0) line += ',';
      line += (*row)[i];
    }
    plan.kishitu_line = std::move(line);
    return Status::Ok();
  }
  Registration reg = ComposeRegistration(tables.xkishitu.bytes, s, n);
  plan.result = {reg.code, kSoilRegistered};
  plan.kishitu_line = std::move(reg.record);
  plan.xkishitu = std::move(reg.xkishitu);
  return Status::Ok();
}

// With the lock held: writes XKISHITU.TXT, then KISHITU.TXT, as planned.
Status ApplySoilCodePlan(PatternData& ctx, const SoilCodePlan& plan) {
  TextTableCache& tables = ctx.TableFiles;
  if (plan.result.outcome == kSoilRegistered) {
    const std::string path = ctx.PatternFolder + std::string(kXKishituName);
    const ReplaceStatus st = ReplaceFileSafely(ctx, path, plan.xkishitu);
    // A table replaced but not made durable holds the new rows all the same:
    // the rows kept are those of the file as it stands, and the registration
    // stops there with the failure.
    if (st.replaced) tables.xkishitu.Parse(path, true, plan.xkishitu);
    if (!st) return st;
  }
  if (plan.result.outcome != kSoilInKishitu) {
    const std::string path = ctx.PatternFolder + std::string(kKishituName);
    std::string bytes = WithLineAppended(tables.kishitu.bytes, plan.kishitu_line);
    const ReplaceStatus st = ReplaceFileSafely(ctx, path, bytes);
    if (st.replaced) tables.kishitu.Parse(path, true, std::move(bytes));
    if (!st) return st;
  }
  return Status::Ok();
}

// The KS pattern numbers of KSPCNTL.DAT as it stands (every whole record).
Status ReadKsPatternNumbers(PatternData& ctx, std::vector<int16_t>& numbers) {
  const std::string path = ctx.PatternFolder + std::string(kKsControlName);
  numbers.clear();
  if (!FileExists(ctx, path)) return Status::Ok();
  std::string bytes;
  Status st = ReadWholeFile(ctx, path, bytes);
  if (!st) return st;
  numbers = PatternNumbers(ParseControlRecords(bytes));
  return Status::Ok();
}

}  // namespace

Registration ComposeRegistration(std::string_view xkishitu, std::string_view description,
                                 int16_t new_pattern) {
  std::vector<std::string> lines;
  std::size_t insert_at = std::string::npos;
  double last = 0;
  FieldStream stream(xkishitu);
  std::string line;
  while (!stream.AtEnd() && stream.NextLine(line)) {
    const double v = ValueOfText(LeftChars(line, 4));
    if (v < 4000) {
      if (!IsBlankLine(line)) last = v;
    } else if (insert_at == std::string::npos) {
      insert_at = lines.size();
    }
    lines.push_back(line);
  }
  if (insert_at == std::string::npos) insert_at = lines.size();

  Registration reg;
  reg.code = FourDigits(NumberText((last < 1000 ? 999.0 : last) + 1.0));
  reg.record = reg.code + "," + std::string(description) + ",    ,    ,    ," +
               FourDigits(NumberText(new_pattern));
  std::string& out = reg.xkishitu;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    if (i == insert_at) out.append(reg.record).append("\r\n");
    if (i < lines.size()) out.append(lines[i]).append("\r\n");
  }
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

Status ResolveSoilPattern(PatternData& ctx, const std::string& description,
                          std::string& pattern_code, int16_t alternation,
                          const OldPatternGrid& grid) {
  const std::string s = Trim(description);
  if (s.empty()) return Status::Ok();

  // Most layers name a soil that KISHITU.TXT already holds: reading it needs no
  // lock, since every writer replaces the file whole.
  TextTable& kishitu = ctx.TableFiles.kishitu;
  Status st = ReadTextTable(ctx, ctx.PatternFolder + std::string(kKishituName), kishitu);
  if (!st) return st;
  if (const TextRow* row = kishitu.FindName(s)) {
    pattern_code = (*row)[0];
    return Status::Ok();
  }

  FolderLock lock;
  st = LockPatternFolder(ctx, ctx.PatternFolder, lock);
  if (!st) return st;
  std::vector<int16_t> numbers;
  st = ReadKsPatternNumbers(ctx, numbers);
  if (!st) return st;
  const int16_t n = NewPatternNumber(numbers);
  SoilCodePlan plan;
  st = PlanSoilCode(ctx, s, n, plan);
  if (!st) return st;
  if (plan.result.outcome == kSoilRegistered) {
    ctx.OldPatternFolder = ReadOldPatternFolderSetting(ctx);
    st = AddCompositePattern(ctx, ctx.OldPatternFolder, n, alternation, grid);
    if (!st) return st;
  }
  st = ApplySoilCodePlan(ctx, plan);
  if (!st) return st;
  pattern_code = plan.result.code;
  return Status::Ok();
}

}  // namespace ver4
