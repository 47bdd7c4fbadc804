#include "convert/data/depth_merge.h"

#include <algorithm>
#include <cstddef>

#include "context.h"
#include "convert/data/step_frame.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "records/field_stream.h"
#include "records/format.h"

namespace ver4 {

Status MeasureCreatingFile(Context& ctx, const std::string& path, int64_t& length) {
  Status created = CreateIfMissing(ctx, path);
  if (!created) return created;
  length = FileLength(ctx, path);
  if (length < 0) return Status::Fail(Cp932Text(texts::kCannotRead) + path);
  return Status::Ok();
}

namespace {

// One old file of the merge: present when it had content; its records in
// ascending depth order; the reading position of the row loop.
struct MergeFile {
  std::string path;
  bool present = false;
  std::vector<DepthRecord> records;
  std::size_t next = 0;  // next record to read
  bool waiting = false;  // records[next - 1] is read and not yet used
  bool exhausted = false;
  float interval_value = 0;  // field 2 of the record read for the current row
};

DepthRecord ToDepthRecord(const std::vector<std::string>& fields) {
  DepthRecord record;
  record.depth_text = fields[2];
  record.interval = SingleOfText(fields[1]);
  record.depth = SingleOfText(fields[2]);
  record.a = SingleOfText(fields[3]);
  record.b = SingleOfText(fields[4]);
  record.c = SingleOfText(fields[5]);
  return record;
}

std::string RowNumberText(int32_t n) {
  return RightAligned(NumberText(n), 3);
}

}  // namespace

std::vector<DepthRecord> SortedDepthRecords(std::string_view bytes) {
  std::vector<DepthRecord> records;
  for (const std::vector<std::string>& fields : SplitRecords(bytes, 6)) {
    records.push_back(ToDepthRecord(fields));
  }
  std::stable_sort(records.begin(), records.end(), [](const DepthRecord& x, const DepthRecord& y) {
    return DepthLess(x.depth, y.depth);
  });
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

Status MergeDepthRows(Context& ctx, const std::string& folder,
                      const std::vector<DepthTableFile>& files, std::string_view new_name) {
  std::vector<MergeFile> merge(files.size());
  std::vector<int64_t> lengths(files.size(), 0);
  int64_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    merge[i].path = InFolder(folder, files[i].name);
    Status measured = MeasureCreatingFile(ctx, merge[i].path, lengths[i]);
    if (!measured) return measured;
    total += lengths[i];
  }
  if (total == 0) {
    for (const MergeFile& file : merge) {
      Status deleted = DeleteFile(ctx, file.path);
      if (!deleted) return deleted;
    }
    return Status::Ok();
  }

  // The depth list: field 3 of every record of the files with content. An
  // empty file takes no part and is removed at once.
  std::vector<float> depths;
  for (std::size_t i = 0; i < files.size(); ++i) {
    MergeFile& file = merge[i];
    if (lengths[i] == 0) {
      Status deleted = DeleteFile(ctx, file.path);
      if (!deleted) return deleted;
      continue;
    }
    file.present = true;
    std::string bytes;
    Status read = ReadWholeFile(ctx, file.path, bytes);
    if (!read) return read;
    file.records = SortedDepthRecords(bytes);
    for (const DepthRecord& record : file.records) depths.push_back(record.depth);
  }

  // Each file is taken in ascending depth order; a depth that one file holds
  // twice has no row of its own and stops the merge before anything is written.
  for (const MergeFile& file : merge) {
    if (const DepthRecord* repeated = RepeatedDepth(file.records)) {
      return RepeatedDepthFailure(file.path, *repeated);
    }
  }

  const std::vector<float> distinct = SortDistinct(depths);
  const std::size_t m = distinct.size();

  OutputFile out;
  Status created = out.Create(ctx, InFolder(folder, new_name));
  if (!created) return created;

  FieldBufferType& row = ctx.FieldBuffer;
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

    out.Write(RowNumberText(static_cast<int32_t>(n + 1)));
    for (int p = 2; p <= 15; ++p) {
      out.Write(",");
      out.Write(row[p]);
    }
    out.WriteLineEnd();
  }

  Status closed = out.Close();
  if (!closed) return closed;
  for (const MergeFile& file : merge) {
    if (!file.present) continue;
    Status deleted = DeleteFile(ctx, file.path);
    if (!deleted) return deleted;
  }
  return Status::Ok();
}

}  // namespace ver4
