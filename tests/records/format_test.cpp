/*
 * Checks the reading of numbers from text, their writing in several layouts, the cutting and
 * padding of code page 932 text, and the sorting of singles without repeats. Most rules are tables
 * of input and exact result, whose PrintTo functions use Shown to keep raw bytes out of the test
 * output. Two sweeps take repeatable inputs from Lcg and compare with an answer found another way:
 * strtod for reading, FixedByHundredths for two-decimal text.
 */
#include "records/format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace ver4 {
namespace {

// 表 (95 5C): a double-byte character whose second byte is a backslash.
const std::string kHyo = "\x95\x5C";

// A text as C escapes, for the names of the cases.
std::string Shown(std::string_view text) {
  std::string out = "\"";
  // The unsigned type matters: a negative char would be widened to int and print as FFFFFF95
  // instead of 95.
  for (const unsigned char c : text) {
    // A blank (20) lies below the range and is escaped too, so leading and trailing blanks show in
    // a case name.
    if (c >= 0x21 && c < 0x7F && c != '\\' && c != '"') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

struct ValueCase {
  std::string text;
  double value;
  // googletest finds this friend by argument-dependent lookup and uses it to print the parameter.
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << Shown(c.text); }
};

class ValueOfTextCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueOfTextCases, ReadsTheLeadingNumber) {
  // The comparison is exact, with no tolerance. It cannot tell -0 from 0, since the two compare
  // equal.
  EXPECT_EQ(ValueOfText(GetParam().text), GetParam().value) << "text: " << GetParam().text;
}

// Blanks, tabs and line feeds are dropped wherever they stand, so " \t-1\n2.5" reads as -12.5.
// Reading stops at the first character that cannot continue the number: "1.5E+3.2" is 1.5E+3, or
// 1500. An E without digits after it is ignored. A result too large becomes the largest double,
// not infinity, and one too small becomes 0, even when the exponent itself would not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Format, ValueOfTextCases,
    ::testing::Values(ValueCase{"", 0}, ValueCase{"   ", 0}, ValueCase{"abc", 0},
                      ValueCase{"12.5m", 12.5}, ValueCase{"-.5", -0.5}, ValueCase{"1,234", 1},
                      ValueCase{"1 2", 12}, ValueCase{" \t-1\n2.5", -12.5}, ValueCase{"+7", 7},
                      ValueCase{"--1", 0}, ValueCase{". 5", 0.5}, ValueCase{"5.", 5},
                      ValueCase{"1.2.3", 1.2}, ValueCase{"0.1", 0.1},
                      ValueCase{"3.14159265358979", 3.14159265358979},
                      ValueCase{"123456789012345678901234567890", 1.2345678901234568e29},
                      // Exponents: E or D in either case, blanks ignored inside too.
                      ValueCase{"1E3", 1000}, ValueCase{"1e3", 1000}, ValueCase{"2.5D-1", 0.25},
                      ValueCase{"2.5d+2", 250}, ValueCase{"5 E 2", 500}, ValueCase{"1E", 1},
                      ValueCase{"1E+", 1}, ValueCase{"1Ex", 1}, ValueCase{"E5", 0},
                      ValueCase{"5.E-2", 0.05}, ValueCase{".5E1", 5}, ValueCase{"-0", 0},
                      ValueCase{"1.5E+3.2", 1500},
                      // Forms that strtod would take and the old reading does not.
                      ValueCase{"0x10", 0}, ValueCase{"inf", 0}, ValueCase{"nan", 0},
                      ValueCase{"1,5", 1}, ValueCase{"&H10", 0},
                      // Beyond the range of a double.
                      ValueCase{"1e400", std::numeric_limits<double>::max()},
                      ValueCase{"-1e400", -std::numeric_limits<double>::max()},
                      ValueCase{"1e-400", 0}, ValueCase{"0.0000000001e-400", 0},
                      ValueCase{"100000000000e99999999999", std::numeric_limits<double>::max()}));

TEST(ValueOfText, SingleIsOneCastOfTheDouble) {
  EXPECT_EQ(SingleOfText("1.3"), 1.3f);
  EXPECT_EQ(SingleOfText("12.35"), static_cast<float>(12.35));
  // 1e39 fits a double but exceeds the largest single, about 3.4e38; the result stops at that
  // limit and keeps its sign.
  EXPECT_EQ(SingleOfText("1e39"), std::numeric_limits<float>::max());
  EXPECT_EQ(SingleOfText("-1e300"), -std::numeric_limits<float>::max());
}

TEST(ValueOfText, MegabyteOfDigits) {
  // First a 1 with 2^20 zeros, far above the range of a double, then a 5 behind 2^20 zeros after
  // the point, far below it.
  std::string text = "1";
  text.append(1 << 20, '0');
  EXPECT_EQ(ValueOfText(text), std::numeric_limits<double>::max());
  text = ".";
  text.append(1 << 20, '0');
  text += "5";
  EXPECT_EQ(ValueOfText(text), 0);
}

// A small deterministic generator of test inputs.
class Lcg {
 public:
  uint32_t Next() {
    // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. The low bits of such a
    // generator repeat quickly, so only the top 31 are returned.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1; n must not be zero.
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  // The fixed start gives the same inputs in each run, so a failure can be repeated.
  uint64_t state_ = 12345;
};

TEST(ValueOfText, EveryNumberOfASweepIsTheNearestDouble) {
  // Numbers of 1 to 20 digits with the point anywhere, signs and blanks: the
  // common ones take a short way, the others the general one; each must be
  // the double nearest to the number (as strtod reads the same digits).
  Lcg random;
  for (int i = 0; i < 20000; ++i) {
    // text is what ValueOfText gets; plain is the same number without blanks or a tail, because
    // strtod would stop at an inner blank.
    std::string text, plain;
    if (random.Below(3) == 0) text += "  ";
    // 0 gives a minus, 1 a plus, and 2 or 3 no sign.
    if (const uint32_t sign = random.Below(4); sign < 2) {
      text += sign == 0 ? '-' : '+';
      plain += sign == 0 ? '-' : '+';
    }
    const uint32_t length = 1 + random.Below(20);
    // 0 puts the point before the first digit. A value equal to length is not reached by the loop,
    // so the number has no point.
    const uint32_t point = random.Below(length + 1);
    for (uint32_t k = 0; k < length; ++k) {
      if (k == point) {
        text += '.';
        plain += '.';
      }
      // About half the numbers are made to start with 0, so leading zeros are well covered.
      const char digit =
          static_cast<char>('0' + (k == 0 && random.Below(2) ? 0 : random.Below(10)));
      text += digit;
      plain += digit;
      if (random.Below(16) == 0) text += ' ';  // blanks inside are ignored
    }
    if (random.Below(4) == 0) text += "m";
    const double expected = std::strtod(plain.c_str(), nullptr);
    EXPECT_EQ(ValueOfText(text), expected) << Shown(text);
  }
}

TEST(NumberText, Integers) {
  // A number that is not negative has a blank where the minus sign would stand.
  EXPECT_EQ(NumberText(int16_t{12}), " 12");
  EXPECT_EQ(NumberText(int16_t{-3}), "-3");
  EXPECT_EQ(NumberText(int16_t{0}), " 0");
  EXPECT_EQ(NumberText(int16_t{-32768}), "-32768");
  EXPECT_EQ(NumberText(int32_t{12}), " 12");
  // Written as a subtraction because 2147483648 alone does not fit an int. The lowest value has no
  // positive counterpart in its type, so a conversion that negates first would overflow.
  EXPECT_EQ(NumberText(int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(NumberText(int32_t{2147483647}), " 2147483647");
}

struct SingleCase {
  float value;
  const char* text;
  friend void PrintTo(const SingleCase& c, std::ostream* os) { *os << Shown(c.text); }
};

class SingleText : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleText, SevenSignificantDigits) {
  EXPECT_EQ(NumberText(GetParam().value), GetParam().text);
}

// The value is rounded to seven digits first, then trailing zeros and the zero before the point
// are dropped. 12345678 has eight digits and becomes 1.234568E+07, while 9999999 stays plain.
// 16777217 has no exact single: the literal is already 16777216, hence 1.677722E+07. 1E-40 is
// below the normal range of a single and held with fewer bits, which shows in its digits.
INSTANTIATE_TEST_SUITE_P(
    Format, SingleText,
    ::testing::Values(SingleCase{12.0f, " 12"}, SingleCase{-3.0f, "-3"}, SingleCase{0.5f, " .5"},
                      SingleCase{-0.25f, "-.25"}, SingleCase{0.0f, " 0"}, SingleCase{-0.0f, " 0"},
                      // The single nearest to 1.30 lies just below it.
                      SingleCase{1.3f, " 1.3"}, SingleCase{0.1f, " .1"},
                      SingleCase{2.579f, " 2.579"}, SingleCase{1.0f / 3.0f, " .3333333"},
                      SingleCase{-2.0f / 3.0f, "-.6666667"}, SingleCase{123456.7f, " 123456.7"},
                      SingleCase{1234567.0f, " 1234567"},
                      // Exact halves at the seventh digit go to the even neighbour.
                      SingleCase{1234567.5f, " 1234568"}, SingleCase{1234566.5f, " 1234566"},
                      // The plain range ends at 1E-4 below and 1E7 above.
                      SingleCase{0.0001f, " .0001"}, SingleCase{0.00012345f, " .00012345"},
                      SingleCase{0.00001f, " 1E-05"}, SingleCase{1.5e-5f, " 1.5E-05"},
                      SingleCase{-1.5e-5f, "-1.5E-05"}, SingleCase{12345678.0f, " 1.234568E+07"},
                      SingleCase{9999999.0f, " 9999999"}, SingleCase{16777217.0f, " 1.677722E+07"},
                      SingleCase{1e10f, " 1E+10"}, SingleCase{-1e20f, "-1E+20"},
                      SingleCase{1e-40f, " 9.999946E-41"},
                      SingleCase{std::numeric_limits<float>::infinity(), " INF"},
                      SingleCase{-std::numeric_limits<float>::infinity(), "-INF"},
                      SingleCase{std::numeric_limits<float>::quiet_NaN(), " NAN"}));

struct DoubleCase {
  double value;
  const char* text;
  friend void PrintTo(const DoubleCase& c, std::ostream* os) { *os << Shown(c.text); }
};

class DoubleText : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleText, FifteenSignificantDigits) {
  EXPECT_EQ(NumberText(GetParam().value), GetParam().text);
}

// 0.1 + 0.2 differs from 0.3 only in the 17th digit, so fifteen digits show .3. The plain form
// holds up to fifteen digits before the point: 123456789012345 stays plain, and 1E15, with
// sixteen, takes an exponent.
INSTANTIATE_TEST_SUITE_P(
    Format, DoubleText,
    ::testing::Values(DoubleCase{12.0, " 12"}, DoubleCase{0.5, " .5"}, DoubleCase{-0.25, "-.25"},
                      DoubleCase{0.0, " 0"}, DoubleCase{1.3, " 1.3"}, DoubleCase{0.1 + 0.2, " .3"},
                      // The single 1.30 held in double precision shows its 15 digits.
                      DoubleCase{static_cast<double>(1.3f), " 1.29999995231628"},
                      DoubleCase{2.675, " 2.675"}, DoubleCase{1.0 / 3.0, " .333333333333333"},
                      DoubleCase{123456789012345.0, " 123456789012345"}, DoubleCase{1e15, " 1E+15"},
                      DoubleCase{1234567890123456.0, " 1.23456789012346E+15"},
                      DoubleCase{0.0001, " .0001"}, DoubleCase{1.5e-5, " 1.5E-05"},
                      DoubleCase{1e100, " 1E+100"}, DoubleCase{-1e-300, "-1E-300"}));

// A positive item has a blank on both sides, a negative one only behind it.
TEST(NumberItem, NumberTextAndOneBlank) {
  EXPECT_EQ(NumberItem(int16_t{12}), " 12 ");
  EXPECT_EQ(NumberItem(int32_t{-3}), "-3 ");
  EXPECT_EQ(NumberItem(0.5f), " .5 ");
  EXPECT_EQ(NumberItem(-0.25), "-.25 ");
}

TEST(RoundToInt16, HalvesToEvenAndClamped) {
  EXPECT_EQ(RoundToInt16(2.5), 2);
  EXPECT_EQ(RoundToInt16(3.5), 4);
  EXPECT_EQ(RoundToInt16(-2.5), -2);
  EXPECT_EQ(RoundToInt16(-3.5), -4);
  EXPECT_EQ(RoundToInt16(1.4999), 1);
  EXPECT_EQ(RoundToInt16(1.5001), 2);
  // 32767.4 rounds into the range, whereas 40000 is beyond it and stops at the limit. A direct
  // cast of such values or of NaN to int16_t is undefined in C++, so these cases must be settled
  // before any cast.
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  EXPECT_EQ(RoundToInt16(40000.0), 32767);
  EXPECT_EQ(RoundToInt16(-32768.4), -32768);
  EXPECT_EQ(RoundToInt16(-1e300), -32768);
  EXPECT_EQ(RoundToInt16(std::nan("")), 0);
}

TEST(FormatFixed2, TwoDecimalsCutAndRightAligned) {
  EXPECT_EQ(FormatFixed2(7, 0.0f), "   0.00");
  EXPECT_EQ(FormatFixed2(7, 0.5f), "   0.50");
  EXPECT_EQ(FormatFixed2(7, -0.25f), "  -0.25");
  EXPECT_EQ(FormatFixed2(7, 10.0f), "  10.00");
  // The third decimal is cut, not rounded: 2.579 gives 2.57.
  EXPECT_EQ(FormatFixed2(7, 2.579f), "   2.57");
  EXPECT_EQ(FormatFixed2(7, -1.5f), "  -1.50");
  // A text too long for the width loses characters on the left without a mark: "123.45" in five
  // places becomes "23.45".
  EXPECT_EQ(FormatFixed2(5, 123.45f), "23.45");
  EXPECT_EQ(FormatFixed2(3, 0.5f), ".50");
  EXPECT_EQ(FormatFixed2(0, 0.5f), "");
}

TEST(FormatFixed2, TheTypeDecidesTheDigits) {
  // A depth of 1.30 in single precision lies just below 1.3.
  EXPECT_EQ(FormatFixed2(7, 1.3f), "   1.30");
  // As a single, 1.3 rounds to 1.300000 at seven digits and cuts to 1.30. Widened to double it
  // shows 1.29999995231628 at fifteen digits and cuts to 1.29. Changing an argument's type can
  // therefore change the printed hundredths.
  EXPECT_EQ(FormatFixed2(7, static_cast<double>(1.3f)), "   1.29");
  EXPECT_EQ(FormatFixed2(7, 1.3), "   1.30");
  EXPECT_EQ(FormatFixed2(7, 2.675), "   2.67");
  // The minus stays although the digits left are all zero.
  EXPECT_EQ(FormatFixed2(7, -0.001), "  -0.00");
  EXPECT_EQ(FormatFixed2(7, int16_t{12}), "  12.00");
  EXPECT_EQ(FormatFixed2(7, int16_t{-3}), "  -3.00");
  EXPECT_EQ(FormatFixed2(7, int32_t{0}), "   0.00");
  // The full text "-123456.00" takes ten places, so a width of nine drops the minus sign.
  EXPECT_EQ(FormatFixed2(9, int32_t{-123456}), "123456.00");
}

// FormatFixed2 worked out another way: the value rounded to `significant`
// digits by printf, as a whole number of hundredths cut towards zero.
std::string FixedByHundredths(double value, int significant, std::size_t width) {
  char sci[64];
  // The precision counts digits after the point, hence significant - 1. The sign is left out here
  // and added at the end.
  std::snprintf(sci, sizeof sci, "%.*e", significant - 1, std::fabs(value));
  std::string digits;
  const char* p = sci;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  // p stands on the e, and atoi reads the signed exponent behind it. For 123.45 at seven digits,
  // "1.234500e+02" gives the digits 1234500 and exponent 2, so shift is 2 - 7 + 3 = -2; dropping
  // two digits leaves 12345 hundredths.
  const int exponent = std::atoi(p + 1);
  // digits stands for digits x 10^(exponent - significant + 1); in hundredths:
  const int shift = exponent - significant + 3;
  std::string hundredths = digits;
  if (shift >= 0) {
    hundredths.append(static_cast<std::size_t>(shift), '0');
  } else {
    // With more digits to drop than there are, the result is empty; the size test keeps the
    // unsigned subtraction from wrapping. For 1E-6 at seven digits, shift is -10.
    hundredths.resize(hundredths.size() > static_cast<std::size_t>(-shift)
                          ? hundredths.size() - static_cast<std::size_t>(-shift)
                          : 0);
  }
  const std::size_t first = hundredths.find_first_not_of('0');
  hundredths = first == std::string::npos ? "" : hundredths.substr(first);
  // At least three digits are needed so that one stands before the point: "5" becomes "005" and
  // then 0.05.
  if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
  // The sign comes from the value, not from the digits left, so -0.001 gives -0.00 while negative
  // zero has no sign.
  std::string text = (std::signbit(value) && value != 0 ? "-" : "") +
                     hundredths.substr(0, hundredths.size() - 2) + "." +
                     hundredths.substr(hundredths.size() - 2);
  if (text.size() >= width) return text.substr(text.size() - width);
  return std::string(width - text.size(), ' ') + text;
}

TEST(FormatFixed2, EveryValueOfASweepCutsItsRoundedDigits) {
  Lcg random;
  // Hand-picked values near a cut of the hundredths and in the exponent form; the loops below add
  // an even grid from -50 to about 1430 and random magnitudes.
  std::vector<float> singles = {1e-6f, 0.004f, 0.005f, 0.0999f, 1.0f, 99.995f, 1e7f, 1e20f};
  for (int i = 0; i < 4000; ++i) singles.push_back(static_cast<float>(i) * 0.37f - 50.0f);
  for (int i = 0; i < 4000; ++i) {
    // Magnitudes from 1e-7 to 1e12, either sign.
    const float mantissa = static_cast<float>(random.Below(1 << 24)) / (1 << 24);
    const int exponent = static_cast<int>(random.Below(20)) - 7;
    const float value = mantissa * std::pow(10.0f, static_cast<float>(exponent));
    singles.push_back(random.Below(2) ? value : -value);
  }
  for (const float value : singles) {
    for (const std::size_t width : {std::size_t{7}, std::size_t{12}}) {
      EXPECT_EQ(FormatFixed2(width, value), FixedByHundredths(value, 7, width)) << value;
      // The small factor moves a nonzero value off the single by less than the gap to the next
      // one, so the fifteen-digit rule is also tried on doubles that no single can hold.
      const double wide = static_cast<double>(value) * 1.000000001;
      EXPECT_EQ(FormatFixed2(width, wide), FixedByHundredths(wide, 15, width)) << wide;
    }
  }
}

TEST(FormatFixed2, NumbersOfTheExponentFormInPlainDigits) {
  EXPECT_EQ(FormatFixed2(7, 1.5e-5f), "   0.00");
  EXPECT_EQ(FormatFixed2(7, -1.5e-5f), "  -0.00");
  // The rounding to seven digits still applies: 12345678 becomes 12345680, with zeros in place of
  // an exponent.
  EXPECT_EQ(FormatFixed2(12, 12345678.0f), " 12345680.00");
  EXPECT_EQ(FormatFixed2(20, 1e15), " 1000000000000000.00");
}

struct BytesCase {
  std::string text;
  std::size_t width;
  std::string result;
  friend void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << Shown(c.text) << " in " << c.width;
  }
};

class LeftBytesCases : public ::testing::TestWithParam<BytesCase> {};

TEST_P(LeftBytesCases, CutsByBytes) {
  EXPECT_EQ(LeftBytes(GetParam().text, GetParam().width), GetParam().result);
}

// Width counts bytes, and a text shorter than the width is not padded. 81 41 is a valid pair, so
// cutting it after one byte gives a blank; 81 followed by a blank is no pair, so the lone 81 is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Format, LeftBytesCases,
    ::testing::Values(BytesCase{"AB    ", 4, "AB  "}, BytesCase{kHyo + kHyo, 4, kHyo + kHyo},
                      BytesCase{kHyo + "   ", 3, kHyo + " "}, BytesCase{"abc", 10, "abc"},
                      BytesCase{"abc", 0, ""},
                      // A cut inside a double-byte character leaves a blank in its place.
                      BytesCase{"A" + kHyo, 2, "A "}, BytesCase{kHyo + kHyo, 3, kHyo + " "},
                      BytesCase{kHyo, 1, " "},
                      // Half-width katakana are single bytes.
                      BytesCase{"\xB1\xB2\xB3", 2, "\xB1\xB2"},
                      // A lead byte without a valid second byte is a character of its own.
                      BytesCase{"\x81 x", 1, "\x81"}, BytesCase{"\x81\x41x", 1, " "}));

// Width counts characters here, so a double-byte character fills one place although it takes two
// bytes. Text that is too long keeps its end in RightAligned and ZeroPadded, and its start in
// LeftAligned.
TEST(Alignment, CountsCharacters) {
  EXPECT_EQ(RightAligned("ab", 4), "  ab");
  EXPECT_EQ(RightAligned("abcdef", 4), "cdef");
  EXPECT_EQ(RightAligned(kHyo + "x", 2), kHyo + "x");
  EXPECT_EQ(RightAligned(kHyo + "x", 1), "x");
  EXPECT_EQ(LeftAligned("ab", 4), "ab  ");
  EXPECT_EQ(LeftAligned(kHyo + "x", 1), kHyo);
  EXPECT_EQ(LeftAligned(kHyo + kHyo, 3), kHyo + kHyo + " ");
  EXPECT_EQ(RightAligned(kHyo, 3), "  " + kHyo);
  EXPECT_EQ(RightAligned(kHyo + kHyo, 1), kHyo);
  EXPECT_EQ(RightAligned("\x81", 2), " \x81");  // a lead byte alone is a character
  EXPECT_EQ(RightAligned("", 2), "  ");
  EXPECT_EQ(ZeroPadded(kHyo + "1", 4), "00" + kHyo + "1");
  EXPECT_EQ(ZeroPadded("7", 3), "007");
  EXPECT_EQ(ZeroPadded("1234", 3), "234");
  EXPECT_EQ(ZeroPadded("", 2), "00");
}

// The counterpart in bytes: short text is filled to the width, and a double-byte character that
// does not fit is replaced by a blank.
TEST(Alignment, LeftAlignedInBytes) {
  EXPECT_EQ(LeftAlignedBytes("ab", 4), "ab  ");
  EXPECT_EQ(LeftAlignedBytes(kHyo, 3), kHyo + " ");
  EXPECT_EQ(LeftAlignedBytes(kHyo + "x", 1), " ");
  EXPECT_EQ(LeftAlignedBytes("abcdef", 3), "abc");
}

TEST(SortDistinct, SortsInPlaceAndKeepsEachValueOnce) {
  std::vector<float> values = {3, 1, 3, 2};
  EXPECT_EQ(SortDistinct(values), (std::vector<float>{1, 2, 3}));
  // The argument is left sorted with its repeats; only the returned vector has each value once. A
  // caller that relies on the original order must keep a copy.
  EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 3}));

  std::vector<float> one = {5};
  EXPECT_EQ(SortDistinct(one), (std::vector<float>{5}));
  std::vector<float> same = {2, 2, 2};
  EXPECT_EQ(SortDistinct(same), (std::vector<float>{2}));
  std::vector<float> none;
  EXPECT_TRUE(SortDistinct(none).empty());
}

TEST(SortDistinct, ComparesAsSinglePrecision) {
  // 1.3 read as single and 1.3 computed in single are the same depth; a value
  // one step away is another.
  const float depth = SingleOfText("1.3");
  // Five values make three: the two forms of 1.3 are equal, and so are -0 and 0. The neighbouring
  // single stays separate, so no tolerance is applied.
  std::vector<float> values = {depth, 1.3f, std::nextafter(depth, 2.0f), -0.0f, 0.0f};
  const std::vector<float> distinct = SortDistinct(values);
  ASSERT_EQ(distinct.size(), 3u);
  EXPECT_EQ(distinct[0], 0.0f);
  EXPECT_EQ(distinct[1], 1.3f);
  EXPECT_EQ(distinct[2], std::nextafter(1.3f, 2.0f));
}

}  // namespace
}  // namespace ver4
