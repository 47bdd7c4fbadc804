#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace ver4 {
namespace {

// Bytes of a few characters, as code page 932 has them.
const std::string kHyo = "\x95\x5C";  // 表: its second byte is "\"
const std::string kSo = "\x83\x5C";   // ソ
const std::string kJi = "\x8E\xA6";   // 示
const std::string kHalfA = "\xB1";    // ｱ, one byte

struct CountCase {
  std::string bytes;
  std::size_t chars;
};

TEST(Cp932Chars, CountsLeadAndTrailPairsAsOneCharacter) {
  const CountCase cases[] = {
      {"", 0},
      {"abc", 3},
      {kHyo, 1},
      {kHyo + "\\", 2},
      {kSo + kJi + kHalfA, 3},
      {"\x81", 1},      // a lead byte at the end stands alone
      {"\x81 ", 2},     // a blank is no trail byte
      {"\x81\x7F", 2},  // 0x7F is no trail byte
      {"\x81\x80", 1},  // 0x80 is one
      {"\xFC\xFC", 1},  // highest lead and trail
      {"\xFD\x40", 2},  // 0xFD is no lead byte
      {"\xA0\xB1", 2},  // neither is a lead byte
      {"\x9F\xFD", 2},  // 0xFD is no trail byte
      {"\xE0\x40", 1},
      {"\x81\x81\x81", 2},  // lead, trail (0x81), then a lone lead
      {std::string("a\0b", 3), 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharCount(c.bytes), c.chars) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Cp932Chars, ByteOffsetsAndCuts) {
  const std::string s = "a" + kHyo + "b" + kSo;  // 4 characters, 6 bytes
  EXPECT_EQ(CharBytes(s, 0), 1u);
  EXPECT_EQ(CharBytes(s, 1), 2u);
  EXPECT_EQ(CharBytes(s, 6), 0u);
  EXPECT_EQ(ByteOffsetOfChar(s, 0), 0u);
  EXPECT_EQ(ByteOffsetOfChar(s, 2), 3u);
  EXPECT_EQ(ByteOffsetOfChar(s, 3), 4u);
  EXPECT_EQ(ByteOffsetOfChar(s, 9), 6u);

  EXPECT_EQ(LeftChars(s, 0), "");
  EXPECT_EQ(LeftChars(s, 2), "a" + kHyo);
  EXPECT_EQ(LeftChars(s, 99), s);
  EXPECT_EQ(RightChars(s, 1), kSo);
  EXPECT_EQ(RightChars(s, 3), kHyo + "b" + kSo);
  EXPECT_EQ(RightChars(s, 99), s);
  EXPECT_EQ(RightChars(kHyo + "\\", 1), "\\");  // not the trail byte of 表
  EXPECT_EQ(MidChars(s, 1, 1), kHyo);
  EXPECT_EQ(MidChars(s, 1), kHyo + "b" + kSo);
  EXPECT_EQ(MidChars(s, 2, 0), "");
  EXPECT_EQ(MidChars(s, 9, 1), "");
}

TEST(Cp932Chars, SearchingWalksCharacters) {
  // C:\表\X : the "\" inside 表 is no separator.
  const std::string path = "C:\\" + kHyo + "\\X";
  EXPECT_EQ(FindChar(path, '\\'), 2u);
  EXPECT_EQ(FindChar(path, '\\', 3), 5u);
  EXPECT_EQ(FindChar(path, '\\', 4), 5u);  // from the middle of 表
  EXPECT_EQ(FindChar(path, '\\', 6), kNoPos);
  EXPECT_EQ(FindChar(kHyo + kSo, '\\'), kNoPos);
  EXPECT_EQ(FindChar(kSo + "\\", '\\'), 2u);
  EXPECT_EQ(FindChar("abc", 'a', 99), kNoPos);

  EXPECT_EQ(CountChar("C:\\" + kHyo + "\\" + kSo + "\\", '\\'), 3u);
  EXPECT_EQ(CountChar(kHyo + kSo, '\\'), 0u);
  EXPECT_EQ(CountChar("", '\\'), 0u);

  const std::string text = kHyo + kJi;  // 95 5C 8E A6
  EXPECT_EQ(FindText(text, "\\"), kNoPos);
  EXPECT_EQ(FindText(text, "\x5C\x8E"), kNoPos);  // starts inside 表
  EXPECT_EQ(FindText(text, kJi), 2u);
  EXPECT_EQ(FindText("a" + kHyo, "a\x95"), kNoPos);  // would end inside 表
  EXPECT_EQ(FindText("x\\\\y\\\\", "\\\\"), 1u);
  EXPECT_EQ(FindText("x\\\\y\\\\", "\\\\", 2), 4u);
  EXPECT_EQ(FindText("abc", ""), 0u);
  EXPECT_EQ(FindText("abc", "d"), kNoPos);
  EXPECT_EQ(FindText("abc", "c", 9), kNoPos);
}

TEST(Cp932Chars, TrimsBlanksOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(TrimRight("\ta \t"), "\ta \t");  // a tab is no blank
  EXPECT_EQ(TrimRight(kHyo + "  "), kHyo);
}

TEST(Cp932Chars, FoldsAsciiLettersOutsideDoubleByteCharacters) {
  EXPECT_EQ(FoldAsciiCase("n1a.txt"), "N1A.TXT");
  EXPECT_EQ(FoldAsciiCase("AbZz@[`{"), "ABZZ@[`{");
  EXPECT_EQ(FoldAsciiCase("\x82\x61"
                          "a"),
            "\x82\x61"
            "A");  // 0x61 as a trail byte stays
  EXPECT_EQ(FoldAsciiCase("\x81"
                          "a"),
            "\x81"
            "a");  // one character 81 61
  EXPECT_EQ(FoldAsciiCase("\xFD"
                          "a"),
            "\xFD"
            "A");  // 0xFD leads nothing
  EXPECT_EQ(FoldAsciiCase(kHalfA + "x"), kHalfA + "X");
}

TEST(Cp932Conversion, ConvertsBothWays) {
  const std::string utf8 = "C:\\表\\ソ示ｱ~";
  const std::string cp932 = "C:\\" + kHyo + "\\" + kSo + kJi + kHalfA + "~";
  EXPECT_EQ(Utf8ToCp932(utf8), cp932);
  EXPECT_EQ(Cp932ToUtf8(cp932), utf8);
  EXPECT_EQ(Cp932ToUtf8(""), "");
  // Every byte below 0x80 stands for itself, also next to a double-byte character.
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  EXPECT_EQ(Cp932ToUtf8(kHyo + ascii), "表" + ascii);
  EXPECT_EQ(Utf8ToCp932("表" + ascii), kHyo + ascii);
  EXPECT_EQ(Cp932ToUtf8(ascii), ascii);
  EXPECT_EQ(Cp932ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  // Long text crosses the conversion buffer.
  std::string long_cp932, long_utf8;
  for (int i = 0; i < 2000; ++i) {
    long_cp932 += kHyo + "a";
    long_utf8 += "表a";
  }
  EXPECT_EQ(Cp932ToUtf8(long_cp932), long_utf8);
  EXPECT_EQ(Utf8ToCp932(long_utf8), long_cp932);
}

TEST(Cp932Conversion, UnconvertibleIsAnErrorNeverAReplacement) {
  for (const std::string bad : {"\x80", "a\xA0", "\xFD", "x\x81", "\x85\x40"}) {
    EXPECT_EQ(Cp932ToUtf8(bad), std::nullopt) << ::testing::PrintToString(bad);
  }
  for (const std::string bad : {"€", "a😀", "\xC3", "\xFF", "\xED\xA0\x80"}) {
    EXPECT_EQ(Utf8ToCp932(bad), std::nullopt) << ::testing::PrintToString(bad);
  }
}

TEST(Cp932Conversion, DisplayFormsMarkWhatHasNoForm) {
  EXPECT_EQ(Cp932ToUtf8Lossy("a\x80"
                             "b"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(Cp932ToUtf8Lossy("\x85\x40"
                             "x"),
            "\uFFFD"
            "x");  // one mark for the character
  EXPECT_EQ(Cp932ToUtf8Lossy(kHyo + "\x81"), "表\uFFFD");
  EXPECT_EQ(Cp932ToUtf8Lossy(kHyo), "表");
  EXPECT_EQ(Utf8ToCp932ForDisplay("a€表"), "a?" + kHyo);
  EXPECT_EQ(Utf8ToCp932ForDisplay("x\xFF"
                                  "y"),
            "x?y");
  EXPECT_EQ(Utf8ToCp932ForDisplay("表"), kHyo);
}

}  // namespace
}  // namespace ver4
