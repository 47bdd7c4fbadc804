#pragma once
// Code tables of the pattern-data folder (L13.txt ... L19.txt, L18b.txt, l10.txt,
// L4.txt): rows of a numeric code and its name, read once per step.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace ver4 {

struct Context;

// Splits bytes into records of field_count fields each by the record syntax,
// from the first field to the end of the stream. A last record cut short by
// the end of the file has empty texts in the fields it lacks.
std::vector<std::vector<std::string>> SplitRecords(std::string_view bytes, int field_count);

// Reads a code table of a pattern-data folder whole as records of field_count
// fields. A table that does not exist is the failure MissingTableFailure.
Status ReadCodeTable(Context& ctx, const std::string& path, int field_count,
                     std::vector<std::vector<std::string>>& records);

// A code table of the pattern-data folder: rows of a code (field 1, taken with
// ValueOfText) and a name (field name_field). Its content does not change
// during a run, so a step reads it once, when its first record needs it.
class CodeTable {
 public:
  CodeTable(std::string path, int fields_per_row = 2, int name_field = 2)
      : path_(std::move(path)), fields_per_row_(fields_per_row), name_field_(name_field) {}

  // Reads the table unless it has been read already. A missing or unreadable
  // table is a failure that names it.
  Status Load(Context& ctx);
  // The name of key as a lookup that reads every row gives it: the last row of
  // that code wins; a key of 0, or one that no row holds, has the empty name.
  const std::string& LastMatchName(double key) const;
  // The name of the first row whose code equals key; empty when none does.
  const std::string& FirstMatchName(double key) const;

 private:
  std::string path_;
  int fields_per_row_;
  int name_field_;
  bool loaded_ = false;
  std::map<double, std::string> last_;
  std::map<double, std::string> first_;
};

// One converting step of the common shape: OpenRecordFile on old_path (the
// step ends at once, creating nothing, when it is missing or empty), new_path
// created, then ReadRecord with field_count fields until the end mark, each
// record handed to convert with its sequence number (1 for the first line).
// convert appends its line to the output text. At the end the record file is
// closed, the new file written, and the old file deleted. A failure of convert
// or of the write ends the step with the old file left in place.
// before_records, when given, runs once the new file is created (companion
// files are opened there); before_delete once the new file is written, before
// the old file is deleted; after_delete once it is deleted.
using RecordConverter = std::function<Status(int32_t sequence, std::string& line)>;
struct RecordStep {
  std::string old_path;
  std::string new_path;
  int field_count = 0;
  RecordConverter convert;
  std::function<Status()> before_records;
  std::function<Status()> before_delete;
  std::function<Status()> after_delete;
};
// present tells whether the old file was there (and not empty).
Status ConvertRecords(Context& ctx, const RecordStep& step, bool* present = nullptr);

}  // namespace ver4
