#include "convert/data/code_table.h"

#include "context.h"
#include "platform/files.h"
#include "records/format.h"

namespace ver4 {

Status ReadCodeTable(Context& ctx, const std::string& path, int field_count,
                     std::vector<Record>& records) {
  int64_t length = -1;
  if (Status measured = MeasureFile(ctx, path, length); !measured) return measured;
  if (length < 0) return MissingTableFailure(path);
  return ReadWholeRecords(ctx, path, field_count, records);
}

Status CodeTable::Load(Context& ctx) {
  if (loaded_) return Status::Ok();
  std::vector<Record> rows;
  if (Status read = ReadCodeTable(ctx, path_, fields_per_row_, rows); !read) return read;
  for (const Record& row : rows) {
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

}  // namespace ver4
