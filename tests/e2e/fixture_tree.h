#pragma once
// Folder trees of the end-to-end fixtures: every file below a folder with its
// bytes, the differences between two trees, one line a file, with the first
// line where two files part shown side by side, and a fixture folder laid out
// in a workspace and converted there.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/cli_runner.h"
#include "platform/cp932.h"
#include "support/workspace.h"

namespace ver4::testing {

// The files below base, by their paths relative to it.
inline Tree FilesBelow(const std::string& base) {
  Tree tree;
  const std::filesystem::path root(base);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    tree[std::filesystem::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return tree;
}

// The first line (counted from 1) where got and expected part, both shown.
inline std::string FirstDifferentLine(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const std::size_t start = got.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
  auto line_of = [from](const std::string& text) {
    const std::size_t end = text.find('\n', from);
    return Cp932ToUtf8Lossy(text.substr(from, end == std::string::npos ? end : end - from));
  };
  const auto line =
      1 + std::count(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(from), '\n');
  return " line " + std::to_string(line) + "\n  got:      [" + line_of(got) + "]\n  expected: [" +
         line_of(expected) + "]\n";
}

// Differences between two trees, one line per name, so that a failure names
// every file that is missing, unexpected or different.
inline std::string Differences(const Tree& actual, const Tree& expected) {
  std::string out;
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      out += "missing: " + name + "\n";
    } else if (it->second != bytes) {
      out += "differs: " + name + FirstDifferentLine(it->second, bytes);
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) out += "unexpected: " + name + "\n";
  }
  return out;
}

// One folder of end-to-end fixtures below tests/e2e: input/, the workspace a run
// starts from (sys/ whose drive map makes D: the workspace root, with the
// settings; pat/; old/B-1, the folder to convert), and beside it the trees
// that runs must leave.
class FixtureFolder {
 public:
  explicit FixtureFolder(const std::string& name)
      : dir_(std::string(VER4_SOURCE_DIR) + "/tests/e2e/" + name) {}

  // The files below dir of the fixture folder.
  Tree Files(const std::string& dir) const { return FilesBelow(dir_ + "/" + dir); }
  // Lays the input out in ws, with an empty home folder for the program.
  void LayOut(const Workspace& ws) const {
    ws.CopyIn(dir_ + "/input");
    ws.MakeFolder("home");
  }
  // Converts D:\old\B-1 of a laid-out input into D:\new\<destination>, a
  // folder not there yet.
  // flags go before the two folders.
  static CliResult Convert(const Workspace& ws, const std::string& destination,
                           const std::vector<std::string>& flags = {}) {
    std::vector<std::string> args = {"--system-dir", ws.Path("sys"), "convert", "--yes"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"D:\\old\\B-1", "D:\\new\\" + destination});
    return RunCli(args, ws.Path("home"));
  }

 private:
  std::string dir_;
};

}  // namespace ver4::testing
