#pragma once
// The soil of one old layer record, spelled out from the old soil-name tables.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/record_file.h"
#include "tables/soil_pattern.h"

namespace ver4 {

struct SoilNameTables;

struct LayerSoil {
  std::string description;  // code page 932
  int16_t alternation = 0;  // 1 when the layer alternates two soils
  OldPatternGrid grid{};    // old pattern numbers of the parts that matched
};

// Builds the soil of the layer whose fields 3 to 8 stand in fields: the
// admixture, soil-quality and base-soil names of the first soil, and for an
// alternation those of the second soil, joined by "と" and followed by "の互層".
// Each code is looked up from the first row of its table; the first row whose
// code equals it gives the name and the pattern number.
// The names are those of the old soil-name tables of tables.
LayerSoil DescribeLayerSoil(const SoilNameTables& tables, const FieldBufferType& fields);

// An inclusion of N4.TXT as X4.txt writes it: the name of the first row of the
// old KONNYU.TXT with the code of field 4 (empty when none), and the code, four
// digits, of the first row of the new KONNYU.TXT with that name ("0000" when
// none; an empty name is looked up too).
struct Inclusion {
  std::string name;
  std::string code;
};
Inclusion InclusionOf(const SoilNameTables& tables, std::string_view code_field);

}  // namespace ver4
