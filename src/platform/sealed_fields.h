#pragma once
// The framing of the files that a commit leaves for its recovery: the commit
// marker of the pattern-data folder, and the mark and the journal of a staging
// folder. Each is a heading (a line, or a first field, of its own), then
// fields each ended by a NUL and never empty, and last a seal: a field of the
// seal's key followed by the checksum (FNV-1a, 64 bits, 16 lower-case hex
// digits) of every byte before it. A torn or edited file fails the seal. The
// seal tells damage only: what proves such a file this program's own is its
// form and its owner, which each reader checks for its own entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ver4 {

// FNV-1a, 64 bits, of bytes.
uint64_t Fnv1a64(std::string_view bytes);
// value as 16 lower-case hex digits.
std::string Hex64(uint64_t value);
// The checksum of bytes as a seal and a marker show it: Hex64(Fnv1a64(bytes)).
std::string ChecksumText(std::string_view bytes);

// Writes a sealed file's bytes: the heading as it is, the fields in order,
// then the seal.
class SealedFieldsWriter {
 public:
  explicit SealedFieldsWriter(std::string_view heading) : bytes_(heading) {}
  // A field: value (which holds no NUL, and is not empty), then a NUL.
  void Add(std::string_view value);
  // A field of a key byte and its value.
  void Add(char key, std::string_view value);
  // The bytes, ended by the seal: seal_key, the checksum of every byte
  // before it, and a NUL.
  std::string Seal(std::string_view seal_key) &&;

 private:
  std::string bytes_;
};

// The fields of bytes after heading, each without its NUL; false when bytes
// do not begin with heading, when a field is empty, or when the last is not
// ended by a NUL (a file cut short); fields is then empty.
bool SplitFields(std::string_view bytes, std::string_view heading,
                 std::vector<std::string_view>& fields);

// SplitFields of a sealed file: also false unless the last field is seal_key
// followed by the checksum of every byte before it (fields then empty). The
// seal is not among fields.
bool SplitSealedFields(std::string_view bytes, std::string_view heading, std::string_view seal_key,
                       std::vector<std::string_view>& fields);

}  // namespace ver4
