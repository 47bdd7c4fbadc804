#pragma once
// A borehole folder and a pattern-data folder in a fresh temporary directory,
// reached through drive C: of the context: C:\B is the folder being converted
// (also TargetFolder), C:\PAT\ is PatternFolder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "platform/cp932.h"
#include "support/test_text.h"

namespace ver4::testing {

class BoreholeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ver4-data-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ / "B");
    std::filesystem::create_directory(root_ / "PAT");
    ctx.Drives.Set('C', root_.string());
    ctx.PatternFolder = "C:\\PAT\\";
    ctx.TargetFolder = folder;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // name is a host name inside the borehole folder ("B") or the pattern folder.
  void Put(std::string_view dir, std::string_view name, std::string_view bytes) {
    std::ofstream out(root_ / dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void PutData(std::string_view name, std::string_view bytes) { Put("B", name, bytes); }
  void PutTable(std::string_view name, std::string_view bytes) { Put("PAT", name, bytes); }

  std::string Get(std::string_view name) const {
    std::ifstream in(root_ / "B" / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name << " is missing";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Has(std::string_view name) const { return std::filesystem::exists(root_ / "B" / name); }
  // Host names of the borehole folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "B")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The lines of a file, each without its CR LF.
  std::vector<std::string> Lines(std::string_view name) const { return CrLfLines(Get(name)); }

  Context ctx;
  const std::string folder = "C:\\B";
  std::filesystem::path root_;
};

}  // namespace ver4::testing
