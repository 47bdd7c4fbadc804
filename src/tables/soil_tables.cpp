#include "tables/soil_tables.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/status.h"
#include "records/field_stream.h"
#include "records/format.h"

namespace ver4 {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// How each of the six fields of a table record is read.
enum class Field {
  kText,     // kept as read
  kWhole16,  // read directly as a whole number, 16-bit
  kWhole32,  // read directly as a whole number, 32-bit
  kValue16,  // ValueOfText, rounded half to even into 16 bits
};

struct Layout {
  std::array<Field, 6> fields;
};

// Code, name, texts, a 32-bit whole number, the pattern number.
constexpr Layout kNewTable = {
    {Field::kWhole16, Field::kText, Field::kText, Field::kText, Field::kWhole32, Field::kWhole16}};
constexpr Layout kNewKonnyu = {
    {Field::kWhole16, Field::kText, Field::kText, Field::kText, Field::kWhole32, Field::kWhole32}};
// Code, name, unused texts, the old pattern number.
constexpr Layout kOldTable = {
    {Field::kWhole16, Field::kText, Field::kText, Field::kText, Field::kText, Field::kValue16}};
constexpr Layout kOldKonnyu = {
    {Field::kWhole16, Field::kText, Field::kText, Field::kText, Field::kText, Field::kText}};

bool InRange(double v, double lo, double hi) {
  return v >= lo && v <= hi;
}

}  // namespace

bool ReadWholeNumberField(std::string_view field, int64_t lo, int64_t hi, int64_t& out) {
  std::string text = Trim(field);
  if (text.empty()) {
    out = 0;
    return true;
  }
  // A number: sign, digits with at most one point, then perhaps an exponent.
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    text[i] = 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != text.size()) return false;
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  double value = 0;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = std::nearbyint(value);
  if (!InRange(value, static_cast<double>(lo), static_cast<double>(hi))) return false;
  out = static_cast<int64_t>(value);
  return true;
}

namespace {

// Reads the bytes of one table file into rows (when rows is not null). False
// when a field cannot be read as its type, or the last record is incomplete:
// rows stay as they were, and the load ends there.
bool ParseTableFile(const std::string& bytes, const Layout& layout, SoilNameTable* rows) {
  SoilNameTable read;
  FieldStream fields(bytes);
  std::string field;
  while (!fields.AtEnd()) {
    SoilNameRow row;
    for (int i = 0; i < 6; ++i) {
      if (!fields.Next(field)) return false;
      int64_t whole = 0;
      switch (layout.fields[i]) {
        case Field::kText:
          if (i == 1) row.name = field;
          break;
        case Field::kWhole16:
          if (!ReadWholeNumberField(field, -32768, 32767, whole)) return false;
          if (i == 0) row.code = static_cast<int16_t>(whole);
          break;
        case Field::kWhole32:
          if (!ReadWholeNumberField(field, INT32_MIN, INT32_MAX, whole)) return false;
          break;
        case Field::kValue16: {
          const double value = ValueOfText(field);
          if (!(value >= -32768.5 && value < 32767.5)) return false;
          row.pattern = RoundToInt16(value);
          break;
        }
      }
    }
    if (rows != nullptr) read.push_back(std::move(row));
  }
  if (rows != nullptr) *rows = std::move(read);
  return true;
}

// Reads one table file into rows (when rows is not null): loaded is false when
// the file is missing or does not read as a table (see ParseTableFile). A file
// that is there but cannot be read is a failure naming it.
Status LoadTableFile(FileServices& ctx, const std::string& path, const Layout& layout,
                     SoilNameTable* rows, bool& loaded) {
  loaded = false;
  int64_t length = -1;
  if (Status measured = MeasureFile(ctx, path, length); !measured || length < 0) return measured;
  std::string bytes;
  if (Status read = ReadWholeFile(ctx, path, bytes); !read) return read;
  loaded = ParseTableFile(bytes, layout, rows);
  return Status::Ok();
}

}  // namespace

Status LoadSoilTables(FileServices& files, SoilNameTables& tables, const std::string& folder) {
  tables.KonnyuTable.clear();
  bool loaded = false;
  if (Status st = LoadTableFile(files, folder + "KISHITU.TXT", kNewTable, nullptr, loaded);
      !st || !loaded) {
    return st;
  }
  Status st = LoadTableFile(files, folder + "KONNYU.TXT", kNewKonnyu, &tables.KonnyuTable, loaded);
  if (!st) tables.KonnyuTable.clear();
  return st;
}

Status LoadOldSoilTables(FileServices& files, SoilNameTables& tables, const std::string& folder) {
  const auto clear = [&] {
    tables.OldKishituTable.clear();
    tables.OldShituTable.clear();
    tables.OldMajiriTable.clear();
    tables.OldKonnyuTable.clear();
    tables.OldSoilTablesMissing = false;
  };
  clear();
  const struct {
    const char* name;
    const Layout& layout;
    SoilNameTable& rows;
  } kTables[] = {
      {"KISHITU.TXT", kOldTable, tables.OldKishituTable},
      {"SHITU.TXT", kOldTable, tables.OldShituTable},
      {"MAJIRI.TXT", kOldTable, tables.OldMajiriTable},
      {"KONNYU.TXT", kOldKonnyu, tables.OldKonnyuTable},
  };
  for (const auto& table : kTables) {
    bool loaded = false;
    if (Status st = LoadTableFile(files, folder + table.name, table.layout, &table.rows, loaded);
        !st) {
      clear();
      return st;
    }
    if (!loaded) {
      tables.OldSoilTablesMissing = true;
      break;
    }
  }
  return Status::Ok();
}

}  // namespace ver4
