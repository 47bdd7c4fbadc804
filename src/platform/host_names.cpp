#include "platform/host_names.h"

#include "platform/cp932.h"

namespace ver4 {
namespace {

// Bytes of the well-formed UTF-8 character that starts at pos; 0 when the
// bytes there are none.
std::size_t Utf8CharBytes(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = at(pos);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong form
    if (b == 0xED) high = 0x9F;  // no surrogate
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) low = 0x90;   // no overlong form
    if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  if (at(pos + 1) < low || at(pos + 1) > high) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (at(pos + i) < 0x80 || at(pos + i) > 0xBF) return 0;
  }
  return len;
}

// A code page 932 name as the core can use it: not empty, no "\" character.
std::optional<std::string> Usable(std::optional<std::string> name) {
  if (!name || name->empty() || FindChar(*name, '\\') != kNoPos) return std::nullopt;
  return name;
}

// The names of a "/"-separated path, each replaced by each(name); the
// separators stay.
template <typename Each>
std::string ByName(std::string_view path, Each each) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    out += each(path.substr(pos, end - pos));
    if (end < path.size()) out += '/';
    pos = end + 1;
  }
  return out;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t len = Utf8CharBytes(bytes, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

HostSpelling SpellingOf(std::string_view host_name) {
  if (IsUtf8(host_name)) return HostSpelling::kUtf8;
  return Cp932ToUtf8(host_name) ? HostSpelling::kCp932 : HostSpelling::kNeither;
}

std::optional<std::string> Cp932NameOf(std::string_view host_name) {
  switch (SpellingOf(host_name)) {
    case HostSpelling::kUtf8: {
      // Code page 932 is no round trip (ED40 and FA5C both read as U+7E8A):
      // a UTF-8 name has a code page 932 name only when that reads back as it.
      std::optional<std::string> name = Utf8ToCp932(host_name);
      if (!name || Cp932ToUtf8(*name) != host_name) return std::nullopt;
      return Usable(std::move(name));
    }
    case HostSpelling::kCp932:
      return Usable(std::string(host_name));
    case HostSpelling::kNeither:
      break;
  }
  return std::nullopt;
}

std::vector<std::string> HostSpellingsOf(std::string_view name) {
  std::vector<std::string> spellings;
  std::optional<std::string> utf8 = Cp932ToUtf8(name);
  if (!utf8) return spellings;
  spellings.push_back(std::move(*utf8));
  if (!IsUtf8(name)) spellings.emplace_back(name);
  return spellings;
}

std::string HostNameKey(std::string_view host_name) {
  std::string key(host_name);
  if (!IsUtf8(host_name)) {
    if (std::optional<std::string> text = Cp932ToUtf8(host_name)) key = std::move(*text);
  }
  // Bytes of a multi-byte UTF-8 character are all 0x80 or more, so only the
  // ASCII letters change.
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

std::string HostNameForDisplay(std::string_view host_name) {
  if (std::optional<std::string> name = Cp932NameOf(host_name)) return *name;
  if (SpellingOf(host_name) == HostSpelling::kCp932) return std::string(host_name);
  return Utf8ToCp932ForDisplay(host_name);
}

std::string HostPathForDisplay(std::string_view host_path) {
  return ByName(host_path, [](std::string_view name) {
    return name.empty() ? std::string() : HostNameForDisplay(name);
  });
}

std::string HostNameToUtf8ForDisplay(std::string_view host_name) {
  if (SpellingOf(host_name) == HostSpelling::kCp932) return *Cp932ToUtf8(host_name);
  std::string out;
  for (std::size_t pos = 0; pos < host_name.size();) {
    const std::size_t len = Utf8CharBytes(host_name, pos);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++pos;
    } else {
      out.append(host_name.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::string HostPathToUtf8ForDisplay(std::string_view host_path) {
  return ByName(host_path, HostNameToUtf8ForDisplay);
}

std::string EscapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b != 0x7F) {
      out += ch;
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

}  // namespace ver4
