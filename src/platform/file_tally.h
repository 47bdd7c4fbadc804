#pragma once
// A tally of what the file services do to the files of one step of a run, kept
// only while someone asks for it (a run report): how many records a reader
// took from each file, how many lines each write left in it, and whether it
// was deleted. The converters' own files come out of it: an old file read and
// deleted, a new file written and kept.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ver4 {

struct FileTally {
  struct File {
    std::string path;       // as first named (drive-letter form)
    std::string host_name;  // the name on the host, once written, copied or deleted
    int64_t records = -1;   // the most records one reading gave; -1: never read as records
    int64_t lines = -1;     // line ends that its last write left; -1: not known
    bool written = false;
    bool deleted = false;
    bool copied_from = false;  // copied whole to another file
  };

  // The entry of path (letter case folded), made on first mention.
  File& Of(std::string_view path);
  void Read(std::string_view path, int64_t records);
  void Written(std::string_view path, std::string_view host, std::string_view bytes);
  // The copy to takes what is known of from.
  void Copied(std::string_view from, std::string_view to, std::string_view to_host);
  void Deleted(std::string_view path, std::string_view host);

  std::vector<File> files;  // in the order first named
};

}  // namespace ver4
