// Reading a large record file through OpenRecordFile and ReadRecord.
//
//   record_read_bench --generate FILE [MB]  writes FILE: MB megabytes (50 unless
//                                           given) of 8-field layer records
//   record_read_bench FILE                  reads FILE 8 fields at a time and
//                                           prints the count of records
//   record_read_bench                       both, in a temporary folder, timed
//
// bench/record_read.sh compares the reading of FILE with `wc -l FILE`.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "context.h"
#include "records/record_file.h"

namespace {

namespace fs = std::filesystem;

// Layer records as the old layer files hold them: number, two depths, three
// codes, a soil name in double quotes (code page 932), a remark.
bool Generate(const fs::path& file, long megabytes) {
  std::ofstream out(file, std::ios::binary);
  if (!out) return false;
  const std::uintmax_t target = static_cast<std::uintmax_t>(megabytes) * 1024 * 1024;
  // 砂質シルト and 粘土 in code page 932.
  const char* names[] = {"\x8d\xbb\x8e\xbf\x83\x56\x83\x8b\x83\x67", "\x94\x53\x93\x79", "GRAVEL"};
  std::string line;
  std::uintmax_t written = 0;
  for (long i = 1; written < target; ++i) {
    const double top = (i - 1) * 0.25;
    char buffer[160];
    const int n =
        std::snprintf(buffer, sizeof buffer, "%ld, %.2f, %.2f,%ld,%ld,%ld,\"%s\", %ld\r\n", i, top,
                      top + 0.25, i % 100, (i * 7) % 1000, i % 3, names[i % 3], i % 17);
    out.write(buffer, n);
    written += static_cast<std::uintmax_t>(n);
  }
  return static_cast<bool>(out);
}

// Reads the file through the record file routines; -1 when it is missing.
long ReadAll(const fs::path& file, std::uintmax_t& checksum) {
  ver4::Context ctx;
  ctx.Process.Files.Drives.Set('C', fs::absolute(file).parent_path().string());
  if (ver4::OpenRecordFile(ctx.Process.Files, ctx.Run.Records, "C:\\" + file.filename().string()) !=
      0)
    return -1;
  long records = 0;
  checksum = 0;
  for (;;) {
    ver4::ReadRecord(ctx.Run.Records, 8, 0);
    if (ctx.Run.Records.RecordPositions[0] == ver4::kEndMark) break;
    ++records;
    checksum += ctx.Run.Records.FieldBuffer[1].size() + ctx.Run.Records.FieldBuffer[7].size();
  }
  ver4::CloseRecordFile(ctx.Run.Records);
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--generate") {
    const long megabytes = argc >= 4 ? std::atol(argv[3]) : 50;
    if (!Generate(argv[2], megabytes > 0 ? megabytes : 50)) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc == 2) {
    std::uintmax_t checksum = 0;
    const long records = ReadAll(argv[1], checksum);
    if (records < 0) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    std::printf("%ld records (%ju)\n", records, checksum);
    return 0;
  }

  const fs::path folder = fs::temp_directory_path() / "ver4-record-read-bench";
  fs::create_directories(folder);
  const fs::path file = folder / "N1A.TXT";
  if (!Generate(file, 50)) return 1;
  const auto start = std::chrono::steady_clock::now();
  std::uintmax_t checksum = 0;
  const long records = ReadAll(file, checksum);
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld records of %ju bytes read in %.3f s (%.0f MB/s)\n", records,
              static_cast<std::uintmax_t>(fs::file_size(file)), seconds,
              fs::file_size(file) / seconds / 1e6);
  fs::remove_all(folder);
  return records > 0 ? 0 : 1;
}
