// Code-described records: N11.TXT, N3.TXT (with its companion N3_1.txt) and
// N13.TXT carry numeric codes per depth; the new lines spell them out with the
// names of the code tables l10.txt and L4.txt of the pattern-data folder.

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
#include "records/field_stream.h"
#include "records/format.h"
#include "records/record_file.h"

namespace ver4 {

namespace {

constexpr int kSlot = 0;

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

// Deletes the converted old file once its new file has been written.
Status Finish(Context& ctx, OutputFile& out, const std::string& old_path) {
  CloseRecordFile(ctx);
  if (Status s = out.Close(); !s) return s;
  return DeleteFile(ctx, old_path);
}

}  // namespace

Status ConvertN11(Context& ctx, const std::string& folder) {
  const std::string old_path = InFolder(folder, "N11.TXT");
  if (OpenRecordFile(ctx, old_path) != 0) return Status::Ok();
  RecordFileCloser closer(ctx);
  int32_t sequence = 0;
  OutputFile out;
  if (Status s = out.Create(ctx, InFolder(folder, "X11.txt")); !s) return s;
  CodeTable table(ctx.PatternFolder + "l10.txt");

  for (;;) {
    ReadRecord(ctx, 4, kSlot);
    if (ctx.RecordPositions[kSlot] == kEndMark) break;
    const FieldBufferType& f = ctx.FieldBuffer;
    if (Status s = table.Load(ctx); !s) return s;

    std::string description;
    for (double key : HierarchyKeys(ValueOfText(f[3]))) description += table.LastMatchName(key);

    ++sequence;
    out.Write(LineHead(sequence, f[2]));
    out.Write(ZeroPadded(TrimLeft(f[3]), 3));
    out.Write(",");
    out.Write(description);
    out.Write(",");
    out.Write(f[4]);
    out.WriteLineEnd();
  }
  return Finish(ctx, out, old_path);
}

Status ConvertN3(Context& ctx, const std::string& folder) {
  const std::string old_path = InFolder(folder, "N3.TXT");
  if (OpenRecordFile(ctx, old_path) != 0) return Status::Ok();
  RecordFileCloser closer(ctx);
  int32_t sequence = 0;
  OutputFile out;
  if (Status s = out.Create(ctx, InFolder(folder, "X3.txt")); !s) return s;
  CompanionFile companion;
  if (Status s = companion.Open(ctx, InFolder(folder, "N3_1.txt")); !s) return s;
  CodeTable table(ctx.PatternFolder + "L4.txt");

  for (;;) {
    ReadRecord(ctx, 4, kSlot);
    if (ctx.RecordPositions[kSlot] == kEndMark) break;
    const FieldBufferType& f = ctx.FieldBuffer;

    std::string companion_text;
    if (companion.Present()) {
      companion.ReadNext(3);
      companion_text = companion.Field(3);
    }
    if (Status s = table.Load(ctx); !s) return s;
    const std::string first = SixCharacters(f[3]);
    const std::string second = SixCharacters(f[4]);

    ++sequence;
    out.Write(LineHead(sequence, f[2]));
    out.Write(first);
    out.Write(",");
    out.Write(GroupNames(table, first));
    out.Write(",");
    out.Write(second);
    out.Write(",");
    out.Write(GroupNames(table, second));
    out.Write(",");
    out.Write(companion_text);
    out.WriteLineEnd();
  }
  if (Status s = Finish(ctx, out, old_path); !s) return s;
  return companion.Finish(ctx);
}

Status ConvertN13(Context& ctx, const std::string& folder) {
  const std::string old_path = InFolder(folder, "N13.TXT");
  if (OpenRecordFile(ctx, old_path) != 0) return Status::Ok();
  RecordFileCloser closer(ctx);
  int32_t sequence = 0;
  OutputFile out;
  if (Status s = out.Create(ctx, InFolder(folder, "R13.txt")); !s) return s;
  CodeTable table(ctx.PatternFolder + "L4.txt");

  for (;;) {
    ReadRecord(ctx, 3, kSlot);
    if (ctx.RecordPositions[kSlot] == kEndMark) break;
    const FieldBufferType& f = ctx.FieldBuffer;
    if (Status s = table.Load(ctx); !s) return s;
    const std::string group = SixCharacters(f[3]);

    ++sequence;
    out.Write(LineHead(sequence, f[2]));
    out.Write(group);
    out.Write(",");
    out.Write(GroupNames(table, group));
    out.WriteLineEnd();
  }
  return Finish(ctx, out, old_path);
}

}  // namespace ver4
