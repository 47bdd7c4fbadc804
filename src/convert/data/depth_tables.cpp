// Steps 20 and 21: the depth tables G9053.txt, G9054.txt and G9055.txt become
// L200.txt, and G9051.txt and G90511.txt become L201.txt. Both go through one
// merge: a row per distinct depth of the tables, holding the interval to the
// next depth and, side by side, the values of each table at that depth.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/data/depth_tables.h"

#include "context.h"
#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "records/record_file.h"

namespace ver4 {

namespace {

// The rule by which one old file fills its fields of the row under
// construction (FieldBuffer positions 4 to 15) from its record at the row's depth.
using DepthFillRule = std::function<void(const DepthRecord& record, FieldBufferType& row)>;

struct DepthTableFile {
  const char* name;  // file name in the folder, such as "G9053.txt"
  DepthFillRule fill;
  bool fills_a_and_b = true;  // values A and B too, not only C
};

// The depth and the values of record that its row holds, told to facts
// where their columns cannot hold them: the depth in the depth column, the
// values in columns like value_column.
void TellRowAlterations(RunFacts* facts, const FamilyDescription& family,
                        const DepthTableFile& file, const DepthRecord& record, int64_t row) {
  if (facts == nullptr) return;
  const ValuePlace place{family.new_files[0], row, file.name, record.record};
  const Column& value_column = family.columns[3];
  (void)FitTelling(facts, family.columns[2], record.depth_text, place);
  if (file.fills_a_and_b) {
    (void)FitTelling(facts, value_column, record.a_text, place);
    (void)FitTelling(facts, value_column, record.b_text, place);
  }
  (void)FitTelling(facts, value_column, record.c_text, place);
}

// One old file of the merge: its records in ascending depth order, and the
// reading position of the row loop.
struct MergeFile {
  bool present = false;  // it had content
  std::vector<DepthRecord> records;
  std::size_t next = 0;  // next record to read
  bool waiting = false;  // records[next - 1] is read and not yet used
  bool exhausted = false;
  float interval_value = 0;  // field 2 of the record read for the current row
};

DepthRecord ToDepthRecord(const Record& fields) {
  DepthRecord record;
  record.depth_text = fields[2];
  record.interval = SingleOfText(fields[1]);
  record.depth = SingleOfText(fields[2]);
  record.a = SingleOfText(fields[3]);
  record.b = SingleOfText(fields[4]);
  record.c = SingleOfText(fields[5]);
  record.a_text = fields[3];
  record.b_text = fields[4];
  record.c_text = fields[5];
  return record;
}

std::string RowNumberText(int32_t n) {
  return RightAligned(NumberText(n), 3);
}

void SortByDepth(std::vector<DepthRecord>& records) {
  std::stable_sort(records.begin(), records.end(), [](const DepthRecord& x, const DepthRecord& y) {
    return DepthLess(x.depth, y.depth);
  });
}

}  // namespace

std::vector<DepthRecord> SortedDepthRecords(std::string_view bytes) {
  std::vector<DepthRecord> records;
  for (const Record& fields : SplitRecords(bytes, 6)) {
    records.push_back(ToDepthRecord(fields));
    records.back().record = static_cast<int64_t>(records.size());
  }
  SortByDepth(records);
  return records;
}

const DepthRecord* RepeatedDepth(const std::vector<DepthRecord>& sorted) {
  for (std::size_t r = 1; r < sorted.size(); ++r) {
    if (sorted[r].depth == sorted[r - 1].depth) return &sorted[r];
  }
  return nullptr;
}

Status RepeatedDepthFailure(std::string_view path, const DepthRecord& repeated) {
  return Status::Fail(Cp932Text(texts::kRepeatedDepth) + std::string(path) + " (" +
                      repeated.depth_text + ")");
}

namespace {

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
Status MergeDepthRows(FileServices& services, RecordFiles& record_files, RunFacts* facts,
                      const std::string& folder, const FamilyDescription& family,
                      const std::vector<DepthTableFile>& files) {
  const std::string_view new_name = family.new_files[0];
  std::vector<WholeOldFile> old;
  for (const DepthTableFile& file : files) old.push_back({InFolder(folder, file.name)});
  bool any_content = false;
  if (Status measured = MeasureOldFiles(services, old, any_content); !measured || !any_content) {
    return measured;
  }

  // The depth list: field 3 of every record of the files with content. An
  // empty file takes no part and is removed at once.
  std::vector<MergeFile> merge(files.size());
  std::vector<float> depths;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!old[i].HasContent()) {
      if (Status deleted = DeleteFile(services, old[i].path); !deleted) return deleted;
      continue;
    }
    merge[i].present = true;
    std::vector<Record> records;
    if (Status read = ReadWholeRecords(services, old[i].path, 6, records); !read) return read;
    for (const Record& fields : records) {
      merge[i].records.push_back(ToDepthRecord(fields));
      merge[i].records.back().record = static_cast<int64_t>(merge[i].records.size());
      depths.push_back(merge[i].records.back().depth);
    }
  }

  // Each file is taken in ascending depth order; a depth that one file holds
  // twice has no row of its own and stops the merge before anything is written.
  for (std::size_t i = 0; i < files.size(); ++i) {
    SortByDepth(merge[i].records);
    if (const DepthRecord* repeated = RepeatedDepth(merge[i].records)) {
      return RepeatedDepthFailure(old[i].path, *repeated);
    }
  }

  const std::vector<float> distinct = SortDistinct(depths);
  const std::size_t m = distinct.size();

  OutputFile out;
  Status created = out.Create(services, InFolder(folder, new_name));
  if (!created) return created;

  FieldBufferType& row = record_files.FieldBuffer;
  for (std::size_t n = 0; n < m; ++n) {
    const float depth = distinct[n];
    for (MergeFile& file : merge) {
      file.interval_value = 0;
      if (!file.present || file.exhausted || file.waiting) continue;
      if (file.next < file.records.size()) {
        file.interval_value = file.records[file.next].interval;
        ++file.next;
        file.waiting = true;
      } else {
        file.exhausted = true;
      }
    }
    for (int p = 4; p <= 15; ++p) row[p] = std::string(9, ' ');
    for (std::size_t i = 0; i < files.size(); ++i) {
      MergeFile& file = merge[i];
      if (!file.waiting) continue;
      const DepthRecord& record = file.records[file.next - 1];
      if (record.depth == depth) {
        files[i].fill(record, row);
        TellRowAlterations(facts, family, files[i], record, static_cast<int64_t>(n + 1));
        file.waiting = false;
      }
    }
    if (n + 1 < m) {
      const float interval = distinct[n + 1] - depth;
      row[2] = FormatFixed2(7, interval);
    } else {
      // The last row has no next depth: the interval values of the records
      // read for this very row stand in; a file that read nothing counts 0.
      float largest = 0;
      bool first = true;
      for (const MergeFile& file : merge) {
        if (first || file.interval_value > largest) largest = file.interval_value;
        first = false;
      }
      row[2] = FormatFixed2(7, largest);
    }
    row[3] = FormatFixed2(7, depth);

    if (facts != nullptr) {
      const ValuePlace place{new_name, static_cast<int64_t>(n + 1), "", 0};
      (void)FitTelling(facts, family.columns[0], TrimLeft(NumberText(static_cast<int32_t>(n + 1))),
                       place);
    }
    out.Write(RowNumberText(static_cast<int32_t>(n + 1)));
    out.Write(",");
    WriteJoined(out, std::span<const std::string>(&row[2], 14));
    out.WriteLineEnd();
  }

  if (Status closed = out.Close(); !closed) return closed;
  return DeleteOldFiles(services, old, true);
}

// A / B cut toward zero to two decimals, every operation in single precision:
// A 29 and B 100 give 0.29 (in double precision the product would fall just
// below 29 and give 0.28).
float CutQuotient(float a, float b) {
  const float quotient = a / b;
  const float hundredths = quotient * 100.0f;
  const float whole = std::trunc(hundredths);
  return whole / 100.0f;
}

// The group of four fields of one L200.txt table starting at position first:
// value A, value B, the cut quotient A / B (0 when B is 0), value C.
DepthFillRule GroupOfFour(int first) {
  return [first](const DepthRecord& record, FieldBufferType& row) {
    row[first] = FormatFixed2(9, record.a);
    row[first + 1] = FormatFixed2(9, record.b);
    row[first + 2] = FormatFixed2(9, record.b == 0 ? 0.0f : CutQuotient(record.a, record.b));
    row[first + 3] = FormatFixed2(9, record.c);
  };
}

// Value C of an L201.txt table in the one field it fills.
DepthFillRule ValueCAt(int position) {
  return [position](const DepthRecord& record, FieldBufferType& row) {
    row[position] = FormatFixed2(9, record.c);
  };
}

}  // namespace

// Each table fills its group of four fields, the first table the first group.
Status ConvertToL200(FileServices& services, RecordFiles& records, RunFacts* facts,
                     const std::string& folder) {
  const FamilyDescription& family = FamilyNamed("G9053");
  std::vector<DepthTableFile> files;
  for (std::size_t i = 0; i < family.old_files.size(); ++i) {
    files.push_back({family.old_files[i], GroupOfFour(4 + 4 * static_cast<int>(i))});
  }
  return MergeDepthRows(services, records, facts, folder, family, files);
}

Status ConvertToL201(FileServices& services, RecordFiles& records, RunFacts* facts,
                     const std::string& folder) {
  // The second table, G90511.txt, fills field 4 and the first, G9051.txt, field 6.
  const FamilyDescription& family = FamilyNamed("G9051");
  return MergeDepthRows(
      services, records, facts, folder, family,
      {{family.old_files[0], ValueCAt(6), false}, {family.old_files[1], ValueCAt(4), false}});
}

}  // namespace ver4
