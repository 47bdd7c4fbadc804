#pragma once
// A temporary folder on the host for one test, removed with everything in it at
// the end, with small helpers to lay out files and to take a snapshot of a tree
// (every file with its bytes, every folder and link) for before/after checks.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace ver4::testing {

class TempWorkspace {
 public:
  TempWorkspace() {
    std::string templ = (std::filesystem::temp_directory_path() / "ver4-test-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    root_ = made != nullptr ? std::string(made) : templ;
  }
  ~TempWorkspace() {
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(root_, ec);
  }
  TempWorkspace(const TempWorkspace&) = delete;
  TempWorkspace& operator=(const TempWorkspace&) = delete;

  const std::string& Root() const { return root_; }
  // Host path of rel (a "/"-separated path below the root).
  std::string Path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  void MakeFolder(const std::string& rel) const { std::filesystem::create_directories(Path(rel)); }
  // Writes bytes to rel, creating its folders.
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p(Path(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Path(rel), ec));
  }
  bool IsFolder(const std::string& rel) const {
    std::error_code ec;
    return std::filesystem::is_directory(Path(rel), ec);
  }

  // Every entry below rel: "name" -> file bytes, "name/" -> "" for a folder,
  // "name@" -> link target for a symbolic link (not followed).
  std::map<std::string, std::string> Snapshot(const std::string& rel) const {
    std::map<std::string, std::string> tree;
    const std::filesystem::path base(Path(rel));
    std::error_code ec;
    if (!std::filesystem::exists(base, ec)) return tree;
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = std::filesystem::relative(it->path(), base, ec).string();
      if (it->is_symlink(ec)) {
        tree[name + "@"] = std::filesystem::read_symlink(it->path(), ec).string();
      } else if (it->is_directory(ec)) {
        tree[name + "/"] = "";
      } else {
        std::ifstream in(it->path(), std::ios::binary);
        tree[name] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return tree;
  }

 private:
  std::string root_;
};

}  // namespace ver4::testing
