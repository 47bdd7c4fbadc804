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

std::vector<std::vector<std::string>> SplitRecords(std::string_view bytes, int field_count) {
  std::vector<std::vector<std::string>> records;
  FieldStream stream(bytes);
  while (!stream.AtEnd()) {
    const std::size_t before = stream.Offset();
    std::vector<std::string> record(static_cast<std::size_t>(field_count));
    for (std::string& field : record) stream.Next(field);
    // A stream that did not move would never end; it cannot, but never hang on it.
    if (stream.Offset() == before) break;
    records.push_back(std::move(record));
  }
  return records;
}

Status ReadCodeTable(Context& ctx, const std::string& path, int field_count,
                     std::vector<std::vector<std::string>>& records) {
  if (!FileExists(ctx, path)) return MissingTableFailure(path);
  std::string bytes;
  Status read = ReadWholeFile(ctx, path, bytes);
  if (!read) return read;
  records = SplitRecords(bytes, field_count);
  return Status::Ok();
}

Status CodeTable::Load(Context& ctx) {
  if (loaded_) return Status::Ok();
  std::vector<std::vector<std::string>> rows;
  if (Status read = ReadCodeTable(ctx, path_, fields_per_row_, rows); !read) return read;
  for (const std::vector<std::string>& row : rows) {
    const double code = ValueOfText(row[0]);
    const std::string& name = row[static_cast<std::size_t>(name_field_ - 1)];
    last_[code] = name;
    first_.emplace(code, name);
  }
  loaded_ = true;
  return Status::Ok();
}

namespace {
const std::string kNoName;
}  // namespace

const std::string& CodeTable::LastMatchName(double key) const {
  if (key == 0) return kNoName;
  auto it = last_.find(key);
  return it == last_.end() ? kNoName : it->second;
}

const std::string& CodeTable::FirstMatchName(double key) const {
  auto it = first_.find(key);
  return it == first_.end() ? kNoName : it->second;
}

Status ConvertRecords(Context& ctx, const RecordStep& step, bool* present) {
  if (present) *present = false;
  if (OpenRecordFile(ctx, step.old_path) != 0) return Status::Ok();
  if (present) *present = true;
  RecordFileCloser closer(ctx);
  OutputFile out;
  if (Status created = out.Create(ctx, step.new_path); !created) return created;
  if (step.before_records) {
    if (Status ready = step.before_records(); !ready) return ready;
  }
  int32_t sequence = 0;
  std::string line;
  for (;;) {
    ReadRecord(ctx, step.field_count, kStepSlot);
    if (ctx.RecordPositions[kStepSlot] == kEndMark) break;
    ++sequence;
    line.clear();
    if (Status converted = step.convert(sequence, line); !converted) return converted;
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
