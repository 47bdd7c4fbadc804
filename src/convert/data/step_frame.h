#pragma once
// The frame that every step of the data-file sequence goes through: the file
// names of the folder, the line head, the whole-file record reader, companion
// files, the record-by-record step, the length test of the steps that read
// their old files whole, and the join of a line's fields.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace ver4 {

struct FileServices;
struct RecordFiles;
struct Column;
class RunFacts;
class OutputFile;

// One record: its fields in order, fields[k - 1] being field k.
using Record = std::vector<std::string>;

// folder + "\" + name.
std::string InFolder(const std::string& folder, std::string_view name);

// The first two fields of a converted line: the sequence number as NumberText
// right-aligned in 3 characters, ",", the depth field right-aligned in 7
// characters, ",".
std::string LineHead(int32_t sequence, std::string_view depth);

// Where a value of a new file came from, for the alterations of the run: the
// new file's name and line, the old file's name and record (from 1).
struct ValuePlace {
  std::string_view file;
  int64_t line = 0;
  std::string_view old_file;
  int64_t old_line = 0;
};

// Tells facts, when given, that the value before was written as after, for
// the reason why (a text of texts.inc).
void TellAltered(RunFacts* facts, const ValuePlace& place, std::string_view before,
                 std::string_view after, std::u8string_view why);

// FitValue(column, value), telling facts the alteration it makes, if any
// (FitAlteration).
std::string FitTelling(RunFacts* facts, const Column& column, std::string_view value,
                       const ValuePlace& place);

// Writes fields joined by "," (no comma after the last one, no line end).
void WriteJoined(OutputFile& out, std::span<const std::string> fields);
inline void WriteJoined(OutputFile& out, std::initializer_list<std::string> fields) {
  WriteJoined(out, std::span<const std::string>(fields.begin(), fields.size()));
}

// The failure of a code table of PatternFolder that is missing when a
// converter needs it; it names the table.
Status MissingTableFailure(std::string_view table_path);

// Splits bytes into records of field_count fields each by the record syntax,
// from the first field to the end of the data. A last record cut short by the
// end of the file has empty texts in the fields it lacks.
std::vector<Record> SplitRecords(std::string_view bytes, int field_count);

// Reads the file at path whole and splits it into records of field_count
// fields. Fails when the file cannot be read.
Status ReadWholeRecords(FileServices& files, const std::string& path, int field_count,
                        std::vector<Record>& records);

// Orders depths ascending; the impossible NaN would go last, so that sorting
// never meets an inconsistent order.
inline bool DepthLess(float a, float b) {
  if (a != a) return false;
  if (b != b) return true;
  return a < b;
}

// An optional second old file read in step with a main one, one record of
// field_count fields per main record. Open tests it by its length: missing or
// empty, an empty file of that name is removed and every field it would give
// is the empty text; one that cannot be examined or read is a failure.
class CompanionFile {
 public:
  CompanionFile(std::string path, int field_count)
      : path_(std::move(path)), field_count_(field_count) {}

  Status Open(FileServices& files);
  // Takes the next record; a companion with fewer records than its main file
  // gives empty fields.
  void ReadNext();
  const std::string& Field(int i) const;  // 1-based
  // Deletes the companion when it was read.
  Status Finish(FileServices& files);
  bool Present() const { return present_; }

 private:
  std::string path_;
  int field_count_;
  bool present_ = false;
  std::vector<Record> records_;
  std::size_t next_ = 0;
  const Record* current_ = nullptr;
};

// Whether the old file at path is there to be converted by a step that does
// not read it record by record: OpenRecordFile tests it (removing an empty
// file), and the record file is closed again at once. Fails when the file is
// there but cannot be read.
Status OldFilePresent(FileServices& files, RecordFiles& records, const std::string& path,
                      bool& present);

// One converting step read record by record:
//  1. OpenRecordFile on old_path; when it is missing or empty the step ends
//     here, creating nothing (when it cannot be read, the step fails);
//  2. new_path created, then the companions opened;
//  3. ReadRecord with field_count fields until the end mark; for each record
//     one record of every companion is taken, the line head written (the
//     sequence number from 1 and field 2 as the depth, each told to facts
//     when fitting alters it), convert writes the family's fields from
//     FieldBuffer and the companions, and the line end follows;
//  4. the record file closed and the new file written, before_delete run, the
//     old file deleted, then every companion that was read.
// A failure of convert, of a hook, of a read or of a write ends the step
// there: the old file stays in place and the new file is not written.
// With new_file_first (the layer step) the new file is created before the old
// file is opened, and an old file that is missing or empty leaves it empty.
struct RecordStep {
  // old_name and new_name are files of folder.
  RecordStep(const std::string& folder, std::string_view old_name, std::string_view new_name,
             int fields)
      : old_name(old_name),
        new_name(new_name),
        old_path(InFolder(folder, old_name)),
        new_path(InFolder(folder, new_name)),
        field_count(fields) {}

  std::string old_name;  // the names of the alterations
  std::string new_name;
  std::string old_path;
  std::string new_path;
  int field_count = 0;
  std::vector<CompanionFile*> companions;
  std::function<Status()> before_delete;
  bool new_file_first = false;
};
using RecordConverter = std::function<Status(OutputFile& out)>;
// The records are read into records, the files read and written through
// files; the alterations of the line heads are told to facts, when given.
Status ConvertRecords(FileServices& files, RecordFiles& records, RunFacts* facts,
                      const RecordStep& step, const RecordConverter& convert);

// An old file of a step that reads its old files whole, with its length.
struct WholeOldFile {
  std::string path;
  int64_t length = 0;
  bool HasContent() const { return length != 0; }
};

// The length test of the steps that read their old files whole: every old file is
// measured, a missing one created empty (the old open for reading and writing
// did so). When none has content, all are deleted and any_content is false:
// the step has nothing to convert. Fails only when a path cannot be created or
// measured (for instance a folder of that name).
Status MeasureOldFiles(FileServices& files, std::vector<WholeOldFile>& old_files,
                       bool& any_content);

// Deletes the files that have content (with_content) or those that have none.
Status DeleteOldFiles(FileServices& files, const std::vector<WholeOldFile>& old_files,
                      bool with_content);

}  // namespace ver4
