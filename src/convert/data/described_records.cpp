/*
 * Runs the conversion of a family straight from its description. ConvertDescribedRecords first
 * sets up the main old file, its companions and the pattern tables, then hands ConvertRecords a
 * callback that builds one new line per record. The callback walks the family's columns in order,
 * draws each value from a field, a table or the computed function, fits it and joins the results.
 * The step points to companions owned by the function, so both must live until ConvertRecords
 * returns.
 */
#include "convert/data/described_records.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "convert/data/code_table.h"
#include "convert/data/step_frame.h"
#include "platform/file_services.h"
#include "records/format.h"
#include "records/record_file.h"
#include "settings/settings.h"

namespace ver4 {

namespace {

// The index in family.tables of the table that column looks up.
std::size_t TableIndex(const FamilyDescription& family, const Column& column) {
  // The index found also fits the vector of loaded tables in ConvertDescribedRecords, which is
  // built from family.tables in the same order.
  for (std::size_t i = 0; i < family.tables.size(); ++i) {
    if (std::string_view(family.tables[i].name) == column.table) return i;
  }
  throw std::logic_error(std::string("the family ") + family.name + " describes no table " +
                         (column.table == nullptr ? "" : column.table));
}

}  // namespace

Status ConvertDescribedRecords(FileServices& files, RecordFiles& records, const Settings& settings,
                               RunFacts* facts, const std::string& folder,
                               const FamilyDescription& family, const ComputedValue& computed,
                               const std::function<Status()>& before_delete) {
  RecordStep step(folder, family.old_files[0], family.new_files[0], family.fields[0]);
  // Parallel to old_files, so that column.file indexes it directly. Slot 0 and the slots of side
  // files stay null; a column must not name them as a companion.
  std::vector<std::unique_ptr<CompanionFile>> companions(family.old_files.size());
  for (std::size_t i = 1; i < family.old_files.size(); ++i) {
    if (family.fields[i] <= 0) continue;  // a side file, carried over whole
    companions[i] =
        std::make_unique<CompanionFile>(InFolder(folder, family.old_files[i]), family.fields[i]);
    step.companions.push_back(companions[i].get());
  }
  if (before_delete) step.before_delete = before_delete;

  std::vector<CodeTable> tables;
  for (const TableUse& use : family.tables) {
    // Checked before any record is converted: a table of the old folder, or one with another need,
    // belongs to a step with its own code.
    if (use.folder != TableFolder::kPattern ||
        (use.need != TableNeed::kAnyRecord && use.need != TableNeed::kRecordWithCode)) {
      throw std::logic_error(std::string("the family ") + family.name +
                             " reads a table this step cannot: " + use.name);
    }
    tables.emplace_back(settings.PatternFolder + use.name, use.row_fields, use.name_field);
  }

  // Counts the callback's calls. One record gives one line, so the number serves as both line and
  // record number in place.
  int64_t line_number = 0;
  return ConvertRecords(files, records, facts, step, [&](OutputFile& out) -> Status {
    ++line_number;
    const FieldBufferType& f = records.FieldBuffer;
    const auto field = [&f](int k) -> const std::string& { return f[k]; };
    // A table needed by every record is read at the first one.
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (family.tables[i].need != TableNeed::kAnyRecord) continue;
      if (Status loaded = tables[i].Load(files); !loaded) return loaded;
    }
    std::vector<std::string> line;
    for (const Column& column : family.columns) {
      std::string value;
      switch (column.source) {
        case ValueSource::kField:
          value = column.file == 0 ? f[column.field] : companions[column.file]->Field(column.field);
          break;
        case ValueSource::kTableName: {
          const std::size_t t = TableIndex(family, column);
          const TableUse& use = family.tables[t];
          // A table needed only by a code names nothing without one.
          if (!RecordNeedsTable(use, field)) break;
          if (Status loaded = tables[t].Load(files); !loaded) return loaded;
          value = NameOfCode(column, tables[t], f[column.field]);
          break;
        }
        case ValueSource::kComputed:
          value = computed(column);
          break;
        // The value stays empty here because FitValue takes a constant column's own text.
        case ValueSource::kConstant:
          break;
        case ValueSource::kLineNumber:
        case ValueSource::kTableCode:
          throw std::logic_error(std::string("the family ") + family.name +
                                 " has a column this step cannot fill: " + column.name);
      }
      const ValuePlace place{family.new_files[0], line_number, family.old_files[column.file],
                             line_number};
      // Fitted once and then repeated, so an altered value is told once, however many columns it
      // fills.
      const std::string fitted = FitTelling(facts, column, value, place);
      for (int r = 0; r < column.repeat; ++r) line.push_back(fitted);
    }
    WriteJoined(out, line);
    return Status::Ok();
  });
}

}  // namespace ver4
