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

void AppendColumns(std::string& line, const std::string* columns, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ',';
    line += columns[i];
  }
  line += "\r\n";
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
  if (FileSize(ctx, old_path) <= 0) return Status::Ok();
  if (Status copied = CopyFile(ctx, old_path, InFolder(folder, new_name)); !copied) return copied;
  return DeleteFile(ctx, old_path);
}

}  // namespace

Status ConvertN5(Context& ctx, const std::string& folder) {
  RecordStep step;
  step.old_path = InFolder(folder, "N5.TXT");
  step.new_path = InFolder(folder, "X5.txt");
  step.field_count = 10;
  step.convert = [&](int32_t sequence, std::string& line) -> Status {
    const auto& f = ctx.FieldBuffer;
    const double scaled = ScaledCount(ValueOfText(f[3]), ValueOfText(f[4]));
    const std::string columns[9] = {
        RightAligned(TrimRight(f[3]), 3),  RightAligned(NumberText(scaled), 3),
        RightAligned(TrimRight(f[4]), 3),  RightAligned(TrimRight(f[5]), 3),
        RightAligned(TrimRight(f[6]), 3),  RightAligned(TrimRight(f[7]), 3),
        RightAligned(TrimRight(f[8]), 3),  RightAligned(TrimRight(f[9]), 3),
        RightAligned(TrimRight(f[10]), 3),
    };
    line += LineHead(sequence, f[2]);
    AppendColumns(line, columns, 9);
    return Status::Ok();
  };
  // The side files are carried over once X5.txt is written, before N5.TXT is
  // deleted; they are looked at only when N5.TXT was there.
  step.before_delete = [&]() -> Status {
    if (Status hed = CarrySideFile(ctx, folder, "N5.hed", "X5.hed"); !hed) return hed;
    return CarrySideFile(ctx, folder, "N5.hd2", "X5.hd2");
  };
  return ConvertRecords(ctx, step);
}

Status ConvertG41(Context& ctx, const std::string& folder) {
  CompanionFile a;
  CompanionFile b;
  RecordStep step;
  step.old_path = InFolder(folder, "G41.TXT");
  step.new_path = InFolder(folder, "R41.txt");
  step.field_count = 5;
  step.before_records = [&]() -> Status {
    if (Status opened = a.Open(ctx, InFolder(folder, "G41A.txt")); !opened) return opened;
    return b.Open(ctx, InFolder(folder, "G41B.txt"));
  };
  step.convert = [&](int32_t sequence, std::string& line) -> Status {
    if (a.Present()) a.ReadNext(6);
    if (b.Present()) b.ReadNext(4);
    const auto& f = ctx.FieldBuffer;
    const std::string columns[9] = {
        RightAligned(f[3], 3),       RightAligned(f[4], 3),       RightAligned(f[5], 3),
        RightAligned(b.Field(3), 3), RightAligned(b.Field(4), 3), RightAligned(a.Field(3), 3),
        RightAligned(a.Field(4), 3), RightAligned(a.Field(5), 3), RightAligned(a.Field(6), 3),
    };
    line += LineHead(sequence, f[2]);
    AppendColumns(line, columns, 9);
    return Status::Ok();
  };
  step.after_delete = [&]() -> Status {
    if (Status done = a.Finish(ctx); !done) return done;
    return b.Finish(ctx);
  };
  return ConvertRecords(ctx, step);
}

Status ConvertMitudo(Context& ctx, const std::string& folder) {
  RecordStep step;
  step.old_path = InFolder(folder, "MITUDO.TXT");
  step.new_path = InFolder(folder, "X14.txt");
  step.field_count = 4;
  step.convert = [&](int32_t sequence, std::string& line) -> Status {
    const auto& f = ctx.FieldBuffer;
    line += LineHead(sequence, f[2]);
    line += f[3];
    line += ',';
    line += f[4];
    line += ",   ,           \r\n";
    return Status::Ok();
  };
  return ConvertRecords(ctx, step);
}

Status ConvertG72(Context& ctx, const std::string& folder) {
  // L18b.txt is read once, when the first non-zero code needs it.
  CodeTable names(ctx.PatternFolder + "L18b.txt");
  RecordStep step;
  step.old_path = InFolder(folder, "G72.TXT");
  step.new_path = InFolder(folder, "R72.txt");
  step.field_count = 6;
  step.convert = [&](int32_t sequence, std::string& line) -> Status {
    const auto& f = ctx.FieldBuffer;
    const double code = ValueOfText(f[5]);
    std::string name;
    if (code != 0) {
      if (Status read = names.Load(ctx); !read) return read;
      name = names.FirstMatchName(code);
    }
    const std::string columns[6] = {
        RightAligned(TrimLeft(f[3]), 3), ZeroLed3(TrimLeft(f[4])),   std::string(),
        ZeroLed3(TrimLeft(f[5])),        LeftBytes(name + "   ", 3), f[6],
    };
    line += LineHead(sequence, f[2]);
    AppendColumns(line, columns, 6);
    return Status::Ok();
  };
  return ConvertRecords(ctx, step);
}

Status ConvertG9033(Context& ctx, const std::string& folder) {
  RecordStep step;
  step.old_path = InFolder(folder, "G9033.TXT");
  step.new_path = InFolder(folder, "L202.txt");
  step.field_count = 6;
  step.convert = [&](int32_t sequence, std::string& line) -> Status {
    const auto& f = ctx.FieldBuffer;
    line += LineHead(sequence, f[2]);
    line += RightAligned(f[3], 7);
    line += ',';
    line += RightAligned(f[6], 9);
    line += ',';
    for (int i = 0; i < 10; ++i) line += "         ,";
    line += "         \r\n";
    return Status::Ok();
  };
  return ConvertRecords(ctx, step);
}

}  // namespace ver4
