#pragma once
// Soil descriptions turned into pattern codes of KISHITU.TXT, registering the
// descriptions that the tables lack, and the composite hatch patterns built for
// them from the old patterns of their parts.

#include <array>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace ver4 {

struct Context;

// Old pattern numbers of a description's parts: grid[component][soil], component
// 1 = soil quality, 2 = base soil, 3 = admixture (index 0 unused), soil 0 or 1.
using OldPatternGrid = std::array<std::array<int16_t, 2>, 4>;

// Sets pattern_code to the code of description in KISHITU.TXT of PatternFolder,
// registering it first when no table holds it. A blank description leaves
// pattern_code as it was. A failure to write the pattern-data folder is returned.
Status ResolveSoilPattern(Context& ctx, const std::string& description, std::string& pattern_code,
                          int16_t alternation, const OldPatternGrid& grid);

}  // namespace ver4
