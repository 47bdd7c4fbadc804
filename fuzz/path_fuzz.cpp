// Feeds bytes to the drive-letter path mapper: path resolution over a small
// folder tree, the host-to-drive mapping, the drive-map file and flags, and the
// character routines the paths are split with. Everything happens inside one
// temporary folder, created once; drive letters never reach outside it.
//
// The first byte picks what the rest is given to.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/drive_map.h"
#include "platform/files.h"

namespace {

using namespace ver4;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Kept for the whole process (never destroyed, so the clean-up at exit can
// still read it).
const std::string& Root() {
  static const std::string* root = new std::string([] {
    std::string pattern = (std::filesystem::temp_directory_path() / "ver4fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string r = pattern;
    std::filesystem::create_directories(r + "/DATA/B-1");
    Put(r + "/DATA/B-1/N1A.TXT", "1,2\r\n");
    Put(r + "/DATA/B-1/x1.TXT", "");
    std::filesystem::create_directories(r + "/表");
    Put(r + "/表/ソ.TXT", "");
    std::filesystem::create_directories(r + "/CL");
    Put(r + "/CL/a.txt", "");
    Put(r + "/CL/A.TXT", "");
    std::filesystem::create_directories(r + "/Sub");
    std::filesystem::create_directories(r + "/SUB");
    Put(r + "/plain", "");
    Put(r + "/€", "");
    std::filesystem::create_symlink("loop", r + "/loop");
    std::filesystem::create_directories(r + "/sys");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Root(), ec);
    });
    return r;
  }());
  return *root;
}

bool Inside(const std::string& host, const std::string& root) {
  return host == root || (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                          host[root.size()] == '/');
}

void FuzzResolve(Context& ctx, std::string_view path) {
  const std::string& root = Root();
  const ResolvedPath r = ResolvePath(ctx.Process.Files, path);
  if (r.problem != PathProblem::kNone) {
    Check(!r.status.ok && !r.status.text.empty());
    return;
  }
  Check(Inside(r.host, root));
  if (r.kind == EntryKind::kMissing) return;
  // An existing entry maps back to a drive path that resolves to it again
  // (unless the longest root is the drive whose root is a plain file).
  const auto drive = ctx.Process.Files.Drives.ToDrivePath(r.host);
  Check(drive.has_value());
  const ResolvedPath again = ResolvePath(ctx.Process.Files, *drive);
  Check((again.problem == PathProblem::kNone && again.host == r.host) ||
        (again.problem == PathProblem::kNotReady && (*drive)[0] == 'E'));
  FileExists(ctx.Process.Files, path);
  FolderExists(ctx.Process.Files, path);
  FileLength(ctx.Process.Files, path);
  if (r.kind == EntryKind::kFolder) {
    std::vector<FolderEntry> entries;
    (void)ListFolder(ctx.Process.Files, path, entries);  // any outcome will do, short of a crash
    std::string a, b;
    FindCaseClash(ctx.Process.Files, path, a, b);
  }
}

void FuzzToDrive(Context& ctx, std::string_view tail) {
  const std::string& root = Root();
  const std::string host = root + "/" + std::string(tail);
  const auto drive = ctx.Process.Files.Drives.ToDrivePath(host);
  if (!drive) return;
  const ResolvedPath r = ResolvePath(ctx.Process.Files, *drive);
  // ".." is taken by text, so a host path through a plain file may come back
  // as a path that meets a clash of names differing only in letter case.
  Check(r.problem == PathProblem::kNone || r.problem == PathProblem::kThroughFile ||
        r.problem == PathProblem::kCaseClash);
  if (r.problem == PathProblem::kNone) Check(Inside(r.host, root));
}

void FuzzCharacters(std::string_view s) {
  const std::size_t count = CharCount(s);
  std::size_t bytes = 0;
  for (std::size_t pos = 0; pos < s.size(); pos += CharBytes(s, pos)) bytes += CharBytes(s, pos);
  Check(bytes == s.size());
  const std::size_t n = s.empty() ? 0 : static_cast<unsigned char>(s[0]) % (count + 1);
  Check(LeftChars(s, n) + RightChars(s, count - n) == s);
  Check(LeftChars(s, n) + MidChars(s, n) == s);
  Check(FoldAsciiCase(s).size() == s.size() && CharCount(FoldAsciiCase(s)) == count);
  std::size_t separators = 0;
  for (std::size_t pos = FindChar(s, '\\'); pos != kNoPos; pos = FindChar(s, '\\', pos + 1)) {
    Check(ByteOffsetOfChar(s, CharCount(s.substr(0, pos))) == pos);  // on a boundary
    ++separators;
  }
  Check(separators == CountChar(s, '\\'));
  Check(Trim(s).size() <= s.size());
  if (auto utf8 = Cp932ToUtf8(s)) {
    Check(Cp932ToUtf8Lossy(s) == *utf8);
  } else {
    Cp932ToUtf8Lossy(s);
  }
  if (auto back = Utf8ToCp932(s)) Check(Utf8ToCp932ForDisplay(s) == *back);
}

void FuzzDriveMap(std::string_view text, bool as_file) {
  DriveMap map;
  if (as_file) {
    const std::string file = Root() + "/sys/drives.ini";
    Put(file, text);
    (void)map.LoadFile(file);  // a malformed file is an answer too
  } else {
    (void)map.SetFromFlag(text);
  }
  for (const auto& [letter, dir] : map.Drives()) {
    Check(letter >= 'A' && letter <= 'Z' && !dir.empty() && dir[0] == '/');
    map.ToDrivePath(dir + "/x");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string& root = Root();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned mode = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 5;
  if (!input.empty()) input.remove_prefix(1);

  Context ctx;
  ctx.Process.Files.Drives.Set('C', root);
  ctx.Process.Files.Drives.Set('Z', root);
  ctx.Process.Files.Drives.Set('D', root + "/absent");
  ctx.Process.Files.Drives.Set('E', root + "/plain");
  ctx.Process.Files.Drives.Set('F', root + "/DATA");
  ctx.Process.Files.CurrentDrive = 'C';
  switch (mode) {
    case 0:
      FuzzResolve(ctx, input);
      break;
    case 1:
      FuzzToDrive(ctx, input);
      break;
    case 2:
      FuzzCharacters(input);
      break;
    case 3:
      FuzzDriveMap(input, false);
      break;
    case 4:
      FuzzDriveMap(input, true);
      break;
  }
  return 0;
}
