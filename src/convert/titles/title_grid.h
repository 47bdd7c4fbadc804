#pragma once
// TitleGrid: the title-sheet items by part (0 to 20) and item number (0 to 130).

#include <array>
#include <string>

namespace ver4 {

struct TitleGridType {
  std::array<std::array<std::string, 131>, 21> cells;  // cells[part][item]
  // Items whose cell still holds a code of L1.txt, L2.txt or L3.txt because a
  // missing or empty table ended the lookups before its own: the cell holds no
  // name, so no name may be taken from it for the code tables.
  std::array<bool, 131> code_not_looked_up{};
  std::string& operator()(int part, int item) { return cells[part][item]; }
  const std::string& operator()(int part, int item) const { return cells[part][item]; }
};

// The title part of the process state: the grid that the old title files are
// read into and the new title sheets are written from.
struct TitleSheets {
  TitleGridType TitleGrid;
};

}  // namespace ver4
