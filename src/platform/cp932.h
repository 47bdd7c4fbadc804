#pragma once
// Code page 932 text held as bytes.
//
// A character is a lead byte (0x81-0x9F or 0xE0-0xFC) followed by a valid trail
// byte (0x40-0x7E or 0x80-0xFC): two bytes. Every other byte is one character.
// Nothing here decodes the bytes of a data file: what is read is written back
// unchanged. Conversion to and from UTF-8 happens only at the user interface and
// for host file names.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ver4 {

constexpr std::size_t kNoPos = std::string_view::npos;

bool IsLeadByte(unsigned char b);
bool IsTrailByte(unsigned char b);

// Bytes taken by the character that starts at byte pos (1 or 2; 0 at the end).
std::size_t CharBytes(std::string_view s, std::size_t pos);
// Number of characters in s.
std::size_t CharCount(std::string_view s);
// Byte offset of character index n (0-based); s.size() when n >= CharCount(s).
std::size_t ByteOffsetOfChar(std::string_view s, std::size_t n);

// The first n characters, the last n characters, n characters from character
// index start (0-based; n = kNoPos takes the rest).
std::string LeftChars(std::string_view s, std::size_t n);
std::string RightChars(std::string_view s, std::size_t n);
std::string MidChars(std::string_view s, std::size_t start, std::size_t n = kNoPos);

// Byte offset of the first character equal to the single-byte character c at or
// after byte offset from, walking characters (0x5C inside 表 is never found).
std::size_t FindChar(std::string_view s, char c, std::size_t from = 0);
// Byte offset of the last character of s that is the single-byte c, walking
// characters (the 0x5C inside 表 is no backslash); kNoPos when there is none.
std::size_t FindLastChar(std::string_view s, char c);
// Byte offset of the first occurrence of needle that starts on a character
// boundary and ends on one, walking characters; kNoPos when absent.
std::size_t FindText(std::string_view s, std::string_view needle, std::size_t from = 0);
// Number of occurrences of the single-byte character c, walking characters.
std::size_t CountChar(std::string_view s, char c);

// Blanks (0x20) removed at the start, the end, or both.
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string Trim(std::string_view s);

// ASCII letters folded to upper case; every other byte, and both bytes of a
// double-byte character, unchanged.
std::string FoldAsciiCase(std::string_view s);

// True when the system's iconv converts between code page 932 and UTF-8 both
// ways. Without that converter no text can be read or shown: a front end
// checks it before anything else.
bool Cp932ConverterAvailable();

// UTF-8 of code page 932 text; nullopt when a byte sequence has no UTF-8 form.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
// Code page 932 of UTF-8 text; nullopt when a character has no code page 932 form.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
// For display only: UTF-8 of code page 932 text with each byte that has no UTF-8
// form shown as U+FFFD. Never used on data that is written back.
std::string Cp932ToUtf8Lossy(std::string_view cp932);
// For messages only: code page 932 of UTF-8 text (a host path) with each
// character that has no code page 932 form shown as "?".
std::string Utf8ToCp932ForDisplay(std::string_view utf8);

}  // namespace ver4
