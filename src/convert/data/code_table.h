#pragma once
// Code tables of the pattern-data folders (L13.txt ... L19.txt, L18b.txt,
// l10.txt, L4.txt, L23.txt, L8.txt): rows of a numeric code and its name, read
// once per step.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "platform/status.h"

namespace ver4 {

struct FileServices;

// Reads a code table of a pattern-data folder whole as records of field_count
// fields. A table that does not exist is the failure MissingTableFailure.
Status ReadCodeTable(FileServices& files, const std::string& path, int field_count,
                     std::vector<Record>& records);

// A code table of a pattern-data folder: rows of a code (field 1, taken with
// ValueOfText) and a name (field name_field). Its content does not change
// during a run, so a step reads it once, when its first record needs it.
class CodeTable {
 public:
  CodeTable(std::string path, int fields_per_row = 2, int name_field = 2)
      : path_(std::move(path)), fields_per_row_(fields_per_row), name_field_(name_field) {}

  // Reads the table unless it has been read already. A missing or unreadable
  // table is a failure that names it.
  Status Load(FileServices& files);
  // The name of key as a lookup that reads every row gives it: the last row of
  // that code wins; a key of 0, or one that no row holds, has the empty name.
  const std::string& LastMatchName(double key) const;
  // The name of the first row whose code equals key; empty when none does.
  const std::string& FirstMatchName(double key) const;
  // Whether a row has the code key.
  bool Holds(double key) const { return first_.find(key) != first_.end(); }

 private:
  std::string path_;
  int fields_per_row_;
  int name_field_;
  bool loaded_ = false;
  std::map<double, std::string> last_;
  std::map<double, std::string> first_;
};

// The name that column's lookup gives the code text field (the field made as
// the column's group asks) in table.
std::string NameOfCode(const Column& column, const CodeTable& table, std::string_view field);

}  // namespace ver4
