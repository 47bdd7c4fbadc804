#pragma once
// The field scanner shared by FieldStream (a text held whole) and the record
// file (a window of the file, refilled as it is read). Internal to the record
// readers; the syntax is described in field_stream.h.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ver4::scan {

inline bool IsTailByte(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}
inline bool IsStop(char c) {
  return c == ',' || c == '\r' || c == '\n';
}

// The end of the data of the n bytes at b: what follows is only blanks, CR and
// LF, perhaps followed by one final 0x1A.
inline std::size_t DataEnd(const char* b, std::size_t n) {
  if (n > 0 && b[n - 1] == '\x1A') --n;
  while (n > 0 && IsTailByte(b[n - 1])) --n;
  return n;
}

// Bit i of stops tells whether p[i] is a comma, CR or LF, bit i of quotes
// whether it is a double quote, for the 64 bytes at p.
inline void Masks64(const char* p, uint64_t& stops, uint64_t& quotes) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  uint64_t s = 0;
  uint64_t q = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)),
                                     _mm_cmpeq_epi8(v, lf));
    s |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
    q |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote))))
         << (16 * i);
  }
  stops = s;
  quotes = q;
#else
  uint64_t s = 0;
  uint64_t q = 0;
  for (int i = 0; i < 64; ++i) {
    s |= static_cast<uint64_t>(IsStop(p[i])) << i;
    q |= static_cast<uint64_t>(p[i] == '"') << i;
  }
  stops = s;
  quotes = q;
#endif
}

// The masks of the bytes b[0, end), one word per 64 bytes, with one more bit
// set at end in each, so that a search always ends (at end when nothing is
// found): words [0, end / 64] are written.
inline void BuildMasks(const char* b, std::size_t end, uint64_t* stops, uint64_t* quotes) {
  std::size_t w = 0;
  for (; (w + 1) * 64 <= end; ++w) Masks64(b + w * 64, stops[w], quotes[w]);
  // The last bytes, padded with zero bytes, which are neither.
  char padded[64] = {};
  std::memcpy(padded, b + w * 64, end - w * 64);
  Masks64(padded, stops[w], quotes[w]);
  const uint64_t sentinel = uint64_t{1} << (end & 63);
  stops[w] |= sentinel;
  quotes[w] |= sentinel;
}

// Searches of a record file window through its masks. The stops are taken in
// turn from the word at hand, so that going from one field to the next is a
// count of zero bits and the clearing of the lowest bit.
class MaskFinder {
 public:
  MaskFinder(const uint64_t* stops, const uint64_t* quotes) : stops_(stops), quotes_(quotes) {}

  // Makes p the place to search from.
  void Seek(std::size_t p) {
    w_ = p >> 6;
    m_ = stops_[w_] & (~uint64_t{0} << (p & 63));
  }
  // The first stop from there (end when there is none: the sentinel).
  std::size_t Stop() {
    while (m_ == 0) m_ = stops_[++w_];
    return (w_ << 6) + static_cast<std::size_t>(std::countr_zero(m_));
  }
  // Goes past the stop that Stop gave.
  void Pop() { m_ &= m_ - 1; }
  // The first double quote from p (end when there is none).
  std::size_t Quote(std::size_t p) const {
    std::size_t w = p >> 6;
    uint64_t m = quotes_[w] & (~uint64_t{0} << (p & 63));
    while (m == 0) m = quotes_[++w];
    return (w << 6) + static_cast<std::size_t>(std::countr_zero(m));
  }

 private:
  const uint64_t* stops_;
  const uint64_t* quotes_;
  std::size_t w_ = 0;
  uint64_t m_ = 0;
};

// Searches of a text held whole: the stops through the mask of one block of 64
// bytes at a time, kept while the fields of that block are read (most fields
// are short, so most searches are a shift and a count of zero bits).
class BlockFinder {
 public:
  BlockFinder(const char* b, std::size_t end) : b_(b), end_(end) {}

  void Seek(std::size_t p) { p_ = p; }
  // Index of the first comma, CR or LF from there, or end.
  std::size_t Stop() {
    std::size_t p = p_;
    while (p < end_) {
      const std::size_t block = p & ~std::size_t{63};
      if (block != block_) Load(block);
      const uint64_t m = stops_ & (~uint64_t{0} << (p & 63));
      if (m != 0) return p_ = block + static_cast<std::size_t>(std::countr_zero(m));
      p = block + 64;
    }
    return p_ = end_;
  }
  void Pop() { ++p_; }
  // Index of the first double quote from p, or end.
  std::size_t Quote(std::size_t p) const {
    if (p >= end_) return end_;
    const void* q = std::memchr(b_ + p, '"', end_ - p);
    return q == nullptr ? end_ : static_cast<std::size_t>(static_cast<const char*>(q) - b_);
  }

 private:
  void Load(std::size_t block) {
    block_ = block;
    uint64_t quotes;
    const std::size_t n = end_ - block;
    if (n >= 64) {
      Masks64(b_ + block, stops_, quotes);
    } else {
      char padded[64] = {};
      std::memcpy(padded, b_ + block, n);
      Masks64(padded, stops_, quotes);
    }
  }

  const char* b_;
  std::size_t end_;
  std::size_t p_ = 0;
  std::size_t block_ = ~std::size_t{0};
  uint64_t stops_ = 0;
};

// Copies n bytes from s to d, short runs without a call.
[[gnu::always_inline]] inline void CopyBytes(char* d, const char* s, std::size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(d, s, n);
      return;
    }
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

// The value into out, reusing its storage.
[[gnu::always_inline]] inline void SetValue(std::string& out, const char* value, std::size_t n) {
  if (n <= out.size()) {
    // Shrinking never allocates; the bytes are then copied over the old ones.
    out.resize(n);
    CopyBytes(out.data(), value, n);
  } else {
    out.assign(value, n);
  }
}

// Where a scan stands: p is the index of the next byte, after_comma tells
// whether the last field read ended at a comma.
struct Cursor {
  std::size_t p = 0;
  bool after_comma = false;
};

// Reads up to count fields from b into out[0] to out[count - 1] and returns how
// many were read. b[0, end) is what is held of the data, and kWhole tells
// whether that is all of it (end is then where the data ends, and size where
// the bytes end: a stream that has run to the end of the data stands there).
// The byte b[end] must be readable when the data is not whole, and no blank.
// When the bytes held end inside a field (never when whole), the scan stops
// before that field with c.p at its first byte and more set, leaving out
// unchanged from there on, so that the caller can fetch more bytes and go on.
template <bool kWhole, typename Finder>
inline int Fields(const char* b, std::size_t end, std::size_t size, Finder& find, Cursor& c,
                  std::string* out, int count, bool& more) {
  std::size_t p = c.p;
  bool after_comma = c.after_comma;
  find.Seek(p);
  std::string* field = out;
  std::string* const fields_end = out + count;
  for (; field != fields_end; ++field) {
    // (Data not whole ends in a stop bit and a byte that is no blank, so the
    // searches below find that end by themselves.)
    if (kWhole && p >= end) {
      if (!after_comma) break;
      // "a," at the end of the data: the comma ends a field and opens an empty one.
      field->clear();
      after_comma = false;
      p = size;
      continue;
    }
    const std::size_t start = p;
    // The byte before the end of the data is never a blank: this stops by end.
    while (b[p] == ' ') ++p;

    std::size_t value = p;
    std::size_t value_end;
    if (b[p] == '"') {
      value = p + 1;
      const std::size_t close = find.Quote(value);
      if (close >= end) {
        if (!kWhole) {
          more = true;
          p = start;
          break;
        }
        // A quote that is never closed runs to the end of the data.
        value_end = end;
        p = end;
      } else {
        value_end = close;
        // What follows the closing quote, up to the comma or line end, is dropped.
        find.Seek(close + 1);
        p = find.Stop();
      }
    } else {
      p = find.Stop();
      value_end = p;
      // The value's first byte is no blank.
      if (value_end > value) {
        while (b[value_end - 1] == ' ') --value_end;
      }
    }

    if (p >= end) {
      if (!kWhole) {
        // The field may go on beyond what is held.
        more = true;
        p = start;
        break;
      }
      SetValue(*field, b + value, value_end - value);
      // The value ran to the end of the data: the rest is no field.
      p = size;
      after_comma = false;
      continue;
    }
    // The comma or line end that ends the field goes with it, and the LF of a
    // CR LF, which the bytes held must show.
    const char stop = b[p];
    ++p;
    find.Pop();
    if (stop == '\r') {
      if (!kWhole && p >= end) {
        more = true;
        p = start;
        break;
      }
      if (p < end && b[p] == '\n') {
        ++p;
        find.Stop();
        find.Pop();
      }
    }
    after_comma = stop == ',';
    SetValue(*field, b + value, value_end - value);
  }
  c.p = p;
  c.after_comma = after_comma;
  return static_cast<int>(field - out);
}

}  // namespace ver4::scan
