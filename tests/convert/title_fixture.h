#pragma once
// A borehole data folder and a pattern-data folder in a temporary folder, seen
// through drive C: (C:\DATA is TargetFolder, C:\PAT\ is PatternFolder), and a
// host file system that fails chosen removals and renames.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "platform/host_fs.h"
#include "support/forwarding_host_fs.h"
#include "support/test_text.h"

namespace ver4::testing {

// One record line of count fields, CR LF at its end: the fields given by
// position (1-based) as they stand in the file (quotes included), the others empty.
inline std::string Record(int count, const std::map<int, std::string>& fields) {
  std::string line;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) line += ',';
    if (auto it = fields.find(i); it != fields.end()) line += it->second;
  }
  return line + "\r\n";
}

// The real host file system, except that removing or renaming onto a path that
// ends with one of the given names fails, and that taking a lock first runs
// on_lock (another conversion at work while this one waits for the lock).
class FailingFs : public ForwardingHostFs {
 public:
  std::vector<std::string> fail_remove;
  std::vector<std::string> fail_rename_to;
  std::function<void()> on_lock;

  int Rename(const std::string& from, const std::string& to) override {
    return EndsWithOne(to, fail_rename_to) ? -EIO : inner_.Rename(from, to);
  }
  int Remove(const std::string& p) override {
    return EndsWithOne(p, fail_remove) ? -EACCES : inner_.Remove(p);
  }
  int Lock(int fd) override {
    if (on_lock) on_lock();
    return inner_.Lock(fd);
  }

 private:
  static bool EndsWithOne(const std::string& path, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      if (path.size() >= n.size() && path.compare(path.size() - n.size(), n.size(), n) == 0) {
        return true;
      }
    }
    return false;
  }
};

class TitleFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ver4-titles-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ / "DATA");
    std::filesystem::create_directory(root_ / "PAT");
    ctx_.Drives.Set('C', root_.string());
    ctx_.TargetFolder = "C:\\DATA";
    ctx_.PatternFolder = "C:\\PAT\\";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path Host(const std::string& relative) const { return root_ / relative; }
  // Writes a file, relative to the temporary folder ("DATA/titl1.txt").
  void Put(const std::string& relative, std::string_view bytes) const {
    std::ofstream out(Host(relative), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << relative;
  }
  // Writes a file when bytes is set; a missing table otherwise.
  void PutIf(const std::string& relative, const std::optional<std::string>& bytes) const {
    if (bytes) Put(relative, *bytes);
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }
  // The bytes of a file; nullopt when it is missing.
  std::optional<std::string> Get(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The lines of a sheet of the data folder; every line must end with CR LF.
  std::vector<std::string> SheetLines(const std::string& name) const {
    std::vector<std::string> lines;
    std::optional<std::string> bytes = Get("DATA/" + name);
    EXPECT_TRUE(bytes.has_value()) << name << " was not written";
    if (!bytes) return lines;
    std::size_t start = 0;
    while (start < bytes->size()) {
      std::size_t end = bytes->find("\r\n", start);
      if (end == std::string::npos) {
        ADD_FAILURE() << name << ": last line has no CR LF";
        lines.push_back(bytes->substr(start));
        break;
      }
      lines.push_back(bytes->substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  Context ctx_;
  std::filesystem::path root_;
};

}  // namespace ver4::testing
