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
  // accelerated false keeps to the portable rounds even where the processor
  // has SHA instructions (for the tests, which compare the two).
  explicit Sha256(bool accelerated = true);
  void Add(std::string_view bytes);
  // The digest in 64 lower-case hexadecimal digits; the object is spent.
  std::string HexDigest();

 private:
  // The rounds of count blocks of 64 bytes at p.
  void Blocks(const unsigned char* p, std::size_t count);
  void Block(const unsigned char* p);
  std::array<uint32_t, 8> h_;
  bool accelerated_ = false;
  unsigned char buffer_[64];
  std::size_t used_ = 0;
  uint64_t length_ = 0;
};

}  // namespace ver4
