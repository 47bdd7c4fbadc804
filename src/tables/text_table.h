#pragma once
// A six-field table file of the pattern-data folder (KISHITU.TXT, XKISHITU.TXT)
// held as texts, in file order, with the first row of each name.
//
// The bytes it was parsed from are kept: a lookup reads the file again and
// reuses the rows only when the file still holds exactly those bytes, so the
// rows can never give an answer that reading the file would not.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_services.h"
#include "platform/status.h"

namespace ver4 {

using TextRow = std::array<std::string, 6>;

struct TextTable {
  bool parsed = false;
  std::string path;      // the drive-letter path it was read from
  bool present = false;  // false: the file was missing (an empty table)
  std::string bytes;
  std::vector<TextRow> rows;
  std::unordered_map<std::string, std::size_t> first_row_of_name;

  // Splits bytes into records of six fields by the record syntax. What follows
  // the last record, when it is only blanks and line ends and perhaps one
  // end-of-file byte, is no record; fields that an incomplete last record lacks
  // are empty.
  void Parse(std::string path, bool present, std::string bytes);
  // The same for new bytes of the file (now present), which often begin with
  // the old ones (a line appended or inserted): the rows that lie whole within
  // the bytes the two share are kept, and only the rest is split again.
  void Update(std::string bytes);
  // A change in place: the bytes [at, at + erase) replaced by insert. The rows
  // that lie whole before at are kept, and only the rest is split again, so
  // that a line appended or inserted costs what follows it, not the table.
  void Splice(std::size_t at, std::size_t erase, std::string_view insert);
  // The first row whose name (field 2) is name itself; nullptr when none.
  const TextRow* FindName(const std::string& name) const;

  bool operator==(const TextTable&) const = default;

 private:
  // Splits bytes from offset on (where a record begins; after_comma as the
  // field before it ended) into rows appended to those kept.
  void ParseFrom(std::size_t offset, bool after_comma);
  // With bytes new (present) and their first shared bytes as before: keeps the
  // rows that read the same and splits the rest again.
  void ParseAfterShared(std::size_t shared);
  // For each row, the offset after the comma or line end that ends its sixth
  // field, or kOpen when the row ended otherwise (at the end of the data).
  static constexpr std::size_t kOpen = static_cast<std::size_t>(-1);
  std::vector<std::size_t> row_ends_;
};
// The two tables that every lookup reads, as last read.
struct TextTableCache {
  TextTable kishitu;
  TextTable xkishitu;
};

// Reads the table file at path into table (a missing file is an empty table),
// reusing the parsed rows when the bytes are unchanged.
// unchanged, when given, tells whether the table was kept as it was.
Status ReadTextTable(FileServices& ctx, const std::string& path, TextTable& table,
                     bool* unchanged = nullptr);

}  // namespace ver4
