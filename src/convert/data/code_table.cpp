#include "convert/data/code_table.h"

#include "context.h"
#include "convert/data/step_frame.h"
#include "platform/files.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "records/record_file.h"

namespace ver4 {

namespace {
// The reading loop slot of RecordPositions that the converting steps use.
constexpr int kStepSlot = 1;
}  // namespace

Status ReadCodeTable(Context& ctx, const std::string& table_path, int fields_per_row,
                     int name_field, std::vector<CodeRow>& rows) {
  rows.clear();
  std::string bytes;
  if (!FileExists(ctx, table_path)) return MissingTableFailure(table_path);
  if (Status read = ReadWholeFile(ctx, table_path, bytes); !read) return read;
  FieldStream stream(bytes);
  std::string field;
  while (!stream.AtEnd()) {
    CodeRow row;
    for (int i = 1; i <= fields_per_row; ++i) {
      field.clear();
      if (!stream.Next(field)) break;
      if (i == 1) row.code = ValueOfText(field);
      if (i == name_field) row.name = field;
    }
    rows.push_back(std::move(row));
  }
  return Status::Ok();
}

std::string LastMatchName(const std::vector<CodeRow>& rows, double key) {
  std::string name;
  if (key == 0) return name;
  for (const CodeRow& row : rows) {
    if (row.code == key) name = row.name;
  }
  return name;
}

std::string FirstMatchName(const std::vector<CodeRow>& rows, double key) {
  for (const CodeRow& row : rows) {
    if (row.code == key) return row.name;
  }
  return {};
}

Status ConvertRecords(Context& ctx, const RecordStep& step, bool* present) {
  if (present) *present = false;
  if (OpenRecordFile(ctx, step.old_path) != 0) return Status::Ok();
  if (present) *present = true;
  OutputFile out;
  if (Status created = out.Create(ctx, step.new_path); !created) {
    CloseRecordFile(ctx);
    return created;
  }
  if (step.before_records) {
    if (Status ready = step.before_records(); !ready) {
      CloseRecordFile(ctx);
      return ready;
    }
  }
  int32_t sequence = 0;
  std::string line;
  for (;;) {
    ReadRecord(ctx, step.field_count, kStepSlot);
    if (ctx.RecordPositions[kStepSlot] == kEndMark) break;
    ++sequence;
    line.clear();
    if (Status converted = step.convert(sequence, line); !converted) {
      CloseRecordFile(ctx);
      return converted;
    }
    out.Write(line);
  }
  CloseRecordFile(ctx);
  if (Status written = out.Close(); !written) return written;
  if (step.before_delete) {
    if (Status ready = step.before_delete(); !ready) return ready;
  }
  if (Status deleted = DeleteFile(ctx, step.old_path); !deleted) return deleted;
  if (step.after_delete) return step.after_delete();
  return Status::Ok();
}

}  // namespace ver4
