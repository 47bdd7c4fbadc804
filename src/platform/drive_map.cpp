/*
 * Turns drive letters into host directories and host paths back into drive-letter paths. Text from
 * a flag or from the settings file goes through the same parser, and Set then stores the
 * directory, normalized, under its upper-case letter. Root looks a letter up; ToDrivePath goes the
 * other way and compares a path, normalized likewise, with the stored roots. The letter table is
 * the only state, and a later mapping of a letter replaces the earlier one, so the order in which
 * flags and file are applied decides which wins.
 */
#include "platform/drive_map.h"

#include "platform/bounded_read.h"
#include "platform/cp932.h"
#include "platform/host_fs.h"
#include "platform/host_names.h"
#include "platform/host_path.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

std::optional<char> DriveLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return std::nullopt;
}

std::string_view TrimBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

struct Mapping {
  char letter;
  std::string dir;
};

// "L:=DIR", blanks allowed around the letter and the path.
std::optional<Mapping> ParseMapping(std::string_view text) {
  text = TrimBlanks(text);
  // The shortest form, such as "C:=", still fails below for its empty folder; this test also makes
  // text[0] valid to read.
  if (text.size() < 3) return std::nullopt;
  const auto letter = DriveLetter(text[0]);
  if (!letter) return std::nullopt;
  std::string_view rest = TrimBlanks(text.substr(1));
  if (rest.empty() || rest[0] != ':') return std::nullopt;
  rest = TrimBlanks(rest.substr(1));
  if (rest.empty() || rest[0] != '=') return std::nullopt;
  rest = TrimBlanks(rest.substr(1));
  // The folder of a Mapping is thus never empty, which LoadFile relies on when it looks at dir[0].
  // "c : = data" gives letter C and folder "data".
  if (rest.empty() || rest.find('\0') != std::string_view::npos) return std::nullopt;
  return Mapping{*letter, std::string(rest)};
}

}  // namespace

DriveMap::DriveMap() {
  // Set can replace this root, but no method removes one.
  roots_['Z'] = "/";
}

void DriveMap::Set(char letter, std::string host_dir) {
  const auto upper = DriveLetter(letter);
  if (!upper) return;
  roots_[*upper] = NormalizeHostPath(host_dir);
}

Status DriveMap::SetFromFlag(std::string_view flag) {
  const auto mapping = ParseMapping(flag);
  if (!mapping) {
    return Status::Fail(Cp932Text(texts::kBadDriveFlag) + HostPathForDisplay(flag));
  }
  Set(mapping->letter, mapping->dir);
  return Status::Ok();
}

Status DriveMap::LoadFile(const std::string& host_path) {
  return LoadFile(host_path, RealHostFs());
}

Status DriveMap::LoadFile(const std::string& host_path, HostFs& fs) {
  const std::string shown = HostPathForDisplay(host_path);
  // A few lines of text: a device or a FIFO in its place, or a file of
  // megabytes, is refused rather than read.
  std::string bytes;
  int err = 0;
  const BoundedRead read = ReadHostFileWithin(fs, host_path, kSettingsFileBounds, bytes, err);
  if (read == BoundedRead::kMissing) return Status::Ok();
  if (read != BoundedRead::kRead) {
    return Status::Fail(BoundedReadFailure(read, err, kSettingsFileBounds, shown));
  }

  // Relative folders are taken from the system directory, which holds the file.
  const std::string base = HostParent(NormalizeHostPath(host_path));
  std::string_view text(bytes);
  // With a UTF-8 byte order mark left in place, the first line would begin with 0xEF, which is no
  // drive letter, and be refused.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Mappings are kept in file order, so of two lines for one letter the later takes effect.
  std::vector<Mapping> mappings;
  int line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    // Counted before blank lines and comments are skipped, so the number in a failure is the
    // line's place in the file.
    ++line_number;
    // Only the start of a line is looked at: "C:=/data #1" maps C to the folder "/data #1".
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    auto mapping = ParseMapping(line);
    if (!mapping) {
      // The line as it stands, and the form it should have.
      return Status::Fail(
          Cp932Text(texts::kBadDriveMapLine) + shown + Cp932Text(texts::kLineNumberBefore) +
          std::to_string(line_number) + Cp932Text(texts::kLineNumberAfter) + ": " +
          HostPathForDisplay(std::string(line)) + Cp932Text(texts::kDriveMapLineForm));
    }
    if (mapping->dir[0] != '/') mapping->dir = JoinHostPath(base, mapping->dir);
    mappings.push_back(std::move(*mapping));
  }
  // A file with a bad line changes nothing.
  for (auto& mapping : mappings) Set(mapping.letter, std::move(mapping.dir));
  return Status::Ok();
}

std::optional<std::string> DriveMap::Root(char letter) const {
  const auto upper = DriveLetter(letter);
  if (!upper) return std::nullopt;
  const auto found = roots_.find(*upper);
  if (found == roots_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::pair<char, std::string>> DriveMap::Drives() const {
  return {roots_.begin(), roots_.end()};
}

std::optional<std::string> DriveMap::ToDrivePath(const std::string& host_path) const {
  if (host_path.empty() || host_path[0] != '/' || host_path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  const std::string path = NormalizeHostPath(host_path);
  // The longest root that holds path, on name boundaries (/data does not hold
  // /database); between equal roots the first letter.
  const std::pair<const char, std::string>* best = nullptr;
  for (const auto& entry : roots_) {
    const std::string& root = entry.second;
    // The root "/" needs its own test: for /data the byte after that root is "d", not a slash.
    const bool holds = root == "/" || path == root ||
                       (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                        path[root.size()] == '/');
    // Letters are visited in ascending order, and the strict comparison lets an equally long root
    // of a later letter change nothing.
    if (holds && (best == nullptr || root.size() > best->second.size())) best = &entry;
  }
  if (best == nullptr) return std::nullopt;

  std::string out;
  out += best->first;
  out += ":\\";
  const std::string& root = best->second;
  std::string_view rest(path);
  // Below C: = /data, /data/OLD leaves "/OLD", whose slash goes next; the root itself leaves
  // nothing and gives "C:\".
  rest.remove_prefix(root == "/" ? 1 : root.size());
  if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  bool first = true;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) slash = rest.size();
    const std::string_view name = rest.substr(0, slash);
    // The last name has no slash after it, so one byte more would go past the end of rest.
    rest.remove_prefix(slash == rest.size() ? slash : slash + 1);
    // Each name by its code page 932 name (from UTF-8, or the bytes of a name
    // spelled in code page 932).
    const std::optional<std::string> cp932 = Cp932NameOf(name);
    if (!cp932) return std::nullopt;
    if (!first) out += '\\';
    out += *cp932;
    first = false;
  }
  return out;
}

}  // namespace ver4
