#include "convert/data/step_frame.h"

#include "context.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/field_stream.h"
#include "records/format.h"

namespace ver4 {

std::string InFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  path += '\\';
  path += name;
  return path;
}

std::string LineHead(int32_t sequence, std::string_view depth) {
  return RightAligned(NumberText(sequence), 3) + "," + RightAligned(depth, 7) + ",";
}

Status MissingTableFailure(std::string_view table_path) {
  return Status::Fail(Cp932Text(texts::kMissingTable) + std::string(table_path));
}

Status CompanionFile::Open(Context& ctx, const std::string& path) {
  present_ = false;
  path_ = path;
  bytes_.clear();
  offset_ = 0;
  for (std::string& field : fields_) field.clear();
  if (FileLength(ctx, path) <= 0) {
    // Missing or empty: an empty file of that name goes, and the step runs
    // without it.
    if (FileExists(ctx, path)) return DeleteFile(ctx, path);
    return Status::Ok();
  }
  Status read = ReadWholeFile(ctx, path, bytes_);
  if (!read) return read;
  data_end_ = FieldStream::DataEnd(bytes_);
  after_comma_ = false;
  present_ = true;
  return Status::Ok();
}

void CompanionFile::ReadNext(int field_count) {
  if (field_count > 100) field_count = 100;
  for (int i = 1; i <= field_count; ++i) fields_[i].clear();
  if (!present_) return;
  FieldStream stream(bytes_, offset_, data_end_, after_comma_);
  if (stream.AtEnd()) return;
  for (int i = 1; i <= field_count; ++i) {
    if (!stream.Next(fields_[i])) fields_[i].clear();
  }
  offset_ = stream.Offset();
  after_comma_ = stream.AfterComma();
}

const std::string& CompanionFile::Field(int i) const {
  static const std::string kEmpty;
  if (i < 1 || i > 100) return kEmpty;
  return fields_[i];
}

Status CompanionFile::Finish(Context& ctx) {
  if (!present_) return Status::Ok();
  present_ = false;
  return DeleteFile(ctx, path_);
}

}  // namespace ver4
