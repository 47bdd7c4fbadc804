#pragma once
// A temporary drive for the tests of the depth converters: drive C: holds the
// data folder C:\DATA, the pattern-data folders C:\PAT\ and C:\OLDPAT\, and the
// system directory C:\SYS, whose Dozozi.ini names C:\OLDPAT\.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "context.h"
#include "support/test_text.h"

namespace ver4::depth_test {

class DepthFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ver4depthXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* dir : {"DATA", "PAT", "OLDPAT", "SYS"}) {
      std::filesystem::create_directory(root_ / dir);
    }
    ctx_.Drives.Set('C', root_.string());
    ctx_.CurrentDrive = 'C';
    ctx_.SystemDir = (root_ / "SYS").string();
    ctx_.TargetFolder = folder_;
    ctx_.PatternFolder = "C:\\PAT\\";
    Put("SYS/Dozozi.ini", "[Dozozi]\r\nC:\\OLDPAT\\\r\n");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Host file under the drive, by a relative path such as "DATA/N6.txt".
  std::filesystem::path Host(const std::string& relative) const { return root_ / relative; }
  void Put(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(Host(relative), std::ios::binary);
    out << bytes;
  }
  std::string Get(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }
  // Every line of a file, without its CR LF.
  std::vector<std::string> LinesOf(const std::string& relative) const {
    return testing::CrLfLines(Get(relative));
  }

  Context ctx_;
  const std::string folder_ = "C:\\DATA";

 private:
  std::filesystem::path root_;
};

// Each line followed by CR LF.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Fields joined by ",".
inline std::string Joined(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  return out;
}

inline const std::string kNine(9, ' ');

}  // namespace ver4::depth_test
