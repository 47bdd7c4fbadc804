#include "tables/text_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "records/field_stream.h"

namespace ver4 {

void TextTable::Parse(std::string new_path, bool new_present, std::string new_bytes) {
  path = std::move(new_path);
  present = new_present;
  bytes = std::move(new_bytes);
  rows.clear();
  row_ends_.clear();
  first_row_of_name.clear();
  ParseFrom(0, false);
}

void TextTable::Update(std::string new_bytes) {
  // The length of the bytes that old and new begin with, compared a block at
  // a time.
  const std::size_t common = std::min(bytes.size(), new_bytes.size());
  std::size_t shared = 0;
  constexpr std::size_t kBlock = 4096;
  while (shared + kBlock <= common &&
         std::memcmp(bytes.data() + shared, new_bytes.data() + shared, kBlock) == 0) {
    shared += kBlock;
  }
  while (shared < common && bytes[shared] == new_bytes[shared]) ++shared;
  bytes = std::move(new_bytes);
  ParseAfterShared(shared);
}

void TextTable::Splice(std::size_t at, std::size_t erase, std::string_view insert) {
  bytes.replace(at, erase, insert);
  ParseAfterShared(at);
}

void TextTable::ParseAfterShared(std::size_t shared) {
  // A row whose sixth field ended at a comma or line end within the shared
  // bytes, with the byte after it shared too (a CR there may be followed by
  // the LF of the same line end), reads the same from the new bytes, and so
  // does every row before it (the row ends ascend; only the last row can be
  // open). When no data follows the shared bytes, everything is split again:
  // the end of the data may then fall inside a kept row.
  std::size_t keep = 0;
  if (shared > 0 && shared < FieldStream::DataEnd(bytes)) {
    keep = static_cast<std::size_t>(
        std::upper_bound(row_ends_.begin(), row_ends_.end(), shared - 1) - row_ends_.begin());
  }
  for (std::size_t i = keep; i < rows.size(); ++i) {
    auto it = first_row_of_name.find(rows[i][1]);
    if (it != first_row_of_name.end() && it->second >= keep) first_row_of_name.erase(it);
  }
  rows.resize(keep);
  row_ends_.resize(keep);
  present = true;
  const std::size_t offset = keep > 0 ? row_ends_[keep - 1] : 0;
  ParseFrom(offset, offset > 0 && bytes[offset - 1] == ',');
}

void TextTable::ParseFrom(std::size_t offset, bool after_comma) {
  const std::size_t data_end = FieldStream::DataEnd(bytes);
  FieldStream fields(bytes, offset, data_end, after_comma);
  while (!fields.AtEnd()) {
    // One call for the six fields of a row; those an incomplete last record
    // lacks stay empty.
    TextRow row;
    const bool whole =
        fields.NextFields(row.data(), static_cast<int>(row.size())) == static_cast<int>(row.size());
    // Ended by a comma or line end of its own, before the end of the data: a
    // field read at the end of the data (the empty one a final comma promises,
    // a value in quotes that are never closed) ends wherever the data ends.
    const std::size_t end = fields.Offset();
    const bool ended = whole && end > 0 && end < data_end &&
                       (bytes[end - 1] == ',' || bytes[end - 1] == '\r' || bytes[end - 1] == '\n');
    row_ends_.push_back(ended ? end : kOpen);
    first_row_of_name.emplace(row[1], rows.size());
    rows.push_back(std::move(row));
  }
  parsed = true;
}

const TextRow* TextTable::FindName(const std::string& name) const {
  auto it = first_row_of_name.find(name);
  return it == first_row_of_name.end() ? nullptr : &rows[it->second];
}

Status ReadTextTable(FileServices& ctx, const std::string& path, TextTable& table,
                     bool* unchanged) {
  if (unchanged != nullptr) *unchanged = true;
  int64_t length = -1;
  if (Status measured = MeasureFile(ctx, path, length); !measured) return measured;
  if (length < 0) {
    if (!(table.parsed && table.path == path && !table.present)) {
      table.Parse(path, false, "");
      if (unchanged != nullptr) *unchanged = false;
    }
    return Status::Ok();
  }
  std::string bytes;
  Status st = ReadWholeFile(ctx, path, bytes);
  if (!st) return st;
  if (table.parsed && table.path == path && table.present && table.bytes == bytes) {
    return Status::Ok();
  }
  table.Parse(path, true, std::move(bytes));
  if (unchanged != nullptr) *unchanged = false;
  return Status::Ok();
}

}  // namespace ver4
