#pragma once
// A temporary workspace for one test: a fresh host folder, removed with
// everything in it at the end, in which a test lays out what the code under
// test reads (borehole folders, pattern-data folders, a system directory with
// its settings files), maps drive letters to its folders, and looks at what
// the code left there. Paths given to it are "/"-separated and relative to the
// workspace root; the code under test sees the same files through the drives.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"

namespace ver4::testing {

// A folder tree as a test compares it: "name" -> file bytes, "name/" -> "" for
// a folder, "name@" -> link target for a symbolic link (not followed).
using Tree = std::map<std::string, std::string>;

// Every entry below the host folder base (nothing when it is missing).
inline Tree TreeBelow(const std::filesystem::path& base) {
  Tree tree;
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

class Workspace {
 public:
  Workspace() : Workspace(std::filesystem::temp_directory_path()) {}
  // In a memory file system where the system has one, else in the temporary
  // folder: for sweeps that lay out hundreds of workspaces and keep their own
  // model of what reaches the disk (see power_loss_fs.h).
  struct InMemory {};
  explicit Workspace(InMemory) : Workspace(MemoryFolder()) {}
  explicit Workspace(const std::filesystem::path& base) {
    std::string templ = (base / "ver4-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
      ::perror("mkdtemp");
      std::abort();
    }
    root_ = templ;
  }
  ~Workspace() {
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(root_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& Root() const { return root_; }
  // The host path of rel; the root itself for "".
  std::string Path(std::string_view rel) const {
    return rel.empty() ? root_ : root_ + "/" + std::string(rel);
  }

  // Laying out. Each makes the folders a path needs.
  void MakeFolder(std::string_view rel) const { std::filesystem::create_directories(Path(rel)); }
  // Writes bytes to rel, replacing what was there.
  void Put(std::string_view rel, std::string_view bytes) const {
    const std::filesystem::path path(Path(rel));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Writes rel when bytes is set; leaves it missing otherwise.
  void PutIf(std::string_view rel, const std::optional<std::string>& bytes) const {
    if (bytes) Put(rel, *bytes);
  }
  // A settings file of a system directory ("SYS/Dozozi.ini") naming one
  // folder, as the setup command writes it: its section, then the folder.
  void PutSetting(std::string_view rel, std::string_view folder) const {
    const std::string section = std::filesystem::path(rel).stem().string();
    Put(rel, "[" + section + "]\r\n\"" + std::string(folder) + "\"\r\n");
  }
  // Copies the tree below the host folder from into the root.
  void CopyIn(const std::string& from) const {
    std::filesystem::copy(from, root_, std::filesystem::copy_options::recursive);
  }
  // Removes a file, a link or an empty folder; nothing when it is missing.
  void Remove(std::string_view rel) const {
    std::error_code ec;
    std::filesystem::remove(Path(rel), ec);
  }
  void Rename(std::string_view from, std::string_view to) const {
    std::filesystem::rename(Path(from), Path(to));
  }

  // Maps letter to the folder rel (the root for ""), making the folder.
  void MapDrive(DriveMap& drives, char letter, std::string_view rel = "") const {
    MakeFolder(rel);
    drives.Set(letter, Path(rel));
  }

  // Looking. The bytes of rel; "" when it is missing.
  std::string Get(std::string_view rel) const { return GetIfAny(rel).value_or(""); }
  // The bytes of rel; nullopt when it is missing.
  std::optional<std::string> GetIfAny(std::string_view rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Whether rel is there: a file, a folder or a link (even a dangling one).
  bool Exists(std::string_view rel) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Path(rel), ec));
  }
  bool IsFolder(std::string_view rel) const {
    std::error_code ec;
    return std::filesystem::is_directory(Path(rel), ec);
  }
  // The names in the folder rel (the root for ""), sorted; throws when it is
  // no folder.
  std::vector<std::string> Names(std::string_view rel = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path(rel))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every entry below rel, for before/after checks.
  Tree Snapshot(std::string_view rel) const { return TreeBelow(Path(rel)); }

 private:
  static std::filesystem::path MemoryFolder() {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
  }

  std::string root_;
};

}  // namespace ver4::testing
