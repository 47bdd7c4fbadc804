#pragma once
// What the converting steps share: the file names of the folder, the line head,
// companion files and the failure for a missing code table.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace ver4 {

struct Context;

// folder + "\" + name.
std::string InFolder(const std::string& folder, std::string_view name);

// The first two fields of a converted line: the sequence number as NumberText
// right-aligned in 3 characters, ",", the depth field right-aligned in 7
// characters, ",".
std::string LineHead(int32_t sequence, std::string_view depth);

// The failure of a code table of PatternFolder that is missing when a
// converter needs it; it names the table.
Status MissingTableFailure(std::string_view table_path);

// An optional second old file read in step with a main one. Open tests it by
// its length: missing or empty, an empty file of that name is removed and every
// field it would give is the empty text.
class CompanionFile {
 public:
  Status Open(Context& ctx, const std::string& path);
  // Reads the next record of field_count fields into field(1..field_count);
  // a companion with fewer records than its main file gives empty fields.
  void ReadNext(int field_count);
  const std::string& Field(int i) const;  // 1-based
  // Deletes the companion when it was read.
  Status Finish(Context& ctx);
  bool Present() const { return present_; }

 private:
  bool present_ = false;
  std::string path_;
  std::string bytes_;
  std::size_t offset_ = 0;
  std::size_t data_end_ = 0;  // where the companion's data end, found once at Open
  bool after_comma_ = false;
  std::string fields_[101];
};

}  // namespace ver4
