/*
 * Converts old record files into lines of comma-joined fields and deletes the old files once the
 * new one is complete. ConvertRecords drives a step record by record: it pairs the main record
 * with the next one of every companion, writes the line head and leaves the remaining fields to
 * the converter passed in. For files read whole there are MeasureOldFiles, ReadWholeRecords and
 * DeleteOldFiles, which share the lengths measured at the start. Failures travel as a Status that
 * stops the work where it stands, so the order of closing, writing and deleting decides what
 * remains on disk.
 */
#include "convert/data/step_frame.h"

#include <optional>

#include "convert/data/families.h"
#include "convert/run_facts.h"
#include "platform/cp932.h"
#include "platform/file_services.h"
#include "platform/file_tally.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "records/record_file.h"

namespace ver4 {

namespace {
// The slot of RecordPositions that the reading loop of a step uses.
constexpr int kStepSlot = 1;
}  // namespace

std::string InFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  path += '\\';
  path += name;
  return path;
}

// Sequence 1 with depth "2.50" gives "  1,   2.50,".
std::string LineHead(int32_t sequence, std::string_view depth) {
  return RightAligned(NumberText(sequence), 3) + "," + RightAligned(depth, 7) + ",";
}

// The names and values are copied into strings because the views may point into buffers that the
// next record overwrites.
void TellAltered(RunFacts* facts, const ValuePlace& place, std::string_view before,
                 std::string_view after, std::u8string_view why) {
  if (facts == nullptr) return;
  facts->ValueAltered({std::string(place.file), place.line, std::string(place.old_file),
                       place.old_line, std::string(before), std::string(after), why});
}

std::string FitTelling(RunFacts* facts, const Column& column, std::string_view value,
                       const ValuePlace& place) {
  std::string fitted = FitValue(column, value);
  if (facts != nullptr) {
    // The fitted text is returned in every case; facts hear of it only when FitAlteration gives a
    // reason.
    if (std::optional<std::u8string_view> why = FitAlteration(column, value, fitted)) {
      TellAltered(facts, place, value, fitted, *why);
    }
  }
  return fitted;
}

void WriteJoined(OutputFile& out, std::span<const std::string> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.Write(",");
    out.Write(fields[i]);
  }
}

Status MissingTableFailure(std::string_view table_path) {
  return Status::Fail(Cp932Text(texts::kMissingTable) + std::string(table_path));
}

// With field_count 3, seven fields give three records, the last one holding field 7 and two empty
// texts.
std::vector<Record> SplitRecords(std::string_view bytes, int field_count) {
  std::vector<Record> records;
  FieldStream stream(bytes);
  while (!stream.AtEnd()) {
    const std::size_t before = stream.Offset();
    Record record(static_cast<std::size_t>(field_count));
    for (std::string& field : record) stream.Next(field);
    // A stream that did not move would never end; it cannot, but never hang on it.
    if (stream.Offset() == before) break;
    records.push_back(std::move(record));
  }
  return records;
}

Status ReadWholeRecords(FileServices& files, const std::string& path, int field_count,
                        std::vector<Record>& records) {
  std::string bytes;
  if (Status read = ReadWholeFile(files, path, bytes); !read) return read;
  records = SplitRecords(bytes, field_count);
  if (files.Tally != nullptr) files.Tally->Read(path, static_cast<int64_t>(records.size()));
  return Status::Ok();
}

Status CompanionFile::Open(FileServices& files) {
  present_ = false;
  records_.clear();
  next_ = 0;
  current_ = nullptr;
  int64_t length = -1;
  EntryKind kind = EntryKind::kMissing;
  if (Status measured = MeasureFile(files, path_, length, &kind); !measured) return measured;
  if (length <= 0) {
    // Missing or empty: an empty file of that name goes, and the step runs
    // without it.
    if (kind == EntryKind::kFile) return DeleteFile(files, path_);
    return Status::Ok();
  }
  if (Status read = ReadWholeRecords(files, path_, field_count_, records_); !read) return read;
  present_ = true;
  return Status::Ok();
}

// Once the records run out, current_ becomes null and stays so: with two records, the third call
// leaves every Field empty.
void CompanionFile::ReadNext() {
  current_ = next_ < records_.size() ? &records_[next_++] : nullptr;
}

// An index out of range or a missing record gives a reference to one static empty string, so the
// caller needs no test. A reference into a record holds only until Open clears records_.
const std::string& CompanionFile::Field(int i) const {
  static const std::string kEmpty;
  if (current_ == nullptr || i < 1 || i > static_cast<int>(current_->size())) return kEmpty;
  return (*current_)[static_cast<std::size_t>(i - 1)];
}

Status CompanionFile::Finish(FileServices& files) {
  if (!present_) return Status::Ok();
  // Cleared before the deletion, so a second call does nothing, even when the deletion failed.
  present_ = false;
  return DeleteFile(files, path_);
}

Status OldFilePresent(FileServices& files, RecordFiles& records, const std::string& path,
                      bool& present) {
  Status opened = OpenRecordFile(files, records, path, present);
  // Closed before the result is looked at, since only presence is asked for here.
  CloseRecordFile(records);
  return opened;
}

Status ConvertRecords(FileServices& files, RecordFiles& records, RunFacts* facts,
                      const RecordStep& step, const RecordConverter& convert) {
  OutputFile out;
  if (step.new_file_first) {
    if (Status created = out.Create(files, step.new_path); !created) return created;
  }
  bool opened = false;
  if (Status open = OpenRecordFile(files, records, step.old_path, opened); !open) return open;
  if (!opened) return step.new_file_first ? out.Close() : Status::Ok();
  // Closes the record file on the early returns below.
  RecordFileCloser closer(records);
  if (!step.new_file_first) {
    if (Status created = out.Create(files, step.new_path); !created) return created;
  }
  for (CompanionFile* companion : step.companions) {
    if (Status ready = companion->Open(files); !ready) return ready;
  }
  int32_t sequence = 0;
  for (;;) {
    ReadRecord(records, step.field_count, kStepSlot);
    if (records.RecordPositions[kStepSlot] == kEndMark) break;
    // Companions are matched by position alone: record k goes with main record k, and depths are
    // not compared.
    for (CompanionFile* companion : step.companions) companion->ReadNext();
    ++sequence;
    if (facts != nullptr) {
      // The line head: the line number and the depth, fitted into 3 and 7.
      const ValuePlace place{step.new_name, sequence, step.old_name, sequence};
      const std::span<const Column> head = LineHeadColumns();
      (void)FitTelling(facts, head[0], TrimLeft(NumberText(sequence)), place);
      (void)FitTelling(facts, head[1], records.FieldBuffer[2], place);
    }
    out.Write(LineHead(sequence, records.FieldBuffer[2]));
    if (Status converted = convert(out); !converted) return converted;
    out.WriteLineEnd();
  }
  // A read that failed ended the records early: the old file is not converted whole.
  if (Status read = RecordFileFailure(records); !read) return read;
  // Closed here and not left to the closer, so that the old file is no longer open when
  // before_delete and DeleteFile run.
  CloseRecordFile(records);
  // Must succeed before anything is deleted; otherwise a failed write would cost the old data too.
  if (Status written = out.Close(); !written) return written;
  if (step.before_delete) {
    if (Status ready = step.before_delete(); !ready) return ready;
  }
  if (Status deleted = DeleteFile(files, step.old_path); !deleted) return deleted;
  for (CompanionFile* companion : step.companions) {
    if (Status done = companion->Finish(files); !done) return done;
  }
  return Status::Ok();
}

Status MeasureOldFiles(FileServices& files, std::vector<WholeOldFile>& old_files,
                       bool& any_content) {
  any_content = false;
  for (WholeOldFile& file : old_files) {
    if (Status created = CreateIfMissing(files, file.path); !created) return created;
    file.length = FileLength(files, file.path);
    // A negative length has to stop here, because HasContent takes every length but 0 as content.
    if (file.length < 0) return Status::Fail(Cp932Text(texts::kCannotRead) + file.path);
    any_content = any_content || file.HasContent();
  }
  // With lengths 0 and 120 nothing is deleted here, and the empty file, perhaps just created,
  // stays in place.
  if (any_content) return Status::Ok();
  return DeleteOldFiles(files, old_files, false);
}

// Goes by the lengths stored in old_files and does not measure again, so MeasureOldFiles has to
// run first. The first failure leaves the later files undeleted.
Status DeleteOldFiles(FileServices& files, const std::vector<WholeOldFile>& old_files,
                      bool with_content) {
  for (const WholeOldFile& file : old_files) {
    if (file.HasContent() != with_content) continue;
    if (Status deleted = DeleteFile(files, file.path); !deleted) return deleted;
  }
  return Status::Ok();
}

}  // namespace ver4
