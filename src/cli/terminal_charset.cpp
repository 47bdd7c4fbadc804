#include "cli/terminal_charset.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>

namespace ver4 {

namespace {

// The name without case, "-" and "_": "EUC-JP", "eucJP" and "EUCJP" alike.
std::string Folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// The iconv name to write, or "" for UTF-8 unchanged.
std::string Target(std::string_view codeset) {
  const std::string folded = Folded(codeset);
  if (folded.empty() || folded == "UTF8" || folded == "ANSIX3.41968" || folded == "ASCII" ||
      folded == "USASCII") {
    return "";
  }
  if (folded == "EUCJP" || folded == "EUCJPMS") return "EUC-JP-MS";
  if (folded == "SHIFTJIS" || folded == "SJIS" || folded == "CP932" || folded == "WINDOWS31J" ||
      folded == "MSKANJI") {
    return "CP932";
  }
  return std::string(codeset);
}

// Bytes of the UTF-8 character that begins with b (1 for a byte that begins none).
std::size_t Utf8Length(unsigned char b) {
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

// The length of the longest start of text that ends with a whole character.
std::size_t WholeCharacters(std::string_view text) {
  std::size_t at = text.size();
  // A character is at most 4 bytes: look back for the lead byte of the last one.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const unsigned char b = static_cast<unsigned char>(text[text.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    if (Utf8Length(b) > back) at = text.size() - back;
    break;
  }
  return at;
}

}  // namespace

std::string LocaleCodeset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return "";
  const char* codeset = nl_langinfo(CODESET);
  return codeset == nullptr ? "" : codeset;
}

TerminalCharset::TerminalCharset(std::string_view codeset) {
  const std::string target = Target(codeset);
  if (!target.empty()) cd_ = iconv_open(target.c_str(), "UTF-8");
  if (cd_ != kNone) back_ = iconv_open("UTF-8", target.c_str());
}

TerminalCharset::~TerminalCharset() {
  if (cd_ != kNone) iconv_close(cd_);
  if (back_ != kNone) iconv_close(back_);
}

std::string TerminalCharset::ToUtf8(std::string_view typed) {
  if (back_ == kNone) return std::string(typed);
  iconv(back_, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buffer[512];
  char* in = const_cast<char*>(typed.data());
  std::size_t in_left = typed.size();
  while (in_left > 0) {
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t done = iconv(back_, &in, &in_left, &to, &to_left);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return std::string(typed);
  }
  return out;
}

std::string TerminalCharset::FromUtf8(std::string_view utf8) {
  if (cd_ == kNone) return std::string(utf8);
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buffer[512];
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  while (in_left > 0) {
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t done = iconv(cd_, &in, &in_left, &to, &to_left);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character without a form there, or bytes that are not UTF-8: one "?"
    // for the character, and on with the next.
    std::size_t skip = Utf8Length(static_cast<unsigned char>(*in));
    if (skip > in_left) skip = in_left;
    in += skip;
    in_left -= skip;
    out += '?';
  }
  // The closing shift sequence of a stateful character set.
  char* to = buffer;
  std::size_t to_left = sizeof buffer;
  iconv(cd_, nullptr, nullptr, &to, &to_left);
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  return out;
}

TerminalStreambuf::int_type TerminalStreambuf::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return Pass() ? 0 : traits_type::eof();
  held_ += traits_type::to_char_type(ch);
  if (ch == '\n' && !Pass()) return traits_type::eof();
  return ch;
}

std::streamsize TerminalStreambuf::xsputn(const char* s, std::streamsize n) {
  held_.append(s, static_cast<std::size_t>(n));
  if (held_.find('\n') != std::string::npos && !Pass()) return 0;
  return n;
}

int TerminalStreambuf::sync() {
  if (!Pass()) return -1;
  return to_.pubsync();
}

bool TerminalStreambuf::Pass() {
  const std::size_t whole = WholeCharacters(held_);
  if (whole == 0) return true;
  const std::string converted = charset_.FromUtf8(std::string_view(held_).substr(0, whole));
  held_.erase(0, whole);
  const auto size = static_cast<std::streamsize>(converted.size());
  return to_.sputn(converted.data(), size) == size;
}

}  // namespace ver4
