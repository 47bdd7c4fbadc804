#include "records/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/cp932.h"

namespace ver4 {

namespace {

inline bool IsIgnored(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A real rounded to a number of significant digits: digits (no trailing zeros,
// empty for zero) and the decimal exponent of the first digit.
struct RoundedDecimal {
  bool negative = false;
  bool special = false;  // infinity or NaN
  std::string digits;
  int exponent = 0;
};

template <typename T>
RoundedDecimal Round(T value, int significant) {
  RoundedDecimal d;
  d.negative = std::signbit(value);
  if (!std::isfinite(value)) {
    d.special = true;
    d.digits = std::isnan(value) ? "NAN" : "INF";
    if (std::isnan(value)) d.negative = false;
    return d;
  }
  if (value == 0) {
    d.negative = false;
    return d;
  }
  // Scientific form with significant - 1 decimals, rounded from the exact
  // binary value: "-1.234568e+07".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific, significant - 1);
  const char* p = buffer;
  const char* end = result.ptr;
  for (; p < end && *p != 'e'; ++p) {
    if (IsDigit(*p)) d.digits.push_back(*p);
  }
  int exponent = 0;
  bool minus = false;
  if (p < end) ++p;  // the "e"
  if (p < end && (*p == '+' || *p == '-')) minus = *p++ == '-';
  for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  d.exponent = minus ? -exponent : exponent;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The digits written out without an exponent, without the sign: "12.5", ".05",
// "12345680".
std::string PlainDigits(const RoundedDecimal& d) {
  if (d.digits.empty()) return "0";
  std::string out;
  const int x = d.exponent;
  if (x >= 0) {
    const std::size_t whole = static_cast<std::size_t>(x) + 1;
    if (d.digits.size() <= whole) {
      out = d.digits;
      out.append(whole - d.digits.size(), '0');
    } else {
      out = d.digits.substr(0, whole);
      out.push_back('.');
      out.append(d.digits, whole);
    }
  } else {
    out.push_back('.');
    out.append(static_cast<std::size_t>(-x - 1), '0');
    out.append(d.digits);
  }
  return out;
}

std::string Text(const RoundedDecimal& d, int significant) {
  std::string out(1, d.negative ? '-' : ' ');
  if (d.special) return out + d.digits;
  if (d.digits.empty()) return " 0";
  if (d.exponent >= -4 && d.exponent < significant) return out + PlainDigits(d);
  out.push_back(d.digits[0]);
  if (d.digits.size() > 1) {
    out.push_back('.');
    out.append(d.digits, 1);
  }
  out.push_back('E');
  out.push_back(d.exponent < 0 ? '-' : '+');
  const int magnitude = std::abs(d.exponent);
  if (magnitude < 10) out.push_back('0');
  out.append(std::to_string(magnitude));
  return out;
}

// Two decimals of a number text without its leading blank: .5 -> 0.50,
// -.25 -> -0.25, 2.579 -> 2.57 (cut), 12 -> 12.00.
std::string TwoDecimals(std::string t) {
  const std::size_t dot = t.find('.');
  if (dot == std::string::npos) return t + ".00";
  std::size_t point = dot;
  if (dot == 0) {
    t.insert(0, "0");
    point = 1;
  } else if (dot == 1 && t[0] == '-') {
    t.replace(0, 2, "-0.");
    point = 2;
  }
  const std::size_t after = t.size() - point - 1;
  if (after == 0) {
    t += "00";
  } else if (after == 1) {
    t += '0';
  } else {
    t.resize(point + 3);
  }
  return t;
}

// RightAligned for a text of one byte per character: its last w bytes, or
// blanks before it up to w.
std::string RightAlignedBytes(std::string_view text, std::size_t w) {
  if (text.size() >= w) return std::string(text.substr(text.size() - w));
  std::string out(w - text.size(), ' ');
  out.append(text);
  return out;
}

template <typename T>
std::string FixedOfReal(std::size_t width, T value, int significant) {
  const RoundedDecimal d = Round(value, significant);
  if (d.special || d.digits.empty()) {
    return RightAligned(TwoDecimals(Text(d, significant).substr(1)), width);
  }
  // The number's own digits, written out plainly even where NumberText would
  // take the exponent form, and cut (not rounded) after two decimals:
  // [-]whole.ff, the whole part "0" below one. digits[k] stands for
  // 10^(exponent - k); places beyond the digits are zeros.
  const auto digit = [&](long k) {
    return k >= 0 && k < static_cast<long>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)]
                                                            : '0';
  };
  char buffer[400];  // a sign, at most 309 whole digits, the point, two decimals
  std::size_t n = 0;
  if (d.negative) buffer[n++] = '-';
  if (d.exponent < 0) buffer[n++] = '0';
  for (long k = 0; k <= d.exponent; ++k) buffer[n++] = digit(k);
  buffer[n++] = '.';
  buffer[n++] = digit(static_cast<long>(d.exponent) + 1);
  buffer[n++] = digit(static_cast<long>(d.exponent) + 2);
  return RightAlignedBytes(std::string_view(buffer, n), width);
}

}  // namespace

namespace {

// Exact powers of ten as doubles (10^22 is the last one a double holds).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double ValueOfText(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto skip = [&] {
    while (i < n && IsIgnored(text[i])) ++i;
  };

  // The number gathered without the ignored characters, for from_chars.
  std::string number;
  bool negative = false;
  skip();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool any_digit = false;
  bool point = false;
  bool nonzero = false;
  // The digits as a whole number while they are at most 15 significant ones,
  // and how many of them follow the point.
  uint64_t whole = 0;
  int significant = 0;
  int decimals = 0;
  for (;;) {
    skip();
    if (i >= n) break;
    const char c = text[i];
    if (IsDigit(c)) {
      any_digit = true;
      nonzero = nonzero || c != '0';
      if (nonzero && ++significant <= 15) whole = whole * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++decimals;
      number.push_back(c);
      ++i;
    } else if (c == '.' && !point) {
      point = true;
      number.push_back('.');
      ++i;
    } else {
      break;
    }
  }
  if (!any_digit || !nonzero) return negative ? -0.0 : 0.0;

  // The exponent: E or D in either case, an optional sign, digits.
  long long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    auto skip_j = [&] {
      while (j < n && IsIgnored(text[j])) ++j;
    };
    skip_j();
    bool exponent_negative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      exponent_negative = text[j] == '-';
      ++j;
    }
    bool exponent_digit = false;
    for (;;) {
      skip_j();
      if (j >= n || !IsDigit(text[j])) break;
      exponent_digit = true;
      if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (exponent_digit && exponent_negative) exponent = -exponent;
    if (!exponent_digit) exponent = 0;
  }
  // The common numbers of the data files ("  12.50", "-3", ".05"): the whole
  // number of their digits and the power of ten of their decimals are both
  // exact doubles, and so their quotient is the double nearest to the number,
  // as from_chars gives it.
  if (exponent == 0 && significant <= 15 && decimals <= 22) {
    const double value = static_cast<double>(whole) / kPowersOfTen[decimals];
    return negative ? -value : value;
  }
  if (exponent != 0) {
    number.push_back('e');
    number.append(std::to_string(exponent));
  }

  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small: the decimal place of the first nonzero digit,
    // moved by the exponent, tells which.
    const std::size_t point_at = std::min(number.find('.'), number.find('e'));
    const std::size_t dot = point_at == std::string::npos ? number.size() : point_at;
    const std::size_t first = number.find_first_of("123456789");
    const long long place = first < dot
                                ? static_cast<long long>(dot - first) - 1
                                : static_cast<long long>(dot) - static_cast<long long>(first);
    value = place + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

std::string NumberText(int16_t value) {
  return NumberText(static_cast<int32_t>(value));
}

std::string NumberText(int32_t value) {
  if (value < 0) return std::to_string(value);
  return " " + std::to_string(value);
}

std::string NumberText(float value) {
  return Text(Round(value, 7), 7);
}
std::string NumberText(double value) {
  return Text(Round(value, 15), 15);
}

int16_t RoundToInt16(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);
  if (r <= std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  if (r >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(r);
}

std::string LeftBytes(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  std::size_t p = 0;
  while (p < width) {
    const std::size_t bytes = CharBytes(text, p);
    if (bytes == 0 || p + bytes > width) break;
    p += bytes;
  }
  std::string out(text.substr(0, p));
  // The cut fell inside a double-byte character: a blank keeps the width.
  out.append(width - p, ' ');
  return out;
}

std::string FormatFixed2(std::size_t width, float value) {
  return FixedOfReal(width, value, 7);
}
std::string FormatFixed2(std::size_t width, double value) {
  return FixedOfReal(width, value, 15);
}
std::string FormatFixed2(std::size_t width, int16_t value) {
  return RightAligned(TwoDecimals(NumberText(value).substr(value < 0 ? 0 : 1)), width);
}
std::string FormatFixed2(std::size_t width, int32_t value) {
  return RightAligned(TwoDecimals(NumberText(value).substr(value < 0 ? 0 : 1)), width);
}

// Blanks are characters of one byte that never join the byte after them, so
// the characters of text are the same with them before it.
std::string RightAligned(std::string_view text, std::size_t w) {
  const std::size_t count = CharCount(text);
  if (count >= w) return RightChars(text, w);
  std::string out(w - count, ' ');
  out.append(text);
  return out;
}

std::string LeftAligned(std::string_view text, std::size_t w) {
  std::string padded(text);
  padded.append(w, ' ');
  return LeftChars(padded, w);
}

std::string LeftAlignedBytes(std::string_view text, std::size_t w) {
  std::string padded(text);
  padded.append(w, ' ');
  return LeftBytes(padded, w);
}

std::string ZeroPadded(std::string_view text, std::size_t w) {
  const std::size_t count = CharCount(text);
  if (count >= w) return RightChars(text, w);
  std::string out(w - count, '0');
  out.append(text);
  return out;
}

std::vector<float> SortDistinct(std::vector<float>& values) {
  // Ascending; NaN, which no reading produces, last; -0 before +0 so that the
  // order is always the same.
  std::sort(values.begin(), values.end(), [](float a, float b) {
    if (std::isnan(b)) return !std::isnan(a);
    if (std::isnan(a)) return false;
    if (a == b) return std::signbit(a) && !std::signbit(b);
    return a < b;
  });
  std::vector<float> distinct;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Stand on the last of the equal values.
    while (i + 1 < values.size() && values[i + 1] == values[i]) ++i;
    distinct.push_back(values[i]);
  }
  return distinct;
}

}  // namespace ver4
