/*
 * Stateless helpers that put the system directory in drive-letter form, trim text and count a
 * character in it.
 */
#include "records/helpers.h"

#include "platform/cp932.h"
#include "platform/files.h"

namespace ver4 {

std::string SysDir(FileServices& ctx) {
  if (ctx.SystemDir.empty()) return {};
  std::optional<std::string> path = ctx.Drives.ToDrivePath(ctx.SystemDir);
  if (!path) return {};
  std::string dir = std::move(*path);
  // No separator at the end: the callers append "\Dozozi32.ini".
  while (!dir.empty()) {
    // A double-byte character can end in the backslash byte, so testing the last byte alone could
    // cut one in half.
    const std::size_t last = FindLastChar(dir, '\\');
    if (last == kNoPos || last + 1 != dir.size()) break;
    dir.pop_back();
  }
  return dir;
}

std::string QPRTrim(std::string_view text) {
  return TrimRight(text);
}

int32_t InCount(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  // Only the first character of part counts: "ab" in "aab" gives 2.
  const std::string_view one = part.substr(0, CharBytes(part, 0));
  int32_t count = 0;
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t bytes = CharBytes(text, p);
    if (text.substr(p, bytes) == one) ++count;
    // Moving at least one byte keeps a zero length from looping forever.
    p += bytes == 0 ? 1 : bytes;
  }
  return count;
}

}  // namespace ver4
