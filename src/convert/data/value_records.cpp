// Steps 7, 14, 15, 16 and 23: values per depth placed in fixed-width columns.
// N5.TXT (with its side files N5.hed and N5.hd2) to X5.txt, G41.TXT (with its
// companions G41A.txt and G41B.txt) to R41.txt, MITUDO.TXT to X14.txt, G72.TXT
// to R72.txt with names of L18b.txt, G9033.TXT to L202.txt.

#include <cmath>
#include <string>
#include <vector>

#include "context.h"
#include "convert/data/code_table.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "records/format.h"
#include "records/helpers.h"

namespace ver4 {

namespace {

// "00" in front, the last 3 characters kept: 5 gives 005, an empty text 00.
std::string ZeroLed3(std::string_view text) {
  return RightChars(std::string("00") + std::string(text), 3);
}

// The count of a blow-count record scaled to 30 cm: 30 / d, times k, in double
// precision and in that order, the fraction dropped toward zero; k itself when
// the interval d is 0.
double ScaledCount(double k, double d) {
  if (d == 0) return k;
  const double quotient = 30.0 / d;
  return std::trunc(quotient * k);
}

// A side file of N5.TXT carried over unchanged when it is present and not empty.
Status CarrySideFile(Context& ctx, const std::string& folder, const char* old_name,
                     const char* new_name) {
  const std::string old_path = InFolder(folder, old_name);
  int64_t length = -1;
  if (Status measured = MeasureFile(ctx, old_path, length); !measured || length <= 0) {
    return measured;
  }
  if (Status copied = CopyFile(ctx, old_path, InFolder(folder, new_name)); !copied) return copied;
  return DeleteFile(ctx, old_path);
}

}  // namespace

Status ConvertN5(Context& ctx, const std::string& folder) {
  RecordStep step(folder, "N5.TXT", "X5.txt", 10);
  // The side files are carried over once X5.txt is written, before N5.TXT is
  // deleted; they are looked at only when N5.TXT was there.
  step.before_delete = [&]() -> Status {
    if (Status hed = CarrySideFile(ctx, folder, "N5.hed", "X5.hed"); !hed) return hed;
    return CarrySideFile(ctx, folder, "N5.hd2", "X5.hd2");
  };
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    const auto& f = ctx.FieldBuffer;
    const double scaled = ScaledCount(ValueOfText(f[3]), ValueOfText(f[4]));
    WriteJoined(out, {RightAligned(TrimRight(f[3]), 3), RightAligned(NumberText(scaled), 3),
                      RightAligned(TrimRight(f[4]), 3), RightAligned(TrimRight(f[5]), 3),
                      RightAligned(TrimRight(f[6]), 3), RightAligned(TrimRight(f[7]), 3),
                      RightAligned(TrimRight(f[8]), 3), RightAligned(TrimRight(f[9]), 3),
                      RightAligned(TrimRight(f[10]), 3)});
    return Status::Ok();
  });
}

Status ConvertG41(Context& ctx, const std::string& folder) {
  CompanionFile a(InFolder(folder, "G41A.txt"), 6);
  CompanionFile b(InFolder(folder, "G41B.txt"), 4);
  RecordStep step(folder, "G41.TXT", "R41.txt", 5);
  step.companions = {&a, &b};
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    const auto& f = ctx.FieldBuffer;
    WriteJoined(out, {RightAligned(f[3], 3), RightAligned(f[4], 3), RightAligned(f[5], 3),
                      RightAligned(b.Field(3), 3), RightAligned(b.Field(4), 3),
                      RightAligned(a.Field(3), 3), RightAligned(a.Field(4), 3),
                      RightAligned(a.Field(5), 3), RightAligned(a.Field(6), 3)});
    return Status::Ok();
  });
}

Status ConvertMitudo(Context& ctx, const std::string& folder) {
  RecordStep step(folder, "MITUDO.TXT", "X14.txt", 4);
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    WriteJoined(out, {ctx.FieldBuffer[3], ctx.FieldBuffer[4], "   ", "           "});
    return Status::Ok();
  });
}

Status ConvertG72(Context& ctx, const std::string& folder) {
  // L18b.txt is read once, when the first non-zero code needs it.
  CodeTable names(ctx.PatternFolder + "L18b.txt");
  RecordStep step(folder, "G72.TXT", "R72.txt", 6);
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    const auto& f = ctx.FieldBuffer;
    const double code = ValueOfText(f[5]);
    std::string name;
    if (code != 0) {
      if (Status read = names.Load(ctx); !read) return read;
      name = names.FirstMatchName(code);
    }
    WriteJoined(out, {RightAligned(TrimLeft(f[3]), 3), ZeroLed3(TrimLeft(f[4])), "",
                      ZeroLed3(TrimLeft(f[5])), LeftBytes(name + "   ", 3), f[6]});
    return Status::Ok();
  });
}

Status ConvertG9033(Context& ctx, const std::string& folder) {
  RecordStep step(folder, "G9033.TXT", "L202.txt", 6);
  return ConvertRecords(ctx, step, [&](OutputFile& out) {
    // Depth and value, then eleven fields of nine blanks.
    std::vector<std::string> fields(13, std::string(9, ' '));
    fields[0] = RightAligned(ctx.FieldBuffer[3], 7);
    fields[1] = RightAligned(ctx.FieldBuffer[6], 9);
    WriteJoined(out, fields);
    return Status::Ok();
  });
}

}  // namespace ver4
