#pragma once
// SHA-256 (FIPS 180-4), for checksums of files that a later run verifies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ver4 {

class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest in 64 lower-case hexadecimal digits; the object is spent.
  std::string HexDigest();

 private:
  void Block(const unsigned char* p);
  std::array<uint32_t, 8> h_;
  unsigned char buffer_[64];
  std::size_t used_ = 0;
  uint64_t length_ = 0;
};

}  // namespace ver4
