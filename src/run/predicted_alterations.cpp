/*
 * Walks the families in the order AllFamilies gives, sends each by its shape to one method of
 * Predictor, and collects in one vector every value that changes when fitted to its column. Each
 * method works out which new line an old record lands on, builds a ValuePlace from the two, and
 * passes the values through Fit, or calls Tell directly where a code is lost rather than reshaped.
 * Old files are read either record by record through the shared RecordFiles or whole into memory.
 * The first failed read ends the walk. StrictRefusal then turns the collected vector into one
 * message.
 */
#include "run/predicted_alterations.h"

#include <algorithm>
#include <set>

#include "convert/data/code_table.h"
#include "convert/data/depth_tables.h"
#include "convert/data/described_records.h"
#include "convert/data/families.h"
#include "convert/data/layers.h"
#include "convert/data/step_frame.h"
#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/format.h"
#include "records/record_file.h"
#include "tables/pattern_data.h"

namespace ver4 {

namespace {

// The most alterations a refusal lists; the rest are counted.
constexpr std::size_t kListedInRefusal = 10;

// Holds only references, so everything passed to PredictAlterations must outlive it. The record
// file and its FieldBuffer are shared by all methods: one EachRecord must end before another
// begins, which is why companion files are read whole instead.
struct Predictor {
  FileServices& files;
  RecordFiles& records;
  const PatternData& patterns;
  const DataFileOf& data_file;
  const std::string& old_folder;
  std::vector<Alteration>& out;

  // Copies the file names and both values into strings, because the views may point into
  // FieldBuffer, which the next read overwrites.
  void Tell(const ValuePlace& place, std::string_view before, std::string_view after,
            std::u8string_view why) {
    out.push_back({std::string(place.file), place.line, std::string(place.old_file), place.old_line,
                   std::string(before), std::string(after), why});
  }
  // Reports a value only when FitAlteration gives a reason for the difference between the value
  // and its fitted form; without a reason nothing is added.
  void Fit(const Column& column, std::string_view value, const ValuePlace& place) {
    const std::string fitted = FitValue(column, value);
    if (std::optional<std::u8string_view> why = FitAlteration(column, value, fitted)) {
      Tell(place, value, fitted, *why);
    }
  }
  // The number of a new line goes through the same fit as a value read from an old file, so a
  // number its column would alter is listed as well.
  void LineNumber(const Column& column, int64_t line, const ValuePlace& place) {
    Fit(column, TrimLeft(NumberText(static_cast<int32_t>(line))), place);
  }

  // The path of an old file with content, as the converters test it.
  std::optional<std::string> WithContent(std::string_view name) {
    std::optional<std::string> path = data_file(name);
    // An empty file, or one whose length cannot be had, counts as absent: the family then predicts
    // nothing from it, and no failure is returned.
    if (path && FileLength(files, *path) <= 0) return std::nullopt;
    return path;
  }

  // Every record of the old file at path read as the record-by-record step
  // reads it, from 1; each handed to each in FieldBuffer.
  template <typename Each>
  Status EachRecord(const std::string& path, int fields, const Each& each) {
    // A path that reached this point had content, so failing to open it is an error and not an
    // absent file.
    if (OpenRecordFile(files, records, path) != 0)
      return Status::Fail(Cp932Text(texts::kCannotRead) + path);
    RecordFileCloser closer(records);
    // n is the number of the record within the old file, and the callers that keep one new line
    // for each old record use it for both sides of the place.
    for (int64_t n = 1;; ++n) {
      ReadRecord(records, fields, 0);
      // The end mark is tested after the read and before the callback, so each never sees the
      // buffer of a read that found no record.
      if (records.RecordPositions[0] == kEndMark) break;
      if (Status s = each(n, records.FieldBuffer); !s) return s;
    }
    // The loop leaves on the end mark alone, so the state of the record file is asked for here.
    // The closer runs after this value is made, while the file is still open.
    return RecordFileFailure(records);
  }

  // Fields of a Record count from 0, while those of FieldBuffer count from 1: the second field is
  // record[1] here but f[2] in EachRecord.
  Status WholeRecords(const std::string& path, int fields, std::vector<Record>& records) {
    std::string bytes;
    if (Status read = ReadWholeFile(files, path, bytes); !read) return read;
    records = SplitRecords(bytes, fields);
    return Status::Ok();
  }

  Status Layers();
  Status DescribedRecords(const FamilyDescription& family);
  Status List(const FamilyDescription& family);
  Status Flags(const FamilyDescription& family);
  Status Intervals(const FamilyDescription& family);
  Status DepthRows(const FamilyDescription& family);
};

// The soil codes of a layer record as the layer step shows them.
std::string LayerCodes(const FieldBufferType& f) {
  std::string codes;
  // Blank codes keep their commas, so a position still tells which field a code came from: a 5 in
  // field 3 and nothing in fields 4 to 8 gives "5,,,,,".
  for (int i = 3; i <= 8; ++i) codes += (i > 3 ? "," : "") + Trim(f[i]);
  return codes;
}

// Covers two families in one call, the layers first and then the inclusions. A record that loses
// its code is told in addition to any change to its line number or second field, so one record can
// give several alterations.
Status Predictor::Layers() {
  const FamilyDescription& layers = FamilyNamed("N1A");
  if (std::optional<std::string> path = WithContent(layers.old_files[0])) {
    const ValuePlace head{layers.new_files[0], 0, layers.old_files[0], 0};
    Status s = EachRecord(*path, layers.fields[0], [&](int64_t n, const FieldBufferType& f) {
      ValuePlace place = head;
      // Record n of the old file becomes line n of the new one, so both sides of the place carry
      // the same number.
      place.line = place.old_line = n;
      LineNumber(LineHeadColumns()[0], n, place);
      Fit(LineHeadColumns()[1], f[2], place);
      // Every description is registered when missing, so only a layer without
      // one, or every layer without the old tables, gets no pattern code.
      if (patterns.OldSoilTablesMissing) {
        Tell(place, LayerCodes(f), "", texts::kAlteredNoOldTables);
      } else if (Trim(DescribeLayerSoil(patterns, f).description).empty()) {
        Tell(place, LayerCodes(f), "", texts::kAlteredNoPatternCode);
      }
      return Status::Ok();
    });
    if (!s) return s;
  }
  const FamilyDescription& inclusions = FamilyNamed("N4");
  if (std::optional<std::string> path = WithContent(inclusions.old_files[0])) {
    return EachRecord(*path, inclusions.fields[0], [&](int64_t n, const FieldBufferType& f) {
      const ValuePlace place{inclusions.new_files[0], n, inclusions.old_files[0], n};
      LineNumber(LineHeadColumns()[0], n, place);
      Fit(LineHeadColumns()[1], f[2], place);
      const double code = ValueOfText(f[4]);
      // A zero code means the record names no inclusion, so nothing can be lost. The line number
      // and second field have already been fitted by then.
      if (code == 0) return Status::Ok();
      // The inclusion as the layer step writes it.
      const Inclusion inclusion = InclusionOf(patterns, f[4]);
      if (inclusion.name.empty()) {
        Tell(place, Trim(f[4]), inclusion.code,
             patterns.OldSoilTablesMissing ? texts::kAlteredNoOldTables
                                           : texts::kAlteredInclusionUnknown);
      }
      return Status::Ok();
    });
  }
  return Status::Ok();
}

// Goes through the columns of the family's description for each record of the main file, gets each
// value from the main file, a companion or a code table, and fits it. Without content in the main
// file the companions are not even read.
Status Predictor::DescribedRecords(const FamilyDescription& family) {
  std::optional<std::string> path = WithContent(family.old_files[0]);
  if (!path) return Status::Ok();
  // The companions read whole, a record of each in step with the main file.
  std::vector<std::vector<Record>> companions(family.old_files.size());
  for (std::size_t i = 1; i < family.old_files.size(); ++i) {
    // A side file without a field count has no records to split. Its entry in companions stays
    // empty, which keeps the indexes equal to those of old_files.
    if (family.fields[i] <= 0) continue;
    if (std::optional<std::string> companion = WithContent(family.old_files[i])) {
      if (Status s = WholeRecords(*companion, family.fields[i], companions[i]); !s) return s;
    }
  }
  // The tables whose names a column fits, read when a record needs them.
  std::vector<CodeTable> tables;
  for (const TableUse& use : family.tables) {
    // Built in the order of family.tables, so that one index t serves both the description and the
    // loaded table.
    tables.emplace_back(patterns.PatternFolder + use.name, use.row_fields, use.name_field);
  }
  return EachRecord(*path, family.fields[0], [&](int64_t n, const FieldBufferType& f) -> Status {
    const ValuePlace head{family.new_files[0], n, family.old_files[0], n};
    LineNumber(LineHeadColumns()[0], n, head);
    Fit(LineHeadColumns()[1], f[2], head);
    // Gives RecordNeedsTable the fields by their number from 1, as FieldBuffer holds them.
    const auto field = [&f](int k) -> const std::string& { return f[k]; };
    for (const Column& column : family.columns) {
      const ValuePlace place{family.new_files[0], n, family.old_files[column.file], n};
      std::string value;
      switch (column.source) {
        case ValueSource::kField:
          if (column.file == 0) {
            value = f[column.field];
          } else {
            const std::vector<Record>& records = companions[column.file];
            const auto r = static_cast<std::size_t>(n - 1);
            // Record n of the main file goes with element n - 1 of the companion, and field k with
            // element k - 1. A companion with fewer records leaves the value empty, and the empty
            // value is still fitted.
            if (r < records.size()) value = records[r][static_cast<std::size_t>(column.field - 1)];
          }
          break;
        case ValueSource::kTableName: {
          if (column.fit == Fit::kAsRead) continue;  // a name written whole
          // The search has no end test: a column that takes a table name must name a table of its
          // own family.
          std::size_t t = 0;
          while (std::string_view(family.tables[t].name) != column.table) ++t;
          // The value stays empty for a record that needs no table. A table that no record needs
          // is thus never loaded, and its absence does not fail the prediction.
          if (!RecordNeedsTable(family.tables[t], field)) break;
          if (Status loaded = tables[t].Load(files); !loaded) return loaded;
          value = NameOfCode(column, tables[t], f[column.field]);
          break;
        }
        case ValueSource::kComputed:
          value = CountPer30Cm(f[3], f[4]);  // the one computed column, of N5.TXT
          break;
        default:
          continue;
      }
      Fit(column, value, place);
    }
    return Status::Ok();
  });
}

// New lines are numbered by entry and not by record, so the two numbers of a place drift apart
// once an entry runs over several records.
Status Predictor::List(const FamilyDescription& family) {
  std::optional<std::string> path = WithContent(std::string(family.name) + ".txt");
  if (!path) return Status::Ok();
  std::vector<Record> records;
  if (Status s = WholeRecords(*path, family.fields[0], records); !s) return s;
  // Content that splits into no records still gives one entry, numbered 1, with blank fields.
  if (records.empty()) records.emplace_back(3);
  int64_t number = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (r > 0 && Trim(records[r][1]).empty()) continue;  // the entry's text runs on
    ++number;
    const ValuePlace place{family.new_files[0], number, family.old_files[0],
                           static_cast<int64_t>(r + 1)};
    LineNumber(family.columns[0], number, place);
    Fit(family.columns[1], records[r][1], place);
  }
  return Status::Ok();
}

// The records of all old files are gathered before any is fitted, since the line a record lands on
// depends on the depths in the other files.
Status Predictor::Flags(const FamilyDescription& family) {
  if (old_folder.empty()) return Status::Ok();  // left as they are
  struct Read {
    float depth;
    std::size_t file;
    int64_t record;
    Record fields;
  };
  std::vector<Read> all;
  for (std::size_t f = 0; f < family.old_files.size(); ++f) {
    std::optional<std::string> path = WithContent(family.old_files[f]);
    if (!path) continue;
    std::vector<Record> records;
    if (Status s = WholeRecords(*path, family.fields[f], records); !s) return s;
    for (std::size_t r = 0; r < records.size(); ++r) {
      // The file and the record number travel with the fields, because sorting loses the position
      // a record was read from.
      all.push_back({SingleOfText(records[r][3]), f, static_cast<int64_t>(r + 1), records[r]});
    }
  }
  // The merge by depth, as the converter orders the lines.
  std::stable_sort(all.begin(), all.end(),
                   [](const Read& x, const Read& y) { return DepthLess(x.depth, y.depth); });
  // The new line is the position after sorting. Records of equal depth keep the order in which
  // they were read: by file, then by record.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Read& read = all[i];
    const auto line = static_cast<int64_t>(i + 1);
    const ValuePlace place{family.new_files[0], line, family.old_files[read.file], read.record};
    LineNumber(family.columns[0], line, place);
    // Column c takes field c of the old record, which is element c - 1.
    for (std::size_t c = 4; c <= 7; ++c) Fit(family.columns[c], read.fields[c - 1], place);
  }
  return Status::Ok();
}

// Needs two passes over the records: the first settles which codes get a column, the second fits
// the values and tells of records whose code got none.
Status Predictor::Intervals(const FamilyDescription& family) {
  if (old_folder.empty()) return Status::Ok();  // left as they are
  std::optional<std::string> path = WithContent(family.old_files[0]);
  if (!path) return Status::Ok();
  std::vector<Record> records;
  if (Status s = WholeRecords(*path, family.fields[0], records); !s) return s;
  if (records.empty()) return Status::Ok();
  const TableUse& use = family.tables[0];
  // Loaded only once records are known to exist, so a folder without such data does not need the
  // table.
  CodeTable names(old_folder + use.name, use.row_fields, use.name_field);
  if (Status loaded = names.Load(files); !loaded) return loaded;
  // The code columns: the first ten codes of the table met.
  std::set<double> columns;
  for (const Record& f : records) {
    // Tested before the insertion, so the set never exceeds ten. Repeated codes take no further
    // place, and codes the table lacks take none.
    if (columns.size() == 10) break;
    if (names.Holds(ValueOfText(f[2]))) columns.insert(ValueOfText(f[2]));
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    const Record& f = records[r];
    const auto line = static_cast<int64_t>(r + 1);
    const ValuePlace place{family.new_files[0], line, family.old_files[0], line};
    LineNumber(family.columns[0], line, place);
    Fit(family.columns[4], f[3], place);
    Fit(family.columns[5], f[4], place);
    const bool placed = columns.contains(ValueOfText(f[2]));
    // If the table holds codes 1 to 11 and they are met in that order, 11 gets no column and its
    // records are told here. A record without a code and with both value fields blank loses
    // nothing and is passed over.
    if (!placed && (HoldsCode(f[2]) || !Trim(f[5]).empty() || !Trim(f[6]).empty())) {
      Tell(place, Trim(f[2]) + "," + Trim(f[5]) + "," + Trim(f[6]), "", texts::kAlteredCodeDropped);
    }
  }
  return Status::Ok();
}

// Records of equal depth from different tables share one new row. All depths are therefore
// collected first, and the values are fitted only when the row numbers are known.
Status Predictor::DepthRows(const FamilyDescription& family) {
  // L200.txt (the family of G9053.txt) takes values A, B and C of each
  // table, L201.txt value C.
  const bool a_and_b = std::string_view(family.name) == "G9053";
  std::vector<float> depths;
  struct Row {
    float depth;
    std::size_t file;
    DepthRecord record;
  };
  std::vector<Row> rows;
  for (std::size_t f = 0; f < family.old_files.size(); ++f) {
    std::optional<std::string> path = WithContent(family.old_files[f]);
    if (!path) continue;
    std::string bytes;
    if (Status read = ReadWholeFile(files, *path, bytes); !read) return read;
    for (DepthRecord& record : SortedDepthRecords(bytes)) {
      // Taken before the record is moved into rows on the next line.
      depths.push_back(record.depth);
      rows.push_back({record.depth, f, std::move(record)});
    }
  }
  const std::vector<float> distinct = SortDistinct(depths);
  for (std::size_t n = 0; n < distinct.size(); ++n) {
    const auto row = static_cast<int64_t>(n + 1);
    LineNumber(family.columns[0], row, {family.new_files[0], row, "", 0});
  }
  const Column& value_column = family.columns[3];
  for (const Row& r : rows) {
    // Finds the row by binary search, which needs distinct to be sorted by the same DepthLess.
    // Each depth came from these rows, so it is found: with depths 1.0, 2.5 and 1.0, distinct is
    // 1.0 and 2.5, and 2.5 lands on row 2.
    const auto at = std::lower_bound(distinct.begin(), distinct.end(), r.depth, DepthLess);
    const auto row = static_cast<int64_t>(at - distinct.begin() + 1);
    const ValuePlace place{family.new_files[0], row, family.old_files[r.file], r.record.record};
    Fit(family.columns[2], r.record.depth_text, place);
    if (a_and_b) {
      Fit(value_column, r.record.a_text, place);
      Fit(value_column, r.record.b_text, place);
    }
    Fit(value_column, r.record.c_text, place);
  }
  return Status::Ok();
}

}  // namespace

// Appends to alterations without clearing it. After a failure the vector keeps what was found
// before the failing family or record.
Status PredictAlterations(FileServices& files, RecordFiles& records, const PatternData& patterns,
                          const DataFileOf& data_file, const std::string& old_folder,
                          std::vector<Alteration>& alterations) {
  Predictor p{files, records, patterns, data_file, old_folder, alterations};
  for (const FamilyDescription& family : AllFamilies()) {
    Status s = Status::Ok();
    switch (family.shape) {
      case FamilyShape::kLayers:
        // Layers looks up both of its families by name, so calling it for another family of this
        // shape would list the same alterations twice.
        if (family.step == 1) s = p.Layers();  // the layers and then the inclusions
        break;
      case FamilyShape::kRecords:
        s = p.DescribedRecords(family);
        break;
      case FamilyShape::kList:
        s = p.List(family);
        break;
      case FamilyShape::kFlags:
        s = p.Flags(family);
        break;
      case FamilyShape::kIntervals:
        s = p.Intervals(family);
        break;
      case FamilyShape::kMergedByDepth:
        s = p.DepthRows(family);
        break;
      case FamilyShape::kCopy:
        break;
    }
    if (!s) return s;
  }
  return Status::Ok();
}

// The count at the head is the full one. With 12 alterations it says 12, lists ten and closes with
// the text for more; with exactly ten that closing text is left out.
std::string StrictRefusal(const std::vector<Alteration>& alterations) {
  std::string text = Cp932Text(texts::kStrictRefused) + std::to_string(alterations.size()) +
                     Cp932Text(texts::kStrictRefusedUnit);
  for (std::size_t i = 0; i < alterations.size() && i < kListedInRefusal; ++i) {
    const Alteration& a = alterations[i];
    text += (i == 0 ? ": " : Cp932Text(texts::kAlteredSeparator)) + a.file + " " +
            std::to_string(a.line) + Cp932Text(texts::kAlteredLine) + a.before +
            Cp932Text(texts::kAlteredArrow) + a.after + Cp932Text(texts::kAlteredClose) +
            Cp932Text(texts::kNoteBefore) + Cp932Text(a.why) + Cp932Text(texts::kNoteAfter);
  }
  if (alterations.size() > kListedInRefusal) text += Cp932Text(texts::kStrictRefusedMore);
  return text;
}

}  // namespace ver4
