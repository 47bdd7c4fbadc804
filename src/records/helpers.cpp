#include "records/helpers.h"

#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace ver4 {

namespace {

// Byte offset of the last character of s that is the single-byte c, walking
// characters (the 0x5C inside 表 is no backslash); kNoPos when there is none.
std::size_t FindLastChar(std::string_view s, char c) {
  std::size_t last = kNoPos;
  for (std::size_t p = FindChar(s, c); p != kNoPos; p = FindChar(s, c, p + 1)) last = p;
  return last;
}

// The characters of s, each as its bytes.
std::vector<std::string_view> Chars(std::string_view s) {
  std::vector<std::string_view> chars;
  for (std::size_t p = 0; p < s.size();) {
    const std::size_t bytes = CharBytes(s, p);
    chars.push_back(s.substr(p, bytes));
    p += bytes;
  }
  return chars;
}

// A name pattern of "*" and "?" matched by characters, ASCII letters folded.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*" || pattern == "*.*") return true;
  const std::string folded_name = FoldAsciiCase(name);
  const std::string folded_pattern = FoldAsciiCase(pattern);
  const std::vector<std::string_view> n = Chars(folded_name);
  const std::vector<std::string_view> p = Chars(folded_pattern);
  // Greedy match with one point of return: the last "*" seen.
  std::size_t i = 0, j = 0, star = kNoPos, resume = 0;
  while (i < n.size()) {
    if (j < p.size() && p[j] == "*") {
      star = j++;
      resume = i;
    } else if (j < p.size() && (p[j] == "?" || p[j] == n[i])) {
      ++i;
      ++j;
    } else if (star != kNoPos) {
      j = star + 1;
      i = ++resume;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == "*") ++j;
  return j == p.size();
}

}  // namespace

std::string SysDir(Context& ctx) {
  if (ctx.SystemDir.empty()) return {};
  std::optional<std::string> path = ctx.Drives.ToDrivePath(ctx.SystemDir);
  if (!path) return {};
  std::string dir = std::move(*path);
  // No separator at the end: the callers append "\Dozozi32.ini".
  while (!dir.empty()) {
    const std::size_t last = FindLastChar(dir, '\\');
    if (last == kNoPos || last + 1 != dir.size()) break;
    dir.pop_back();
  }
  return dir;
}

std::string QPRTrim(std::string_view text) {
  return TrimRight(text);
}

int32_t FCount(Context& ctx, std::string_view pattern) {
  const std::size_t cut = FindLastChar(pattern, '\\');
  if (cut == kNoPos) return 0;
  std::string folder(pattern.substr(0, cut + 1));
  const std::string_view names = pattern.substr(cut + 1);
  std::vector<FolderEntry> files;
  if (!ListPlainFiles(ctx, folder, files)) return 0;
  int32_t count = 0;
  for (const FolderEntry& entry : files) {
    if (MatchesPattern(entry.has_name ? entry.name : entry.host_name, names)) ++count;
  }
  return count;
}

int32_t InCount(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  const std::string_view one = part.substr(0, CharBytes(part, 0));
  int32_t count = 0;
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t bytes = CharBytes(text, p);
    if (text.substr(p, bytes) == one) ++count;
    p += bytes == 0 ? 1 : bytes;
  }
  return count;
}

int64_t FileSize(Context& ctx, std::string_view path) {
  const int64_t length = FileLength(ctx, path);
  return length < 0 ? 0 : length;
}

}  // namespace ver4
