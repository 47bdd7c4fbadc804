/*
 * Keeps, in the destination root, a text record of the folders a batch has converted, so that a
 * later run can pass over those still unchanged. Load reads the old record first; Complete then
 * compares a folder's two checksums with its line and marks a match as kept. The first Add
 * replaces the old file with a fresh one holding the kept lines, so folders to be carried over
 * must pass Complete before it. A failed write or sync ends the recording for the batch, and later
 * Add calls then do nothing.
 */
#include "run/batch_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/host_fs.h"
#include "platform/host_io.h"
#include "platform/host_path.h"
#include "platform/sha256.h"

namespace ver4 {

namespace {

constexpr std::string_view kHeader = "ver4conv batch record 1";
// Far beyond the lines of the largest archive (about 200 bytes a folder).
constexpr int64_t kMaxRecordBytes = 64 << 20;

// Relative paths and the source root go into the record as hex, so that spaces or code page 932
// bytes in a name cannot break its space-separated lines: "A\B" becomes 415c42. The unsigned char
// keeps bytes above 127 from giving a negative index.
std::string Hex(std::string_view bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Accepts lower-case digits only, as Hex writes them; size 0 leaves the length open, though it
// must still be even.
bool IsHex(std::string_view s, std::size_t size = 0) {
  if (size != 0 && s.size() != size) return false;
  return !s.empty() && s.size() % 2 == 0 && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// The first 16 digits of the line's SHA-256, enough to tell a damaged line.
std::string LineCheck(std::string_view line) {
  Sha256 h;
  h.Add(line);
  return h.HexDigest().substr(0, 16);
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return words;
}

// The bytes of the plain file at host, added to h; false when it cannot be read.
bool AddFile(HostFs& fs, const std::string& host, Sha256& h, int64_t& size) {
  // A link put in the file's place makes the open fail rather than be followed. On false, h may
  // already hold part of the file, so the caller must drop it.
  const int fd = fs.Open(host, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return false;
  std::string buffer(1 << 16, '\0');
  size = 0;
  for (;;) {
    const int64_t n = fs.Read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      (void)fs.Close(fd);
      return false;
    }
    if (n == 0) break;
    h.Add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    size += n;
  }
  return fs.Close(fd) == 0;
}

}  // namespace

// Returns 64 hex digits over the names, sizes and contents of the folder's plain files, or "" when
// anything cannot be read; a folder without files still has a digest.
std::string FolderChecksum(FileServices& ctx, const std::string& folder) {
  const ResolvedPath r = ResolvePath(ctx, folder);
  if (r.problem != PathProblem::kNone || r.kind != EntryKind::kFolder) return "";
  std::vector<FolderEntry> files;
  if (!ListPlainFiles(ctx, folder, files)) return "";
  // The listing's order must not change the checksum.
  std::sort(files.begin(), files.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.host_name < b.host_name; });
  Sha256 all;
  for (const FolderEntry& file : files) {
    Sha256 one;
    int64_t size = 0;
    if (!AddFile(*ctx.Fs, JoinHostPath(r.host, file.host_name), one, size)) return "";
    all.Add(file.host_name);
    // The explicit length is needed: a view built from the literal alone would be empty. The zero
    // byte ends the name, which cannot contain one, so name and size cannot run together.
    all.Add(std::string_view("\0", 1));
    all.Add(std::to_string(size));
    all.Add(std::string_view("\0", 1));
    all.Add(one.HexDigest());
  }
  return all.HexDigest();
}

BatchRecord::~BatchRecord() {
  // The file itself stays, for the next run to read.
  if (fd_ >= 0) (void)fs_->Close(fd_);
}

void BatchRecord::Load(FileServices& ctx, const std::string& source_root,
                       const std::string& destination_root) {
  const ResolvedPath source = ResolvePath(ctx, source_root);
  const ResolvedPath destination = ResolvePath(ctx, destination_root);
  if (source.problem != PathProblem::kNone || destination.problem != PathProblem::kNone) {
    usable_ = false;
    return;
  }
  fs_ = ctx.Fs;
  source_key_ = Hex(source.host);
  host_ = JoinHostPath(destination.host, std::string(kBatchRecordName));
  HostFs& fs = *ctx.Fs;
  HostStat st;
  if (fs.Stat(host_, false, st) != 0) return;  // none yet
  // Only a plain file of the user's own is read, or ever replaced.
  if (st.link || st.kind != EntryKind::kFile || st.uid != ::geteuid()) {
    usable_ = false;
    return;
  }
  // Too large to be read, yet usable_ is left alone, so the first Add may still replace it.
  if (st.size > kMaxRecordBytes) return;
  const int fd = fs.Open(host_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return;
  HostStat opened;
  std::string bytes;
  // The file opened must be the one checked above, not another put at the path in between.
  if (fs.StatOpen(fd, opened) == 0 && opened.ino == st.ino && opened.dev == st.dev) {
    std::string buffer(1 << 16, '\0');
    for (;;) {
      const int64_t n = fs.Read(fd, buffer.data(), buffer.size());
      if (n <= 0 || static_cast<int64_t>(bytes.size()) + n > kMaxRecordBytes) break;
      bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  (void)fs.Close(fd);
  // The header and the source root, then one checked line a folder; a last
  // line without its line end was cut short by a kill and is left out.
  std::map<std::string, std::string> folders;
  std::size_t from = 0, number = 0;
  bool sound = true;
  while (sound && from < bytes.size()) {
    const std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) break;
    const std::string_view line(bytes.data() + from, end - from);
    from = end + 1;
    ++number;
    if (number == 1) {
      sound = line == kHeader;
      continue;
    }
    if (number == 2) {
      sound = line == "source " + source_key_;
      continue;
    }
    const std::vector<std::string_view> w = Words(line);
    // The length tests come before the check is computed: they ensure that the line has the 17
    // characters cut off here, a space and the 16 digits.
    sound = w.size() == 5 && w[0] == "folder" && IsHex(w[1]) && IsHex(w[2], 64) &&
            IsHex(w[3], 64) && IsHex(w[4], 16) &&
            LineCheck(line.substr(0, line.size() - 17)) == w[4];
    if (sound) folders[std::string(w[1])] = std::string(w[2]) + " " + std::string(w[3]);
  }
  // All or nothing: one bad line, or another source root, and no folder counts as converted.
  if (sound && number >= 2) folders_ = std::move(folders);
}

bool BatchRecord::Complete(FileServices& ctx, const BatchFolder& folder) {
  const auto found = folders_.find(Hex(folder.relative));
  if (found == folders_.end()) return false;
  const std::string source = FolderChecksum(ctx, folder.source);
  // The stored value is 64 digits, a space and 64 digits, so the destination's sum starts at 65. A
  // changed source ends the test before the destination is read.
  if (source.empty() || found->second.compare(0, 64, source) != 0) return false;
  const std::string destination = FolderChecksum(ctx, folder.destination);
  if (destination.empty() || found->second.compare(65, 64, destination) != 0) return false;
  kept_[found->first] = found->second;
  return true;
}

bool BatchRecord::OpenForAppend(FileServices& ctx) {
  if (fd_ >= 0) return true;
  if (!usable_ || host_.empty()) return false;
  HostFs& fs = *ctx.Fs;
  // A fresh record holds the folders found complete and those converted
  // since: it is written anew, header first, the lines of folders kept after.
  HostStat st;
  if (fs.Stat(host_, false, st) == 0) {
    if (st.link || st.kind != EntryKind::kFile || st.uid != ::geteuid() || fs.Remove(host_) != 0) {
      usable_ = false;
      return false;
    }
  }
  // O_EXCL makes the open fail if anything has appeared at the path since the removal.
  const int fd = fs.Open(host_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  created_ = fd >= 0;
  if (fd < 0) {
    usable_ = false;
    return false;
  }
  std::string text = std::string(kHeader) + "\n" + "source " + source_key_ + "\n";
  for (const auto& [relative, sums] : kept_) {
    const std::string line = "folder " + relative + " " + sums;
    text += line + " " + LineCheck(line) + "\n";
  }
  // The kept lines must be on disk before the record is added to, as the old file is already gone.
  if (WriteAll(fs, fd, text) != 0 || fs.Sync(fd) != 0) {
    (void)fs.Close(fd);
    (void)fs.Remove(host_);
    usable_ = false;
    return false;
  }
  fd_ = fd;
  created_ = true;
  return true;
}

void BatchRecord::Add(FileServices& ctx, const BatchFolder& folder) {
  const std::string source = FolderChecksum(ctx, folder.source);
  const std::string destination = FolderChecksum(ctx, folder.destination);
  // Without both sums no line is written, and a later run converts the folder again.
  if (source.empty() || destination.empty() || !OpenForAppend(ctx)) return;
  const std::string line = "folder " + Hex(folder.relative) + " " + source + " " + destination;
  if (WriteAll(*ctx.Fs, fd_, line + " " + LineCheck(line) + "\n") != 0) {
    usable_ = false;  // later lines could follow a torn one
    (void)ctx.Fs->Close(fd_);
    fd_ = -1;
  }
}

// Add only writes; its lines are sure to outlast a crash of the system only after this.
void BatchRecord::Sync(FileServices& ctx) {
  if (fd_ >= 0 && ctx.Fs->Sync(fd_) != 0) {
    usable_ = false;
    (void)ctx.Fs->Close(fd_);
    fd_ = -1;
  }
}

void BatchRecord::Remove(FileServices& ctx) {
  if (fd_ >= 0) {
    (void)ctx.Fs->Close(fd_);
    fd_ = -1;
  }
  // A record that this batch began, or one of the user's own that it read,
  // goes; a file of another user, or a link, stays as it was.
  if (host_.empty() || (!usable_ && !created_)) return;
  // Looked at afresh, since the path may hold something else by now.
  HostStat st;
  if (ctx.Fs->Stat(host_, false, st) == 0 && !st.link && st.kind == EntryKind::kFile &&
      st.uid == ::geteuid()) {
    (void)ctx.Fs->Remove(host_);
  }
}

}  // namespace ver4
