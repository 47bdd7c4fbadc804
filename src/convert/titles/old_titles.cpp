// The old title files titl1.txt ... g102.txt of the data folder, read into
// TitleGrid, and the three code lookups that turn codes into names.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "convert/titles/title_grid.h"
#include "convert/titles/titles.h"
#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/files.h"
#include "records/format.h"
#include "records/record_file.h"
#include "settings/settings.h"
#include "tables/pattern_session.h"

namespace ver4 {
namespace {

// One old title file: its name, its number of fields and the RecordPositions
// slot of its reading.
struct OldTitleFile {
  std::string_view name;
  int fields;
  int slot;
};

// In reading order.
constexpr std::array<OldTitleFile, 7> kOldTitleFiles = {{
    {"titl1.txt", 28, 1},
    {"titl2.txt", 15, 2},
    {"titl21.txt", 9, 6},
    {"titl3.txt", 11, 9},
    {"titl4.txt", 6, 9},
    {"titl5.txt", 30, 10},
    {"g102.txt", 5, 3},
}};

// Fields first to last joined: at each junction the blanks on both sides are
// removed, so "ABC  " and "  DEF" give "ABCDEF".
std::string Joined(const FieldBufferType& fields, int first, int last) {
  std::string out = fields[first];
  for (int i = first + 1; i <= last; ++i) out = TrimRight(out) + TrimLeft(fields[i]);
  return out;
}

// Fields first, first + 1, ... trimmed and right-aligned in the widths given,
// into parts 0, 1, ... of item.
void PutRightAligned(TitleGridType& grid, const FieldBufferType& fields, int item, int first,
                     std::initializer_list<std::size_t> widths) {
  int part = 0;
  for (std::size_t w : widths) {
    grid(part, item) = RightAligned(Trim(fields[first + part]), w);
    ++part;
  }
}

// The same, left-aligned in the widths given, counted in bytes.
void PutLeftAlignedBytes(TitleGridType& grid, const FieldBufferType& fields, int item, int first,
                         std::initializer_list<std::size_t> widths) {
  int part = 0;
  for (std::size_t w : widths) {
    grid(part, item) = LeftAlignedBytes(fields[first + part], w);
    ++part;
  }
}

// Fields first to last into part 0 of items item, item + 1, ...
void PutFields(TitleGridType& grid, const FieldBufferType& fields, int item, int first, int last) {
  for (int i = first; i <= last; ++i) grid(0, item + (i - first)) = fields[i];
}

// The cells of one old title file, from FieldBuffer.
void PutCells(TitleGridType& grid, const FieldBufferType& f, std::string_view file) {
  if (file == "titl1.txt") {
    grid(0, 0) = Joined(f, 1, 2);
    grid(0, 1) = f[3];
    grid(0, 2) = f[4];
    grid(0, 3) = Joined(f, 6, 7);
    PutRightAligned(grid, f, 4, 10, {4, 2, 2, 4, 2, 2});  // two dates, year month day
    grid(0, 9) = f[20];
    grid(0, 10) = f[21];
    grid(0, 11) = f[28];
    grid(0, 12) = f[5];
    grid(0, 13) = f[16];  // an L1.txt code
    grid(1, 13) = f[17];
    grid(0, 14) = f[18];  // an L3.txt code
    grid(1, 14) = f[19];
    PutFields(grid, f, 15, 24, 26);
    grid(0, 18) = f[27];  // an L2.txt code
    grid(0, 21) = f[23];
    grid(0, 22) = f[22];
  } else if (file == "titl2.txt") {
    grid(0, 5) = Joined(f, 1, 2);
    grid(0, 6) = f[3];
    grid(0, 7) = f[4];
    grid(0, 8) = f[15];
    PutRightAligned(grid, f, 19, 5, {3, 2, 5});  // latitude: degrees, minutes, seconds
    PutRightAligned(grid, f, 20, 8, {3, 2, 5});  // longitude
    PutFields(grid, f, 23, 11, 14);
  } else if (file == "titl21.txt") {
    grid(0, 28) = Joined(f, 1, 2);
    PutLeftAlignedBytes(grid, f, 29, 3, {4, 2, 2, 4, 2, 2});
    grid(0, 30) = Trim(f[9]).empty() ? std::string(7, ' ') : f[9];
  } else if (file == "titl3.txt") {
    PutLeftAlignedBytes(grid, f, 68, 1, {4, 2, 2, 4, 2, 2});
    PutFields(grid, f, 69, 7, 11);
  } else if (file == "titl4.txt") {
    PutFields(grid, f, 74, 1, 6);
  } else if (file == "titl5.txt") {
    PutFields(grid, f, 80, 1, 30);
  } else if (file == "g102.txt") {
    grid(0, 27) = Joined(f, 1, 5);
  }
}

// How a code lookup fills its cell: the name trimmed and left-aligned in width
// bytes, or with width 0 the name as read; width blanks when no record matches.
struct CodeLookup {
  std::string_view table;
  int part;
  int item;
  std::size_t width;
};

// Replaces the code in the cell by its name from the table of PatternFolder.
// found is false when the table is missing or empty: the lookups stop there.
// Fails when the table is there but cannot be read.
// A table that an earlier run of a batch's group has changed is read as that
// run left it, as a process of its own would find it after that run's commit.
Status LookUpCode(FileServices& files, RecordFiles& records, const Settings& settings,
                  const PatternSession* session, TitleGridType& grid, const CodeLookup& lookup,
                  bool& found) {
  const std::string path = settings.PatternFolder + std::string(lookup.table);
  const std::string* pending =
      session != nullptr && session->Active() ? session->ChangedCodeTable(lookup.table) : nullptr;
  found = false;
  if (pending != nullptr) {
    found = OpenRecordBytes(files, records, path, *pending) == 0;
  } else if (Status opened = OpenRecordFile(files, records, path, found); !opened) {
    return opened;
  }
  if (!found) return Status::Ok();
  std::string& cell = grid(lookup.part, lookup.item);
  const double code = ValueOfText(cell);
  std::string name(lookup.width, ' ');  // no record for the code
  for (;;) {
    ReadRecord(records, 2, 0);
    if (records.RecordPositions[0] == kEndMark) break;
    if (ValueOfText(records.FieldBuffer[1]) == code) {
      const std::string& listed = records.FieldBuffer[2];
      name = lookup.width == 0 ? listed : LeftAlignedBytes(Trim(listed), lookup.width);
      break;
    }
  }
  Status read = RecordFileFailure(records);
  CloseRecordFile(records);
  if (!read) return read;
  cell = name;
  return Status::Ok();
}

}  // namespace

Status ReadOldTitleSheets(FileServices& files, RecordFiles& records, const Settings& settings,
                          const PatternSession* session, const std::string& folder,
                          TitleSheets& titles, int16_t& title_counter) {
  TitleGridType& grid = titles.TitleGrid;
  for (const OldTitleFile& file : kOldTitleFiles) {
    const std::string path = folder + "\\" + std::string(file.name);
    bool open = false;
    if (Status opened = OpenRecordFile(files, records, path, open); !opened) return opened;
    if (file.name == "titl1.txt" || file.name == "titl2.txt") title_counter += open ? 0 : 1;
    for (int i = 1; i <= file.fields; ++i) records.FieldBuffer[i].clear();
    if (open) {
      ReadRecord(records, file.fields, file.slot);  // only the first record counts
      Status read = RecordFileFailure(records);
      CloseRecordFile(records);
      if (!read) return read;
      if (Status deleted = DeleteFile(files, path); !deleted) return deleted;
    }
    PutCells(grid, records.FieldBuffer, file.name);
  }

  // Codes to names: L1.txt (name in 8 bytes), L2.txt (name as read), L3.txt
  // (name in 4 bytes). A missing or empty L1.txt or L2.txt ends the lookups.
  static constexpr CodeLookup kLookups[] = {
      {"L1.txt", 0, 13, 8},
      {"L2.txt", 0, 18, 0},
      {"L3.txt", 0, 14, 4},
  };
  for (const CodeLookup& lookup : kLookups) grid.code_not_looked_up[lookup.item] = true;
  for (const CodeLookup& lookup : kLookups) {
    bool found = false;
    if (Status looked = LookUpCode(files, records, settings, session, grid, lookup, found); !looked)
      return looked;
    if (!found) break;
    grid.code_not_looked_up[lookup.item] = false;
  }
  return Status::Ok();
}

}  // namespace ver4
