// Fuzz entry point of the record reader and the field formatting: the input is
// read as a record file and as the text of a number, and the results are checked
// against what every caller relies on.
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "records/field_stream.h"
#include "records/format.h"
#include "records/record_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadFields(std::string_view bytes) {
  ver4::FieldStream stream(bytes);
  std::string field;
  std::size_t last = 0;
  while (stream.Next(field)) {
    // Every field moves the stream forward, and no value outgrows the input.
    Check(stream.Offset() > last || (stream.Offset() == last && stream.Offset() == bytes.size()));
    Check(field.size() <= bytes.size());
    last = stream.Offset();
  }
  Check(stream.AtEnd());

  ver4::FieldStream lines(bytes);
  last = 0;
  while (lines.NextLine(field)) {
    Check(lines.Offset() > last);
    last = lines.Offset();
  }
}

// The folder of the record file that each input is written to, removed when
// the process ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = (std::filesystem::temp_directory_path() / "ver4-record-fuzz-XXXXXX").string();
    Check(mkdtemp(path_.data()) != nullptr);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const ScratchFolder folder;
  return folder.path();
}

void ReadRecords(std::string_view bytes) {
  const std::string host = Folder() + "/N1A.TXT";
  FILE* out = std::fopen(host.c_str(), "wb");
  Check(out != nullptr);
  Check(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
  Check(std::fclose(out) == 0);

  // The file read whole in one window, and read again in windows of a few
  // bytes: both give the same records, field by field.
  ver4::Context whole;
  ver4::Context windows;
  whole.Process.Files.Drives.Set('C', Folder());
  windows.Process.Files.Drives.Set('C', Folder());
  windows.Run.Records.RecordFile.chunk =
      bytes.size() < 2 ? 1 : 1 + static_cast<unsigned char>(bytes[1]) % 9;
  const int16_t missing =
      ver4::OpenRecordFile(whole.Process.Files, whole.Run.Records, "C:\\N1A.TXT");
  Check(missing == (bytes.empty() ? 1 : 0));
  if (missing != 0) return;
  Check(ver4::OpenRecordFile(windows.Process.Files, windows.Run.Records, "C:\\N1A.TXT") == 0);

  const int fields = 1 + static_cast<unsigned char>(bytes[0]) % 12;
  int32_t previous = 0;
  for (;;) {
    ver4::ReadRecord(whole.Run.Records, fields, 3);
    ver4::ReadRecord(windows.Run.Records, fields, 3);
    const int32_t position = whole.Run.Records.RecordPositions[3];
    Check(windows.Run.Records.RecordPositions[3] == position);
    for (int i = 1; i <= fields; ++i)
      Check(windows.Run.Records.FieldBuffer[i] == whole.Run.Records.FieldBuffer[i]);
    if (position == ver4::kEndMark) break;
    Check(position > previous && position <= static_cast<int32_t>(bytes.size()));
    previous = position;
  }
  ver4::CloseRecordFile(whole.Run.Records);
  ver4::CloseRecordFile(windows.Run.Records);
}

void FormatNumbers(std::string_view bytes) {
  const double value = ver4::ValueOfText(bytes);
  Check(!std::isnan(value));
  const float single = ver4::ToSingle(value);

  // The text of a number reads back as that number, to its digits.
  const std::string single_text = ver4::NumberText(single);
  const double single_back = ver4::ValueOfText(single_text);
  Check(std::fabs(single_back - single) <= std::fabs(static_cast<double>(single)) * 6e-7);
  const std::string double_text = ver4::NumberText(value);
  const double double_back = ver4::ValueOfText(double_text);
  Check(std::fabs(double_back - value) <= std::fabs(value) * 6e-15);

  // Two decimals in a width: always exactly that many characters.
  const std::size_t width = bytes.empty() ? 7 : static_cast<unsigned char>(bytes.back()) % 24;
  Check(ver4::FormatFixed2(width, single).size() == width);
  Check(ver4::FormatFixed2(width, value).size() == width);
  Check(ver4::FormatFixed2(width, ver4::RoundToInt16(value)).size() == width);
  (void)ver4::RoundToInt16(value);
}

void CutBytes(std::string_view bytes) {
  for (std::size_t width : {std::size_t{0}, std::size_t{1}, std::size_t{3}, bytes.size() / 2}) {
    const std::string cut = ver4::LeftBytes(bytes, width);
    if (bytes.size() <= width) {
      Check(cut == bytes);
      continue;
    }
    // The kept bytes are the text's own, except one blank for a split character.
    Check(cut.size() == width);
    Check(cut.compare(0, width - (width > 0 ? 1 : 0),
                      bytes.substr(0, width - (width > 0 ? 1 : 0))) == 0);
    Check(width == 0 || cut.back() == bytes[width - 1] || cut.back() == ' ');
  }
  const std::string aligned = ver4::LeftAlignedBytes(bytes, 5);
  Check(aligned.size() == 5);
}

void SortValues(std::string_view bytes) {
  std::vector<float> values;
  for (std::size_t i = 0; i + 1 < bytes.size() && values.size() < 64; i += 2) {
    values.push_back(static_cast<float>(static_cast<int8_t>(bytes[i])) / 4.0f);
  }
  const std::vector<float> distinct = ver4::SortDistinct(values);
  for (std::size_t i = 1; i < values.size(); ++i) Check(values[i - 1] <= values[i]);
  for (std::size_t i = 1; i < distinct.size(); ++i) Check(distinct[i - 1] < distinct[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadFields(bytes);
  ReadRecords(bytes);
  FormatNumbers(bytes);
  CutBytes(bytes);
  SortValues(bytes);
  return 0;
}
