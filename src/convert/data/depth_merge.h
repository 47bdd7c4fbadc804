#pragma once
// What the four depth converters share: the length test of their old files
// and MergeDepthRows, the
// one-row-per-depth merge of the depth tables behind L200.txt and L201.txt.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/data/code_table.h"
#include "platform/status.h"
#include "records/record_file.h"

namespace ver4 {

struct Context;

// The old length test: measures the file, creating it empty when it does not
// exist (the old open for reading and writing did so). Fails only when the
// path cannot be created or measured (for instance a folder of that name).
Status MeasureCreatingFile(Context& ctx, const std::string& path, int64_t& length);

// One record of a depth table (G9053.txt ... G90511.txt): field 2 is the
// interval value, field 3 the depth, fields 4 to 6 the values A, B and C, all
// single precision, each converted once from its text.
struct DepthRecord {
  std::string depth_text;  // field 3 as read, for messages
  float interval = 0;
  float depth = 0;
  float a = 0;
  float b = 0;
  float c = 0;
};

// The records of a depth table's bytes (records of six fields), in ascending
// depth order; records of one depth keep their file order.
std::vector<DepthRecord> SortedDepthRecords(std::string_view bytes);

// The first record of sorted records whose depth the record before it holds
// too; nullptr when every depth is held once. Such a table cannot be placed in
// one row per depth.
const DepthRecord* RepeatedDepth(const std::vector<DepthRecord>& sorted);

// The failure of a depth table that holds one depth twice: the file and, in
// parentheses, the depth as read.
Status RepeatedDepthFailure(std::string_view path, const DepthRecord& repeated);

// The rule by which one old file fills its fields of the row under
// construction (FieldBuffer positions 4 to 15) from its record at the row's depth.
using DepthFillRule = std::function<void(const DepthRecord& record, FieldBufferType& row)>;

struct DepthTableFile {
  std::string name;  // file name in the folder, such as "G9053.txt"
  DepthFillRule fill;
};

// Merges the old depth tables files (in their order) of folder into new_name:
// one row per distinct depth, ascending; field 1 the row number, field 2 the
// interval to the next depth (in the last row the largest interval value of
// the records read for that row), field 3 the depth, fields 4 to 15 nine blanks
// unless a file's rule fills them. The row is built in FieldBuffer positions 2
// to 15, which keep the last row afterwards. Old files that had content are
// deleted once the new file is written; empty or missing ones are deleted
// (measuring creates the missing ones) and fill nothing. All empty: no new file.
//
// A file whose records are not in ascending depth order is taken in ascending
// order (stably). A file that holds one depth twice cannot be placed in one
// row per depth: the merge then fails before it writes anything, naming the
// file and the depth, and the old files with content are kept.
Status MergeDepthRows(Context& ctx, const std::string& folder,
                      const std::vector<DepthTableFile>& files, std::string_view new_name);

// Orders depths ascending; the impossible NaN would go last, so that sorting
// never meets an inconsistent order.
inline bool DepthLess(float a, float b) {
  if (a != a) return false;
  if (b != b) return true;
  return a < b;
}

}  // namespace ver4
