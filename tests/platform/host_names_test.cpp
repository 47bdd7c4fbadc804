// How host file names read as code page 932 names: UTF-8 names, names whose
// bytes are code page 932 (unpacked from a Windows archive), and names that
// are neither.

#include "platform/host_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ver4 {
namespace {

// Host names written as bytes, so that no conversion of the code under test
// makes the fixture.
const std::string kHyoUtf8 = "\xE8\xA1\xA8";                          // 表 in UTF-8
const std::string kHyoCp932 = "\x95\x5C";                             // 表 in code page 932
const std::string kLogUtf8 = "\xE6\x9F\xB1\xE7\x8A\xB6\xE5\x9B\xB3";  // 柱状図
const std::string kLogCp932 = "\x92\x8C\x8F\xF3\x90\x7D";             // 柱状図
const std::string kTestKana = "\xC3\xBD\xC4";                         // ﾃｽﾄ (half-width)
const std::string kNecKou = "\xED\x40";                               // 纊, NEC-selected row
const std::string kIbmKou = "\xFA\x5C";                               // 纊, IBM extension
const std::string kKouUtf8 = "\xE7\xBA\x8A";                          // 纊 in UTF-8

TEST(HostNamesTest, ReadsEachNameAsUtf8ElseAsCodePage932) {
  struct Case {
    std::string host;
    HostSpelling spelling;
    std::optional<std::string> name;  // the code page 932 name
    std::string display;              // for messages (code page 932)
    std::string display_utf8;         // for the terminal and the window
  };
  const Case cases[] = {
      {"N1A.TXT", HostSpelling::kUtf8, "N1A.TXT", "N1A.TXT", "N1A.TXT"},
      {kHyoUtf8 + ".txt", HostSpelling::kUtf8, kHyoCp932 + ".txt", kHyoCp932 + ".txt",
       kHyoUtf8 + ".txt"},
      {kHyoCp932 + ".txt", HostSpelling::kCp932, kHyoCp932 + ".txt", kHyoCp932 + ".txt",
       kHyoUtf8 + ".txt"},
      {kLogCp932, HostSpelling::kCp932, kLogCp932, kLogCp932, kLogUtf8},
      // Half-width katakana: single bytes of 0xA1-0xDF, no UTF-8 as a whole.
      {kTestKana, HostSpelling::kCp932, kTestKana, kTestKana,
       "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84"},
      // Both code page 932 forms of 纊 are names as they are; the UTF-8 name
      // takes the form that reads back as it.
      {kNecKou, HostSpelling::kCp932, kNecKou, kNecKou, kKouUtf8},
      {kIbmKou, HostSpelling::kCp932, kIbmKou, kIbmKou, kKouUtf8},
      {kKouUtf8, HostSpelling::kUtf8, kIbmKou, kIbmKou, kKouUtf8},
      // UTF-8 without a code page 932 form (Hangul) is UTF-8 all the same.
      {"\xED\x95\x9C", HostSpelling::kUtf8, std::nullopt, "?", "\xED\x95\x9C"},
      // Neither: bytes that are no character in either.
      {"a\x80\xFF.dat", HostSpelling::kNeither, std::nullopt, "a??.dat",
       "a\xEF\xBF\xBD\xEF\xBF\xBD.dat"},
      {"\x81", HostSpelling::kNeither, std::nullopt, "?", "\xEF\xBF\xBD"},
      // Not UTF-8 by its shortest form (an overlong "/"), but code page 932
      // half-width katakana ﾀｯ.
      {"\xC0\xAF", HostSpelling::kCp932, "\xC0\xAF", "\xC0\xAF", "\xEF\xBE\x80\xEF\xBD\xAF"},
      // A "\" would split the name as a path: no name, in either spelling.
      {"a\\b", HostSpelling::kUtf8, std::nullopt, "a\\b", "a\\b"},
      {kHyoCp932 + "\\x", HostSpelling::kCp932, std::nullopt, kHyoCp932 + "\\x", kHyoUtf8 + "\\x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(SpellingOf(c.host), c.spelling);
    EXPECT_EQ(IsUtf8(c.host), c.spelling == HostSpelling::kUtf8);
    EXPECT_EQ(Cp932NameOf(c.host), c.name);
    EXPECT_EQ(HostNameForDisplay(c.host), c.display);
    EXPECT_EQ(HostNameToUtf8ForDisplay(c.host), c.display_utf8);
  }
}

TEST(HostNamesTest, Utf8IsWellFormedUtf8Only) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {kHyoUtf8, true},
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong "/"
      {"\xF0\x80\x80\xAF", false},  // overlong "/"
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE8\xA1", false},          // cut short
      {"\xE8\xA1\x28", false},      // a byte that does not continue it
      {"\x80", false},
      {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(HostNamesTest, TheSpellingsOfANameShareOneKey) {
  struct Case {
    std::string name;                    // code page 932
    std::vector<std::string> spellings;  // host spellings, the UTF-8 one first
  };
  const Case cases[] = {
      {"X1.txt", {"X1.txt"}},
      {kHyoCp932 + ".txt", {kHyoUtf8 + ".txt", kHyoCp932 + ".txt"}},
      {kNecKou, {kKouUtf8, kNecKou}},
      // Code page 932 bytes that happen to be UTF-8 (ﾃｽ is C3 BD, which is
      // UTF-8 for another letter) have only their UTF-8 spelling: such a host
      // name reads as UTF-8.
      {"\xC3\xBD", {"\xEF\xBE\x83\xEF\xBD\xBD"}},
      {"\x85\x40", {}},  // a code page 932 gap: no spelling at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> spellings = HostSpellingsOf(c.name);
    EXPECT_EQ(spellings, c.spellings);
    for (const std::string& spelling : spellings) {
      EXPECT_EQ(HostNameKey(spelling), HostNameKey(spellings.front())) << spelling;
    }
  }
  // One key: other letter case, and either spelling of one text.
  EXPECT_EQ(HostNameKey(kHyoCp932 + ".txt"), HostNameKey(kHyoUtf8 + ".TXT"));
  EXPECT_EQ(HostNameKey(kNecKou), HostNameKey(kIbmKou));
  EXPECT_EQ(HostNameKey("n1a.txt"), HostNameKey("N1A.TXT"));
  // Other texts, other keys.
  EXPECT_NE(HostNameKey(kHyoCp932), HostNameKey(kLogCp932));
  EXPECT_NE(HostNameKey("a\x80"), HostNameKey("a"));
  // A name of neither spelling keeps its bytes, its ASCII letters folded.
  EXPECT_EQ(HostNameKey("a\x80\xFF"), "A\x80\xFF");
}

TEST(HostNamesTest, HostPathsAreShownNameByName) {
  const std::string path = "/srv/" + kLogCp932 + "/" + kHyoUtf8 + "/x\x80";
  EXPECT_EQ(HostPathForDisplay(path), "/srv/" + kLogCp932 + "/" + kHyoCp932 + "/x?");
  EXPECT_EQ(HostPathToUtf8ForDisplay(path), "/srv/" + kLogUtf8 + "/" + kHyoUtf8 + "/x\xEF\xBF\xBD");
  EXPECT_EQ(HostPathToUtf8ForDisplay("relative/"), "relative/");
  EXPECT_EQ(HostPathForDisplay("/"), "/");
}

TEST(HostNamesTest, ControlCharactersAreWrittenOutAsText) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"a\x1b[31mred", "a\\x1b[31mred"},
      {"two\nlines\r\tend", "two\\nlines\\r\\tend"},
      {std::string("nul\0sep", 7), "nul\\x00sep"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      // Characters of two bytes keep their bytes: the 0x5C of 表 in code page
      // 932, the bytes of UTF-8 (none is a control character).
      {kHyoCp932 + "\\" + kHyoUtf8 + "\x80\xFF", kHyoCp932 + "\\" + kHyoUtf8 + "\x80\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace ver4
