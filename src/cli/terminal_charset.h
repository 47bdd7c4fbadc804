#pragma once
// Text for the terminal in the character set of its locale. Every text of the
// command line is made as UTF-8; where the locale's character set is another
// (ja_JP.eucJP, ja_JP.SJIS), the same text is converted to it on its way out.

#include <iconv.h>

#include <streambuf>
#include <string>
#include <string_view>

namespace ver4 {

// The character set of the locale's LC_CTYPE, as the environment sets it
// (setlocale(LC_CTYPE, "") then nl_langinfo(CODESET)).
std::string LocaleCodeset();

class TerminalCharset {
 public:
  // codeset: a name as nl_langinfo(CODESET) gives it. UTF-8 passes unchanged,
  // and so does the plain ASCII of the C locale (the terminal behind a locale
  // that names no character set is taken to be UTF-8, as the output has always
  // been). EUC-JP and Shift_JIS are written as their Microsoft variants
  // (EUC-JP-MS, code page 932), whose mappings are those of the core's code
  // page 932 text, so that ～ or － reach the terminal. A character set that
  // iconv does not know passes UTF-8 too.
  explicit TerminalCharset(std::string_view codeset);
  ~TerminalCharset();
  TerminalCharset(const TerminalCharset&) = delete;
  TerminalCharset& operator=(const TerminalCharset&) = delete;

  bool PassesUtf8() const { return cd_ == kNone; }
  // The text in the terminal's character set; a character that has no form
  // there, and a byte that is not UTF-8, is written as "?".
  std::string FromUtf8(std::string_view utf8);
  // Text typed on the terminal (an argument) in UTF-8, the way back of
  // FromUtf8: unchanged where the terminal passes UTF-8, and where the bytes
  // are no text of the terminal's character set (kept as they are given).
  std::string ToUtf8(std::string_view typed);

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
  iconv_t back_ = kNone;
};

// A stream buffer that passes UTF-8 text on to another stream buffer in a
// terminal's character set, at each line end and each flush. A character
// split between two writes waits for its last byte.
class TerminalStreambuf : public std::streambuf {
 public:
  TerminalStreambuf(std::streambuf& to, TerminalCharset& charset) : to_(to), charset_(charset) {}
  ~TerminalStreambuf() override { sync(); }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Converts and writes every whole character held.
  bool Pass();

  std::streambuf& to_;
  TerminalCharset& charset_;
  std::string held_;
};

}  // namespace ver4
