// Numbered text lists: N12.TXT and G101.TXT hold free texts keyed by depth, a
// long text running on over records whose depth is blank. Each becomes a list
// of whole entries, numbered from 1, in X12.TXT and X120.TXT.

#include <cstdint>
#include <string>
#include <string_view>

#include "context.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "records/helpers.h"
#include "records/record_file.h"

namespace ver4 {

namespace {

struct Entry {
  int32_t number = 0;
  float depth = 0;
  std::string text;
};

// The entry number right-aligned in 3 characters, the depth with two decimals
// in 7, and the text between double quotes.
void WriteEntry(OutputFile& out, const Entry& entry) {
  out.Write(RightAligned(NumberText(entry.number), 3));
  out.Write(",");
  out.Write(RightAligned(FormatFixed2(7, entry.depth), 7));
  out.Write(",\"");
  out.Write(entry.text);
  out.Write("\"");
  out.WriteLineEnd();
}

// One record of the list: depth and text (field 1 is not used). Fields that the
// end of the list cuts off are empty.
void ReadListRecord(FieldStream& stream, std::string& depth, std::string& text) {
  std::string unused;
  depth.clear();
  text.clear();
  stream.Next(unused);
  stream.Next(depth);
  stream.Next(text);
}

// Steps 5 and 6: the old list becomes the new one through the working file,
// which is then deleted with the old list.
Status ConvertListStep(Context& ctx, const std::string& folder, std::string_view base_name,
                       std::string_view old_name, std::string_view new_name) {
  const std::string old_path = InFolder(folder, old_name);
  if (OpenRecordFile(ctx, old_path) != 0) return Status::Ok();
  CloseRecordFile(ctx);

  if (Status s = ConvertNumberedList(ctx, folder, base_name); !s) return s;
  const std::string work_path = InFolder(folder, std::string(base_name) + ".tmp");
  if (Status s = CopyFile(ctx, work_path, InFolder(folder, new_name)); !s) return s;
  if (Status s = DeleteFile(ctx, work_path); !s) return s;
  return DeleteFile(ctx, old_path);
}

}  // namespace

Status ConvertNumberedList(Context& ctx, const std::string& folder, std::string_view base_name) {
  const std::string list_path = InFolder(folder, std::string(base_name) + ".txt");
  if (FileSize(ctx, list_path) < 1) return Status::Ok();

  std::string bytes;
  if (Status s = ReadWholeFile(ctx, list_path, bytes); !s) return s;
  OutputFile out;
  if (Status s = out.Create(ctx, InFolder(folder, std::string(base_name) + ".tmp")); !s) return s;

  FieldStream stream(bytes);
  std::string depth;
  std::string text;
  // The first record always begins an entry; a blank depth there counts as 0.
  ReadListRecord(stream, depth, text);
  Entry pending{1, SingleOfText(depth), text};

  while (!stream.AtEnd()) {
    ReadListRecord(stream, depth, text);
    if (Trim(depth).empty()) {
      pending.text += text;  // the text of the entry runs on
      continue;
    }
    WriteEntry(out, pending);
    pending = Entry{pending.number + 1, SingleOfText(depth), text};
  }
  WriteEntry(out, pending);
  return out.Close();
}

Status ConvertN12(Context& ctx, const std::string& folder) {
  return ConvertListStep(ctx, folder, "N12", "N12.TXT", "X12.TXT");
}

Status ConvertG101(Context& ctx, const std::string& folder) {
  return ConvertListStep(ctx, folder, "G101", "G101.TXT", "X120.TXT");
}

}  // namespace ver4
