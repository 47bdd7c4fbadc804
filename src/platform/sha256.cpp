/*
 * Computes SHA-256 over bytes that arrive in pieces. Add hands whole 64-byte blocks to Blocks and
 * keeps a remainder in buffer_ for the next call; HexDigest pads through that same Add and prints
 * the state words. Blocks takes either the processor's SHA instructions or the portable Block, and
 * both update the same h_. The padding goes into the running state, so HexDigest is to be called
 * once, after the last Add.
 */
#include "platform/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace ver4 {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t Rotr(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

#if defined(__x86_64__)
// The rounds by the processor's SHA instructions: four rounds a pair of
// sha256rnds2, the message schedule by sha256msg1 and sha256msg2. The state
// is held as ABEF and CDGH, as the instructions take it.
__attribute__((target("sha,sse4.1"))) void ShaNiBlocks(uint32_t* state, const unsigned char* p,
                                                       std::size_t count) {
  // SHA-256 reads its message words big-endian while x86 loads little-endian, so this mask
  // reverses the four bytes of each word: bytes 01 02 03 04 become 0x01020304.
  const __m128i kByteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);          // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH
  for (; count > 0; --count, p += 64) {
    const __m128i abef = state0;
    const __m128i cdgh = state1;
    __m128i w[4];
    for (int g = 0; g < 16; ++g) {
      // w is a ring of the last four groups of four words, and x still holds the oldest, w[i-16],
      // until it is overwritten. For g = 4 the groups x, x1, x2 and x3 start at words 0, 4, 8 and
      // 12; the alignr by 4 bytes then picks words 9 to 12, which are w[i-7] for i = 16 to 19.
      __m128i& x = w[g % 4];
      if (g < 4) {
        x = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)),
                             kByteSwap);
      } else {
        // w[i] = s1(w[i-2]) + w[i-7] + s0(w[i-15]) + w[i-16] for four i at once.
        const __m128i& x1 = w[(g + 1) % 4];
        const __m128i& x2 = w[(g + 2) % 4];
        const __m128i& x3 = w[(g + 3) % 4];
        x = _mm_sha256msg2_epu32(
            _mm_add_epi32(_mm_sha256msg1_epu32(x, x1), _mm_alignr_epi8(x3, x2, 4)), x3);
      }
      __m128i msg =
          _mm_add_epi32(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
      // Each sha256rnds2 does two rounds from the low two words of msg and returns the new ABEF;
      // the old ABEF serves as the new CDGH. The two variables therefore swap roles here and are
      // back in place after the second call, for which the shuffle brings down the upper two
      // words.
      state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
      msg = _mm_shuffle_epi32(msg, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}

// CPUID: SSE4.1 is bit 19 of ECX of leaf 1, SHA bit 29 of EBX of leaf 7.
bool HasShaInstructions() {
  // The static runs CPUID once, at the first call. The check must come before ShaNiBlocks, whose
  // instructions fault on a processor that lacks them.
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & (1u << 19)) == 0) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & (1u << 29)) != 0;
  }();
  return has;
}
#endif

}  // namespace

Sha256::Sha256(bool accelerated)
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
#if defined(__x86_64__)
  accelerated_ = accelerated && HasShaInstructions();
#else
  (void)accelerated;
#endif
}

void Sha256::Blocks(const unsigned char* p, std::size_t count) {
#if defined(__x86_64__)
  if (accelerated_) {
    ShaNiBlocks(h_.data(), p, count);
    return;
  }
#endif
  for (; count > 0; --count, p += 64) Block(p);
}

void Sha256::Block(const unsigned char* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
           uint32_t(p[4 * i + 3]);
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 =
        h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
  h_[5] += f;
  h_[6] += g;
  h_[7] += h;
}

void Sha256::Add(std::string_view bytes) {
  length_ += bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  while (n > 0) {
    // Direct hashing needs an empty buffer, or these bytes would overtake the ones waiting there.
    // With used_ at 10 and 200 bytes added, 54 fill and flush the buffer, 128 go straight through
    // as two blocks, and 18 stay for later.
    if (used_ == 0 && n >= sizeof buffer_) {
      // Whole blocks straight from the bytes.
      const std::size_t blocks = n / sizeof buffer_;
      Blocks(p, blocks);
      p += blocks * sizeof buffer_;
      n -= blocks * sizeof buffer_;
      continue;
    }
    const std::size_t take = std::min(n, sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
    if (used_ == sizeof buffer_) {
      Blocks(buffer_, 1);
      used_ = 0;
    }
  }
}

std::string Sha256::HexDigest() {
  // Taken before the padding, because Add counts the padding bytes in length_ too.
  const uint64_t bits = length_ * 8;
  const unsigned char one = 0x80, zero = 0;
  // Add never leaves a full buffer, so the 0x80 always fits. Zeros then run up to offset 56, over
  // a block end if need be: with 60 bytes waiting, 0x80 and three zeros complete that block, and
  // 56 more zeros open another.
  Add(std::string_view(reinterpret_cast<const char*>(&one), 1));
  while (used_ != 56) Add(std::string_view(reinterpret_cast<const char*>(&zero), 1));
  unsigned char tail[8];
  // The bit count goes in big-endian and fills the last block exactly, so Add hashes it and h_ is
  // final. A 3-byte message gives 24 in tail[7] and zeros before it.
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Add(std::string_view(reinterpret_cast<const char*>(tail), 8));
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (uint32_t v : h_) {
    for (int i = 7; i >= 0; --i) out += kHex[(v >> (4 * i)) & 15];
  }
  return out;
}

}  // namespace ver4
