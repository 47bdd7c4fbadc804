#pragma once
// The depth tables of steps 20 and 21 (G9053.txt ... G90511.txt), as far as a
// check before the run needs them: their records in depth order, and the depth
// that one table holds twice, which the merge into one row per depth refuses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace ver4 {

// One record of a depth table: field 2 is the interval value, field 3 the
// depth, fields 4 to 6 the values A, B and C, all single precision, each
// converted once from its text.
struct DepthRecord {
  std::string depth_text;  // field 3 as read, for messages
  float interval = 0;
  float depth = 0;
  float a = 0;
  float b = 0;
  float c = 0;
  std::string a_text, b_text, c_text;  // fields 4 to 6 as read
  int64_t record = 0;                  // its record in the file, from 1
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

}  // namespace ver4
