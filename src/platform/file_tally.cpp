/*
 * Gathers, file by file, what reads, writes, copies and deletions did. Each recording method finds
 * its entry through Of, so paths differing only in ASCII letter case share one. A deletion only
 * sets a flag, which a later write or copy onto that path clears.
 */
#include "platform/file_tally.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/host_path.h"

namespace ver4 {

FileTally::File& FileTally::Of(std::string_view path) {
  const std::string folded = FoldAsciiCase(path);
  for (File& file : files) {
    if (FoldAsciiCase(file.path) == folded) return file;
  }
  File& file = files.emplace_back();
  file.path = std::string(path);
  return file;
}

void FileTally::Read(std::string_view path, int64_t records) {
  File& file = Of(path);
  file.records = std::max(file.records, records);
}

void FileTally::Written(std::string_view path, std::string_view host, std::string_view bytes) {
  File& file = Of(path);
  file.host_name = HostBaseName(host);
  file.written = true;
  file.deleted = false;
  file.lines = static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

void FileTally::Copied(std::string_view from, std::string_view to, std::string_view to_host) {
  File& source = Of(from);
  source.copied_from = true;
  // Taken before the second call of Of, which may grow the vector and leave source dangling. It is
  // -1 when no line count is known for the source.
  const int64_t lines = source.lines;
  File& file = Of(to);
  file.host_name = HostBaseName(to_host);
  file.written = true;
  file.deleted = false;
  file.lines = lines;
}

void FileTally::Deleted(std::string_view path, std::string_view host) {
  File& file = Of(path);
  file.host_name = HostBaseName(host);
  file.deleted = true;
}

}  // namespace ver4
