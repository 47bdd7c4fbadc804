/*
 * Translates pattern records between file bytes and vectors. The integer helpers assemble and
 * split values byte by byte, so the result does not depend on the host's byte order or alignment.
 * The parsers step through whole records and ignore a shorter tail, and the encoders write fields
 * in the order the parsers read them. The old formats are only parsed, their number texts becoming
 * doubles that are rounded later, when a pattern is composed.
 */
#include "tables/pattern_files.h"

#include "records/format.h"

namespace ver4 {
namespace {

int32_t GetInt32(const char* p) {
  uint32_t u = 0;
  // Starts at the highest byte. The cast to unsigned char keeps a byte such as 0xFF from being
  // sign-extended over the bytes already gathered: 2C 01 00 00 gives 300.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<int32_t>(u);
}

int16_t GetInt16(const char* p) {
  // The bytes FE FF make 65534 here, which becomes -2 in the signed result.
  uint16_t u = static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                                     (static_cast<unsigned char>(p[1]) << 8));
  return static_cast<int16_t>(u);
}

void PutInt32(std::string& out, int32_t value) {
  // Shifting the unsigned form makes negative values come out as their two's complement bytes.
  uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void PutInt16(std::string& out, int16_t value) {
  uint16_t u = static_cast<uint16_t>(value);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

}  // namespace

ControlRecord NewControlRecord(int32_t first, int32_t last, int16_t number) {
  ControlRecord r;
  r.first = first;
  r.last = last;
  r.number = number;
  r.rest.fill(' ');
  return r;
}

std::vector<ControlRecord> ParseControlRecords(std::string_view bytes) {
  std::vector<ControlRecord> out;
  out.reserve(bytes.size() / kControlRecordSize);
  // Testing the record's end keeps all reads inside the bytes: 70 bytes give two records, and the
  // last 2 are dropped.
  for (std::size_t at = 0; at + kControlRecordSize <= bytes.size(); at += kControlRecordSize) {
    const char* p = bytes.data() + at;
    ControlRecord r;
    r.first = GetInt32(p);
    r.last = GetInt32(p + 4);
    r.number = GetInt16(p + 8);
    for (std::size_t i = 0; i < r.rest.size(); ++i) r.rest[i] = p[10 + i];
    out.push_back(r);
  }
  return out;
}

std::string EncodeControlRecords(const std::vector<ControlRecord>& records) {
  std::string out;
  out.reserve(records.size() * kControlRecordSize);
  for (const ControlRecord& r : records) {
    PutInt32(out, r.first);
    PutInt32(out, r.last);
    PutInt16(out, r.number);
    // The 24 text bytes complete the 34-byte record, so a parsed record is written back unchanged.
    out.append(r.rest.data(), r.rest.size());
  }
  return out;
}

std::vector<DataRecord> ParseDataRecords(std::string_view bytes) {
  std::vector<DataRecord> out;
  out.reserve(bytes.size() / kDataRecordSize);
  for (std::size_t at = 0; at + kDataRecordSize <= bytes.size(); at += kDataRecordSize) {
    DataRecord r;
    for (int i = 0; i < 5; ++i) r.v[i] = GetInt16(bytes.data() + at + 2 * i);
    out.push_back(r);
  }
  return out;
}

std::string EncodeDataRecords(const std::vector<DataRecord>& records) {
  std::string out;
  out.reserve(records.size() * kDataRecordSize);
  for (const DataRecord& r : records) {
    for (int16_t v : r.v) PutInt16(out, v);
  }
  return out;
}

std::vector<OldControlRecord> ParseOldControlRecords(std::string_view bytes) {
  std::vector<OldControlRecord> out;
  out.reserve(bytes.size() / kOldControlRecordSize);
  for (std::size_t at = 0; at + kOldControlRecordSize <= bytes.size();
       at += kOldControlRecordSize) {
    OldControlRecord r;
    // The loop condition guarantees a whole record, so substr neither throws nor returns a short
    // text. The bytes between and after these two fields are skipped.
    r.first = ValueOfText(bytes.substr(at, 4));
    r.number = ValueOfText(bytes.substr(at + 8, 4));
    out.push_back(r);
  }
  return out;
}

std::vector<OldDataRecord> ParseOldDataRecords(std::string_view bytes) {
  std::vector<OldDataRecord> out;
  out.reserve(bytes.size() / kOldDataRecordSize);
  for (std::size_t at = 0; at + kOldDataRecordSize <= bytes.size(); at += kOldDataRecordSize) {
    OldDataRecord r;
    // The five texts lie side by side, value i at offset 4 * i.
    for (int i = 0; i < 5; ++i) r.v[i] = ValueOfText(bytes.substr(at + 4 * i, 4));
    out.push_back(r);
  }
  return out;
}

// Duplicates are kept, so positions here match those of the control records.
std::vector<int16_t> PatternNumbers(const std::vector<ControlRecord>& records) {
  std::vector<int16_t> out;
  out.reserve(records.size());
  for (const ControlRecord& r : records) out.push_back(r.number);
  return out;
}

}  // namespace ver4
