#pragma once
// A temporary folder for one test, removed with everything in it at the end.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ver4::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ver4test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The host path of a name (or relative path) inside the folder.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Test set-up and checks work on host paths directly, outside the system.
  void MakeFolder(std::string_view name) const {
    std::filesystem::create_directories(*this / name);
  }
  void WriteFile(std::string_view name, std::string_view bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string ReadFile(std::string_view name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view name) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(*this / name, ec));
  }
  // The names of the folder (or of a sub-folder), sorted.
  std::vector<std::string> Names(std::string_view sub = "") const;

 private:
  std::string path_;
};

inline std::vector<std::string> TempDir::Names(std::string_view sub) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? path_ : *this / sub)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ver4::testing
