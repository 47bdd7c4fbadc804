// Output in the terminal's character set: UTF-8 as it is, other character sets
// of the locale converted, a character split between two writes kept whole.

#include "cli/terminal_charset.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace ver4 {
namespace {

TEST(TerminalCharsetTest, TextInTheCharsetOfTheLocale) {
  struct Case {
    const char* codeset;
    std::string utf8;
    std::string written;
  };
  const Case cases[] = {
      {"UTF-8", "変換 B-1", "変換 B-1"},
      {"utf8", "\xFF", "\xFF"},                    // UTF-8 passes as it is
      {"ANSI_X3.4-1968", "変換 B-1", "変換 B-1"},  // the C locale: as today
      {"EUC-JP", "変換 B-1", "\xCA\xD1\xB4\xB9 B-1"},
      {"eucJP", "表", "\xC9\xBD"},
      // The Microsoft mappings of code page 932 text: ～ and －.
      {"EUC-JP", "\xEF\xBD\x9E\xEF\xBC\x8D", "\xA1\xC1\xA1\xDD"},
      {"SHIFT_JIS", "変換 表ソ", "\x95\xCF\x8A\xB7 \x95\x5C\x83\x5C"},
      {"SHIFT_JIS", "\xEF\xBD\x9E\xEF\xBC\x8D", "\x81\x60\x81\x7C"},
      // Without a form there, or not UTF-8 at all: "?" for the character.
      {"ISO-8859-1", "変換 B-1", "?? B-1"},
      {"EUC-JP",
       "a\xFF"
       "b\xED\x95\x9C"
       "c",
       "a?b?c"},
      {"EUC-JP", "a\xE5\xA4", "a?"},  // cut in the middle of a character
      {"no such character set", "変換", "変換"},
  };
  for (const Case& c : cases) {
    TerminalCharset charset(c.codeset);
    EXPECT_EQ(charset.PassesUtf8(), c.utf8 == c.written && std::string(c.codeset) != "EUC-JP")
        << c.codeset;
    EXPECT_EQ(charset.FromUtf8(c.utf8), c.written) << c.codeset << " " << c.utf8;
  }
}

// Arguments typed on the terminal come in its character set and are read as
// UTF-8; bytes that are no text there are kept as they are given.
TEST(TerminalCharsetTest, ArgumentsFromTheCharsetOfTheLocale) {
  struct Case {
    const char* codeset;
    std::string typed;
    std::string utf8;
  };
  const Case cases[] = {
      {"UTF-8", "D:\\\xE8\xA1\xA8", "D:\\\xE8\xA1\xA8"},
      {"ANSI_X3.4-1968", "\xC9\xBD", "\xC9\xBD"},  // the C locale: as given
      {"EUC-JP", "D:\\\xC9\xBD\\B-1", "D:\\表\\B-1"},
      {"eucJP", "\xA5\xBD\xA1\xBC\xA5\xB9", "ソース"},
      {"SJIS", "D:\\\x83\x5C\x81\x5B\x83\x58", "D:\\ソース"},  // 0x5C inside ソ
      {"Shift_JIS", "\x81\x60", "～"},
      {"EUC-JP", "\xFF\xFF", "\xFF\xFF"},  // no EUC-JP text: as given
  };
  for (const Case& c : cases) {
    TerminalCharset charset(c.codeset);
    EXPECT_EQ(charset.ToUtf8(c.typed), c.utf8) << c.codeset << " " << c.utf8;
  }
}

TEST(TerminalCharsetTest, StreamPassesLinesAndFlushesWithWholeCharacters) {
  TerminalCharset charset("EUC-JP");
  std::ostringstream terminal;
  TerminalStreambuf buffer(*terminal.rdbuf(), charset);
  std::ostream out(&buffer);
  out << "\xE5\xA4";  // the first two bytes of 変
  out.flush();
  EXPECT_EQ(terminal.str(), "");
  out << "\x89";                  // its last byte
  EXPECT_EQ(terminal.str(), "");  // no line end, no flush yet
  out << "換\n";
  EXPECT_EQ(terminal.str(), "\xCA\xD1\xB4\xB9\n");
  out << 'x' << "表" << std::flush;
  EXPECT_EQ(terminal.str(), "\xCA\xD1\xB4\xB9\nx\xC9\xBD");
}

}  // namespace
}  // namespace ver4
