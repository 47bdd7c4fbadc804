#include "tables/text_table.h"

#include <utility>

#include "platform/files.h"
#include "records/field_stream.h"

namespace ver4 {

void TextTable::Parse(std::string new_path, bool new_present, std::string new_bytes) {
  path = std::move(new_path);
  present = new_present;
  bytes = std::move(new_bytes);
  rows.clear();
  first_row_of_name.clear();
  FieldStream fields(bytes);
  while (!fields.AtEnd()) {
    // One call for the six fields of a row; those an incomplete last record
    // lacks stay empty.
    TextRow row;
    fields.NextFields(row.data(), static_cast<int>(row.size()));
    first_row_of_name.emplace(row[1], rows.size());
    rows.push_back(std::move(row));
  }
  parsed = true;
}

const TextRow* TextTable::FindName(const std::string& name) const {
  auto it = first_row_of_name.find(name);
  return it == first_row_of_name.end() ? nullptr : &rows[it->second];
}

Status ReadTextTable(FileServices& ctx, const std::string& path, TextTable& table) {
  if (!FileExists(ctx, path)) {
    if (!(table.parsed && table.path == path && !table.present)) table.Parse(path, false, "");
    return Status::Ok();
  }
  std::string bytes;
  Status st = ReadWholeFile(ctx, path, bytes);
  if (!st) return st;
  if (table.parsed && table.path == path && table.present && table.bytes == bytes) {
    return Status::Ok();
  }
  table.Parse(path, true, std::move(bytes));
  return Status::Ok();
}

}  // namespace ver4
