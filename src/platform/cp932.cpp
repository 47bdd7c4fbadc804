#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace ver4 {

bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

std::size_t CharBytes(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  if (pos + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[pos])) &&
      IsTrailByte(static_cast<unsigned char>(s[pos + 1]))) {
    return 2;
  }
  return 1;
}

namespace {

// True when every byte is below 0x80. Such a text is one byte per character
// (no byte can begin a double-byte one), and the same characters in both forms
// ("\" and "~" included), so it needs no conversion.
bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (const char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

std::size_t CharCount(std::string_view s) {
  if (IsAscii(s)) return s.size();
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); pos += CharBytes(s, pos)) ++count;
  return count;
}

std::size_t ByteOffsetOfChar(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) pos += CharBytes(s, pos);
  return pos;
}

std::string LeftChars(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, ByteOffsetOfChar(s, n)));
}

std::string RightChars(std::string_view s, std::size_t n) {
  if (IsAscii(s)) return std::string(n >= s.size() ? s : s.substr(s.size() - n));
  const std::size_t count = CharCount(s);
  if (n >= count) return std::string(s);
  return std::string(s.substr(ByteOffsetOfChar(s, count - n)));
}

std::string MidChars(std::string_view s, std::size_t start, std::size_t n) {
  const std::size_t begin = ByteOffsetOfChar(s, start);
  std::size_t end = begin;
  for (std::size_t i = 0; i < n && end < s.size(); ++i) end += CharBytes(s, end);
  return std::string(s.substr(begin, end - begin));
}

std::size_t FindChar(std::string_view s, char c, std::size_t from) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t len = CharBytes(s, pos);
    if (pos >= from && len == 1 && s[pos] == c) return pos;
    pos += len;
  }
  return kNoPos;
}

std::size_t FindLastChar(std::string_view s, char c) {
  std::size_t last = kNoPos;
  for (std::size_t p = FindChar(s, c); p != kNoPos; p = FindChar(s, c, p + 1)) last = p;
  return last;
}

std::size_t FindText(std::string_view s, std::string_view needle, std::size_t from) {
  if (from > s.size()) return kNoPos;
  for (std::size_t pos = 0; pos <= s.size();) {
    if (pos >= from && s.size() - pos >= needle.size() &&
        s.compare(pos, needle.size(), needle) == 0) {
      // The match must also end on a character boundary of s.
      std::size_t end = pos;
      while (end < pos + needle.size()) end += CharBytes(s, end);
      if (end == pos + needle.size()) return pos;
    }
    if (pos == s.size()) break;
    pos += CharBytes(s, pos);
  }
  return kNoPos;
}

std::size_t CountChar(std::string_view s, char c) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t len = CharBytes(s, pos);
    if (len == 1 && s[pos] == c) ++count;
    pos += len;
  }
  return count;
}

// A blank is never the second byte of a character, so trimming works on bytes.
std::string TrimLeft(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string TrimRight(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string Trim(std::string_view s) {
  return TrimLeft(TrimRight(s));
}

std::string FoldAsciiCase(std::string_view s) {
  std::string out(s);
  for (std::size_t pos = 0; pos < out.size();) {
    const std::size_t len = CharBytes(out, pos);
    if (len == 1 && out[pos] >= 'a' && out[pos] <= 'z') out[pos] = static_cast<char>(out[pos] - 32);
    pos += len;
  }
  return out;
}

namespace {

// One conversion through iconv. With lossy set, a sequence that has no form in
// the target is shown as U+FFFD (one per character of code page 932) and the
// conversion goes on; otherwise it ends the conversion with nullopt.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   bool lossy) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.reserve(in.size() * 3 / 2 + 4);
  char buffer[1024];
  char* in_ptr = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  bool failed = false;
  while (in_left > 0) {
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, out_ptr - buffer);
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: a sequence without a form in the target.
    if (!lossy) {
      failed = true;
      break;
    }
    out.append("\xEF\xBF\xBD");
    const std::string_view rest(in_ptr, in_left);
    const std::size_t skip = CharBytes(rest, 0);
    in_ptr += skip;
    in_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  if (failed) return std::nullopt;
  return out;
}

}  // namespace

bool Cp932ConverterAvailable() {
  for (const auto& [to, from] : {std::pair{"UTF-8", "CP932"}, std::pair{"CP932", "UTF-8"}}) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
  }
  return true;
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  return Convert("UTF-8", "CP932", cp932, false);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert("CP932", "UTF-8", utf8, false);
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  return Convert("UTF-8", "CP932", cp932, true).value_or(std::string());
}

std::string Utf8ToCp932ForDisplay(std::string_view utf8) {
  if (auto whole = Utf8ToCp932(utf8)) return *whole;
  // Character by character: a UTF-8 sequence of 1 to 4 bytes, '?' where it has
  // no code page 932 form or is not UTF-8 at all.
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 1;
    if (pos + len > utf8.size()) len = 1;
    if (auto one = Utf8ToCp932(utf8.substr(pos, len))) {
      out += *one;
    } else {
      out += '?';
    }
    pos += len;
  }
  return out;
}

}  // namespace ver4
