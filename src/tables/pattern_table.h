#pragma once
// The in-memory pattern table: the pattern numbers of the KS and KO control
// files of the pattern-data folder.

#include <cstdint>
#include <string>
#include <vector>

namespace ver4 {

struct Context;

struct PatternTable {
  std::vector<int16_t> KS;  // row i (from 0) holds the pattern number of control record i + 1
  std::vector<int16_t> KO;
};

void LoadPatternTables(Context& ctx, const std::string& folder);

}  // namespace ver4
