#pragma once
// Conversions between texts and numbers, and the ways of fitting a value into a
// width that every converter shares. Texts are code page 932 bytes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ver4 {

// The number at the start of text: blanks, tabs and line feeds ignored wherever
// they stand; sign, digits, one "." and an exponent (E, e, D or d). 0 when the
// text does not begin with a number.
double ValueOfText(std::string_view text);
// A double taken as single precision: the one conversion used everywhere (a
// depth list and a merge that converted differently would never match). A value
// beyond the range of single precision becomes the largest single value of its
// sign instead of an infinity.
inline float ToSingle(double value) {
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}
// ValueOfText taken as single precision.
inline float SingleOfText(std::string_view text) {
  return ToSingle(ValueOfText(text));
}

// "-" or one blank, then the digits: a whole number without a point; any other
// number rounded to 7 (float) or 15 (double) significant digits, trailing zeros
// dropped, no "0" before the point (" .5", "-.25"). Exponent form where needed:
// mantissa, "E", sign, at least two digits (1.5E-05). The plain form covers the
// numbers whose rounded value v has 1E-4 <= |v| < 1E7 (float) or < 1E15
// (double); smaller and larger ones take the exponent form. Infinities and NaN,
// which no text reading produces, are written " INF", "-INF" and " NAN".
std::string NumberText(int16_t value);
std::string NumberText(int32_t value);
std::string NumberText(float value);
std::string NumberText(double value);

// A number as the files write it when they write it as a number: its
// NumberText followed by one blank (12 is " 12 ", -3 is "-3 ").
template <typename Number>
std::string NumberItem(Number value) {
  return NumberText(value) + ' ';
}

// A real stored into a 16-bit integer: rounded to the nearest, halves to even.
// A value beyond the 16-bit range gives the nearest end of it (-32768 or
// 32767); NaN gives 0.
int16_t RoundToInt16(double value);

// The first width bytes of text; a text of fewer bytes whole. When the cut would
// leave the lone first byte of a double-byte character at the end, a blank
// stands in its place, so the result keeps its width and stays valid text.
std::string LeftBytes(std::string_view text, std::size_t width);

// The number with two decimals (cut, not rounded), right-aligned in width
// characters: FormatFixed2(7, 2.579f) is "   2.57". A number that NumberText
// writes in exponent form is taken in its plain digits (1.5E-05 gives 0.00).
std::string FormatFixed2(std::size_t width, float value);
std::string FormatFixed2(std::size_t width, double value);
std::string FormatFixed2(std::size_t width, int16_t value);
std::string FormatFixed2(std::size_t width, int32_t value);

// Alignment terms.
// The last w characters of (w blanks + text).
std::string RightAligned(std::string_view text, std::size_t w);
// The first w characters of (text + w blanks).
std::string LeftAligned(std::string_view text, std::size_t w);
// LeftBytes of (text + w blanks) with width w.
std::string LeftAlignedBytes(std::string_view text, std::size_t w);
// The last w characters of (w zeros + text).
std::string ZeroPadded(std::string_view text, std::size_t w);

// Sorts values ascending in place and returns the distinct values, ascending,
// compared exactly as single precision.
std::vector<float> SortDistinct(std::vector<float>& values);

}  // namespace ver4
