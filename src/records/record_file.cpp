#include "records/record_file.h"

#include <algorithm>
#include <limits>

#include "context.h"
#include "platform/files.h"
#include "records/field_stream.h"

namespace ver4 {

int16_t OpenRecordFile(Context& ctx, std::string_view path) {
  CloseRecordFile(ctx);
  RecordFileState& file = ctx.RecordFile;

  // The old open for reading and writing created a missing file, and the empty
  // file was deleted again at once: a missing file leaves no trace, so nothing
  // is created here at all.
  const int64_t length = FileLength(ctx, path);
  if (length < 0) return 1;
  // Positions are 32-bit: a larger file cannot be a record file. It is left alone.
  if (length >= std::numeric_limits<int32_t>::max()) return 1;

  std::string bytes;
  if (length == 0 || !ReadWholeFile(ctx, path, bytes) || bytes.empty() ||
      bytes.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    // Empty, unreadable, or gone since its length was taken: reported missing,
    // and deleted as the old routine did (a file already gone is no failure).
    DeleteFile(ctx, path);
    return 1;
  }
  file.bytes = std::move(bytes);
  file.offset = 0;
  file.data_end = FieldStream::DataEnd(file.bytes);
  file.after_comma = false;
  file.open = true;
  return 0;
}

void ReadRecord(Context& ctx, int field_count, int slot) {
  if (slot < 0 || slot >= static_cast<int>(ctx.RecordPositions.size())) return;
  RecordFileState& file = ctx.RecordFile;
  int32_t& position = ctx.RecordPositions[slot];
  // At most one unread byte is no record, and neither is a rest of blanks and
  // line ends (perhaps with an end-of-file byte): a final empty line of an
  // editor would otherwise repeat the previous record.
  // A count below 1 reads nothing, so it gives the end mark rather than a record
  // that would never move the reading on.
  if (!file.open || field_count < 1 || file.offset + 1 >= file.bytes.size() ||
      file.offset >= file.data_end) {
    position = kEndMark;
    return;
  }
  position = static_cast<int32_t>(file.offset + 1);

  const int last = std::min(field_count, static_cast<int>(ctx.FieldBuffer.size()) - 1);
  FieldStream stream(file.bytes, file.offset, file.data_end, file.after_comma);
  // A field past the end of the file leaves its position as it was.
  stream.NextFields(&ctx.FieldBuffer[1], last);
  file.offset = stream.Offset();
  file.after_comma = stream.AfterComma();
}

void CloseRecordFile(Context& ctx) {
  RecordFileState& file = ctx.RecordFile;
  file.open = false;
  std::string().swap(file.bytes);
  file.offset = 0;
  file.data_end = 0;
  file.after_comma = false;
}

}  // namespace ver4
