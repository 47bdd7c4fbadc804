#pragma once
// TitleGrid: the title-sheet items by part (0 to 20) and item number (0 to 130).

#include <array>
#include <string>

namespace ver4 {

struct TitleGridType {
  std::array<std::array<std::string, 131>, 21> cells;  // cells[part][item]
  std::string& operator()(int part, int item) { return cells[part][item]; }
  const std::string& operator()(int part, int item) const { return cells[part][item]; }
};

}  // namespace ver4
