// Steps 3, 4 and 17: code-described records. N11.TXT, N3.TXT (with its
// companion N3_1.txt) and N13.TXT carry numeric codes per depth; their new
// files X11.txt, X3.txt and R13.txt spell them out with the names of the code
// tables l10.txt and L4.txt of the pattern-data folder.

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "context.h"
#include "convert/data/code_table.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "records/format.h"

namespace ver4 {

namespace {

// A code group made exactly six characters long: blanks appended, the first six
// characters kept.
std::string SixCharacters(std::string_view group) {
  return LeftAligned(group, 6);
}

// The names of the three two-character codes of a six-character group, joined.
// Each pair is taken as a number and rounded to a whole one; 0 is no code.
std::string GroupNames(const CodeTable& table, const std::string& group) {
  std::string names;
  for (std::size_t place = 0; place < 3; ++place) {
    const int16_t code = RoundToInt16(ValueOfText(MidChars(group, 2 * place, 2)));
    names += table.LastMatchName(code);
  }
  return names;
}

// The three keys of an N11 code x: its hundreds (123 gives 100), its tens (120;
// 0 when the tens digit is 0) and x itself (0 when the units digit is 0).
std::array<double, 3> HierarchyKeys(double x) {
  const double hundreds = 100 * std::trunc(x / 100);
  const double tens_part = std::trunc(x / 10);
  const double tens = std::fmod(tens_part, 10) != 0 ? 10 * tens_part : 0;
  const double full = std::fmod(std::trunc(x), 10) != 0 ? x : 0;
  return {hundreds, tens, full};
}

}  // namespace

Status ConvertN11(Context& ctx, const std::string& folder) {
  CodeTable table(ctx.PatternFolder + "l10.txt");
  RecordStep step(folder, "N11.TXT", "X11.txt", 4);
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    if (Status s = table.Load(ctx); !s) return s;
    const FieldBufferType& f = ctx.FieldBuffer;
    std::string description;
    for (double key : HierarchyKeys(ValueOfText(f[3]))) description += table.LastMatchName(key);
    WriteJoined(out, {ZeroPadded(TrimLeft(f[3]), 3), description, f[4]});
    return Status::Ok();
  });
}

Status ConvertN3(Context& ctx, const std::string& folder) {
  CodeTable table(ctx.PatternFolder + "L4.txt");
  CompanionFile companion(InFolder(folder, "N3_1.txt"), 3);
  RecordStep step(folder, "N3.TXT", "X3.txt", 4);
  step.companions = {&companion};
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    if (Status s = table.Load(ctx); !s) return s;
    const std::string first = SixCharacters(ctx.FieldBuffer[3]);
    const std::string second = SixCharacters(ctx.FieldBuffer[4]);
    WriteJoined(out, {first, GroupNames(table, first), second, GroupNames(table, second),
                      companion.Field(3)});
    return Status::Ok();
  });
}

Status ConvertN13(Context& ctx, const std::string& folder) {
  CodeTable table(ctx.PatternFolder + "L4.txt");
  RecordStep step(folder, "N13.TXT", "R13.txt", 3);
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    if (Status s = table.Load(ctx); !s) return s;
    const std::string group = SixCharacters(ctx.FieldBuffer[3]);
    WriteJoined(out, {group, GroupNames(table, group)});
    return Status::Ok();
  });
}

}  // namespace ver4
