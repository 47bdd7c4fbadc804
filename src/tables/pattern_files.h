#pragma once
// The binary hatch-pattern files: the record layouts of the new control and
// data files (KSPCNTL.DAT, KSPAT.DAT ...) and of the old ones (SIPCNTL.DAT,
// SIPAT.DAT ... whose fields are number texts), read from and written to bytes.
//
// New control record (34 bytes): first and last data record (32-bit), pattern
// number (16-bit), 20 + 4 bytes of text that is not used. New data record (10
// bytes): five 16-bit values. All integers little-endian. Old control record
// (36 bytes): number texts of 4 bytes, the first data record at offset 0 and the
// pattern number at offset 8. Old data record (20 bytes): five number texts of 4
// bytes. A file whose length is not a whole number of records holds its whole
// records only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bounded_read.h"

namespace ver4 {

inline constexpr std::size_t kControlRecordSize = 34;
inline constexpr std::size_t kDataRecordSize = 10;
inline constexpr std::size_t kOldControlRecordSize = 36;
inline constexpr std::size_t kOldDataRecordSize = 20;

struct ControlRecord {
  int32_t first = 0;
  int32_t last = 0;
  int16_t number = 0;
  // Bytes 10 to 33, kept as they stand when a pattern moves.
  std::array<char, 24> rest{};
  bool operator==(const ControlRecord&) const = default;
};

// A new control record with the blanks that the system writes in its text part.
ControlRecord NewControlRecord(int32_t first, int32_t last, int16_t number);

struct DataRecord {
  std::array<int16_t, 5> v{};
  bool operator==(const DataRecord&) const = default;
};

struct OldControlRecord {
  double first = 0;   // number of the pattern's first record in the data file
  double number = 0;  // pattern number
};

struct OldDataRecord {
  std::array<double, 5> v{};
};

std::vector<ControlRecord> ParseControlRecords(std::string_view bytes);
std::string EncodeControlRecords(const std::vector<ControlRecord>& records);
std::vector<DataRecord> ParseDataRecords(std::string_view bytes);
std::string EncodeDataRecords(const std::vector<DataRecord>& records);

std::vector<OldControlRecord> ParseOldControlRecords(std::string_view bytes);
std::vector<OldDataRecord> ParseOldDataRecords(std::string_view bytes);

// Pattern numbers of a control file's records, in record order.
std::vector<int16_t> PatternNumbers(const std::vector<ControlRecord>& records);

// How a pattern file of records of record_size bytes is read whole: no longer
// than the records that a 32-bit record number of a control record can
// address, and refused when sparse (its holes would be rewritten as records).
inline constexpr ReadBounds PatternFileBounds(std::size_t record_size) {
  return ReadBounds{
      int64_t{std::numeric_limits<int32_t>::max()} * static_cast<int64_t>(record_size), true};
}

}  // namespace ver4
