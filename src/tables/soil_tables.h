#pragma once
// The soil-name tables of the two pattern-data folders, held in memory from
// start-up on: base soils, soil qualities, admixtures and inclusions.

#include <cstdint>
#include <string>
#include <vector>

namespace ver4 {

struct Context;

// One row of an old soil-name table (code, name, old pattern number) or of an
// inclusion table (code, name; pattern 0). Rows stay in file order.
struct SoilNameRow {
  int16_t code = 0;
  std::string name;
  int16_t pattern = 0;
};

using SoilNameTable = std::vector<SoilNameRow>;

// Loads KISHITU.TXT of folder (checking every field, keeping nothing), then
// KonnyuTable from KONNYU.TXT.
void LoadSoilTables(Context& ctx, const std::string& folder);
// Loads OldKishituTable, OldShituTable, OldMajiriTable and OldKonnyuTable from
// KISHITU.TXT, SHITU.TXT, MAJIRI.TXT and KONNYU.TXT of folder.
void LoadOldSoilTables(Context& ctx, const std::string& folder);

}  // namespace ver4
