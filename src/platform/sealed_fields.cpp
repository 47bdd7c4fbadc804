/*
 * Builds and reads back strings of NUL-ended fields closed by a checksum. The writer gathers
 * everything in one buffer and hashes it before the seal goes in; SplitSealedFields cuts the bytes
 * with SplitFields, then hashes what precedes the seal and compares. Both sides must hash the same
 * span, heading included. The fields handed out are views into the caller's bytes, which must
 * outlive them.
 */
#include "platform/sealed_fields.h"

namespace ver4 {

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex64(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Digits fill from the right, so leading zeros stay: 0x2f sets out[15] to f and out[14] to 2.
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return out;
}

std::string ChecksumText(std::string_view bytes) {
  return Hex64(Fnv1a64(bytes));
}

void SealedFieldsWriter::Add(std::string_view value) {
  bytes_.append(value);
  bytes_.push_back('\0');
}

void SealedFieldsWriter::Add(char key, std::string_view value) {
  bytes_.push_back(key);
  Add(value);
}

std::string SealedFieldsWriter::Seal(std::string_view seal_key) && {
  const std::string sum = ChecksumText(bytes_);
  bytes_.append(seal_key);
  Add(sum);
  return std::move(bytes_);
}

bool SplitFields(std::string_view bytes, std::string_view heading,
                 std::vector<std::string_view>& fields) {
  fields.clear();
  if (!bytes.starts_with(heading)) return false;
  std::string_view rest = bytes.substr(heading.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos || end == 0) {
      fields.clear();
      return false;
    }
    fields.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return true;
}

bool SplitSealedFields(std::string_view bytes, std::string_view heading, std::string_view seal_key,
                       std::vector<std::string_view>& fields) {
  if (!SplitFields(bytes, heading, fields)) return false;
  const std::size_t seal_size = seal_key.size() + 16;
  if (fields.empty() || fields.back().size() != seal_size || !fields.back().starts_with(seal_key)) {
    fields.clear();
    return false;
  }
  // The extra 1 is the seal's own NUL. With a one-byte seal_key and 100 bytes, seal_size is 17 and
  // the checksum covers the first 82. The subtraction cannot wrap, as the matched field and its
  // NUL lie within bytes.
  const std::size_t body = bytes.size() - seal_size - 1;
  if (fields.back().substr(seal_key.size()) != ChecksumText(bytes.substr(0, body))) {
    fields.clear();
    return false;
  }
  fields.pop_back();
  return true;
}

}  // namespace ver4
