// Step 18: the flag records of N6.txt and G40.txt become X6.txt, merged by
// depth, each set flag shown as an item of L100.txt in one of 20 item columns.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "convert/data/code_table.h"
#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "settings/settings.h"

namespace ver4 {

namespace {

constexpr int kFlagCount = 15;
constexpr std::size_t kItemColumns = 20;  // a limit of the X6.txt layout

// One old flag record: fields 1 to 8 as read, the depth converted once.
struct FlagRecord {
  Record fields;
  float depth = 0;
  int file = 0;        // 0: N6.txt, 1: G40.txt
  int64_t record = 0;  // its record in its file, from 1
};

// Names of flags 1 to 15 from the first 15 records of a flag table; the rows a
// shorter table lacks have empty names.
std::array<std::string, kFlagCount> FlagNames(const std::vector<Record>& table) {
  std::array<std::string, kFlagCount> names;
  for (std::size_t k = 0; k < names.size() && k < table.size(); ++k) names[k] = table[k][1];
  return names;
}

// The item of a flag: the first row of L100.txt whose name holds the flag's
// name, compared character by character. An empty flag name is held by every
// non-empty item name; an empty item name holds none.
std::optional<int> ItemOfFlag(const std::vector<std::string>& item_names,
                              const std::string& flag_name) {
  for (std::size_t r = 0; r < item_names.size(); ++r) {
    const std::string& item = item_names[r];
    if (item.empty()) continue;
    if (flag_name.empty() || FindText(item, flag_name) != kNoPos) return static_cast<int>(r + 1);
  }
  return std::nullopt;
}

// The items of the set flags of a flag text, flags taken from 1 to 15. The
// text loses its blanks at both ends and is filled or cut to 15 characters;
// flag k is set when character k is "1".
// without_item, when given, gets the flags set that name no item.
std::vector<int> ItemsOfRecord(const std::string& flag_text,
                               const std::array<std::optional<int>, kFlagCount>& item_of_flag,
                               std::vector<int>* without_item = nullptr) {
  const std::string flags = LeftAligned(Trim(flag_text), kFlagCount);
  std::vector<int> items;
  std::size_t offset = 0;
  for (int k = 0; k < kFlagCount; ++k) {
    const std::size_t size = CharBytes(flags, offset);
    if (size == 1 && flags[offset] == '1') {
      if (item_of_flag[k]) {
        items.push_back(*item_of_flag[k]);
      } else if (without_item != nullptr) {
        without_item->push_back(k);
      }
    }
    offset += size;
  }
  return items;
}

}  // namespace

Status ConvertToX6(FileServices& files, Settings& settings, RunFacts* facts,
                   const std::string& folder) {
  // The old files in their order; the item table and the code-name table of
  // PatternFolder; the table of flag names of each old file in
  // OldPatternFolder (tables 1 and 2 of the description).
  const FamilyDescription& family = FamilyNamed("N6");
  const TableUse& item_table = family.tables[0];
  const TableUse& code_table = family.tables[3];
  std::vector<WholeOldFile> old;
  for (const char* name : family.old_files) old.push_back({InFolder(folder, name)});
  bool any_content = false;
  if (Status measured = MeasureOldFiles(files, old, any_content); !measured || !any_content) {
    return measured;
  }

  if (Status read = ReadOldPatternFolderSetting(files, settings.OldPatternFolder); !read)
    return read;
  if (settings.OldPatternFolder.empty()) return Status::Ok();

  // The records of the files with content, in file order.
  std::array<std::vector<FlagRecord>, 2> records;
  bool any_record = false;
  for (int f = 0; f < 2; ++f) {
    if (!old[f].HasContent()) continue;
    std::vector<Record> read;
    if (Status s = ReadWholeRecords(files, old[f].path, family.fields[f], read); !s) return s;
    for (Record& fields : read) {
      FlagRecord record;
      record.depth = SingleOfText(fields[3]);
      record.fields = std::move(fields);
      record.file = f;
      record.record = static_cast<int64_t>(records[f].size() + 1);
      records[f].push_back(std::move(record));
    }
    any_record = any_record || !records[f].empty();
  }

  // The tables that the records present need; a missing one ends the run
  // before any old file is touched.
  std::array<std::array<std::optional<int>, kFlagCount>, 2> item_of_flag;  // nullopt: no item
  std::array<std::array<std::string, kFlagCount>, 2> flag_names;
  std::vector<std::string> item_names;
  CodeTable code_names(settings.PatternFolder + code_table.name, code_table.row_fields,
                       code_table.name_field);
  if (any_record) {
    std::vector<Record> items;
    Status loaded = ReadCodeTable(files, settings.PatternFolder + item_table.name,
                                  item_table.row_fields, items);
    if (!loaded) return loaded;
    for (const Record& row : items) item_names.push_back(row[1]);

    for (int f = 0; f < 2; ++f) {
      if (records[f].empty()) continue;
      std::vector<Record> table;
      const TableUse& flag_table = family.tables[static_cast<std::size_t>(1 + f)];
      loaded = ReadCodeTable(files, settings.OldPatternFolder + flag_table.name,
                             flag_table.row_fields, table);
      if (!loaded) return loaded;
      flag_names[f] = FlagNames(table);
      for (int k = 0; k < kFlagCount; ++k) {
        item_of_flag[f][k] = ItemOfFlag(item_names, flag_names[f][k]);
      }
    }

    if (Status s = code_names.Load(files); !s) return s;
  }

  if (Status deleted = DeleteOldFiles(files, old, false); !deleted) return deleted;

  // The item columns: the first 20 items found (N6.txt before G40.txt, records
  // in file order, flags from 1 to 15), in ascending item number.
  std::vector<FlagRecord*> all;
  std::vector<std::vector<int>> items_of;
  for (std::vector<FlagRecord>& file : records) {
    for (FlagRecord& record : file) all.push_back(&record);
  }
  std::vector<int> columns;
  for (const FlagRecord* record : all) {
    items_of.push_back(ItemsOfRecord(record->fields[7], item_of_flag[record->file]));
    for (int item : items_of.back()) {
      if (columns.size() < kItemColumns &&
          std::find(columns.begin(), columns.end(), item) == columns.end()) {
        columns.push_back(item);
      }
    }
  }
  std::sort(columns.begin(), columns.end());

  // The merge by depth: every record is written once, in ascending depth; at
  // equal depth the records of N6.txt come first, each file in its own order.
  // Records that break the depth order or repeat a depth of their file are
  // written in their depth's place like every other.
  std::vector<std::size_t> order(all.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&all](std::size_t x, std::size_t y) {
    return DepthLess(all[x]->depth, all[y]->depth);
  });

  OutputFile out;
  Status created = out.Create(files, InFolder(folder, family.new_files[0]));
  if (!created) return created;
  int32_t line_number = 0;
  std::vector<std::string> line(68);
  for (std::size_t index : order) {
    const FlagRecord& record = *all[index];
    const Record& f = record.fields;
    ++line_number;
    const ValuePlace place{family.new_files[0], line_number,
                           family.old_files[static_cast<std::size_t>(record.file)], record.record};
    line[0] = RightAligned(NumberText(line_number), 3);
    (void)FitTelling(facts, family.columns[0], TrimLeft(NumberText(line_number)), place);
    line[1] = f[1];
    line[2] = f[2];
    line[3] = code_names.FirstMatchName(ValueOfText(f[2]));
    for (std::size_t c = 4; c <= 7; ++c)
      line[c] = FitTelling(facts, family.columns[c], f[c - 1], place);
    const std::vector<int>& items = items_of[index];
    if (facts != nullptr) {
      // A set flag whose item has no column, or that names no item, is not written.
      std::vector<int> without_item;
      (void)ItemsOfRecord(f[7], item_of_flag[record.file], &without_item);
      for (int k : without_item) {
        const std::string& name = flag_names[record.file][static_cast<std::size_t>(k)];
        TellAltered(facts, place,
                    name.empty() ? TrimLeft(NumberText(static_cast<int32_t>(k + 1))) : name, "",
                    texts::kAlteredItemDropped);
      }
      for (int item : items) {
        if (std::find(columns.begin(), columns.end(), item) != columns.end()) continue;
        TellAltered(facts, place, item_names[static_cast<std::size_t>(item - 1)], "",
                    texts::kAlteredItemDropped);
      }
    }
    for (std::size_t j = 0; j < kItemColumns; ++j) {
      const bool filled =
          j < columns.size() && std::find(items.begin(), items.end(), columns[j]) != items.end();
      if (filled) {
        line[8 + j] = RightAligned(NumberText(static_cast<int32_t>(columns[j])), 2);
        line[28 + j] = item_names[static_cast<std::size_t>(columns[j] - 1)];
        line[48 + j] = FitValue(family.columns[10], "");
      } else {
        line[8 + j].clear();
        line[28 + j].clear();
        line[48 + j] = std::string(9, ' ');
      }
    }
    WriteJoined(out, line);
    out.WriteLineEnd();
  }
  if (Status closed = out.Close(); !closed) return closed;
  return DeleteOldFiles(files, old, true);
}

}  // namespace ver4
