#pragma once
// A scratch workspace for converter tests: a temporary host folder mapped as
// drive T:, with a borehole folder T:\BORE and a pattern-data folder T:\PAT\.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "context.h"
#include "platform/cp932.h"

namespace ver4::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "ver4-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    std::filesystem::create_directories(root_ / "BORE");
    std::filesystem::create_directories(root_ / "PAT");
    ctx.Drives.Set('T', root_.string());
    ctx.CurrentDrive = 'T';
    ctx.PatternFolder = "T:\\PAT\\";
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The borehole folder in drive-letter form, without a final "\".
  std::string Folder() const { return "T:\\BORE"; }
  std::filesystem::path Host(std::string_view relative) const { return root_ / relative; }

  void Write(std::string_view relative, std::string_view bytes) const {
    std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(std::string_view relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    if (!in) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view relative) const { return std::filesystem::exists(Host(relative)); }

  Context ctx;

 private:
  std::filesystem::path root_;
};

// Code page 932 bytes of a UTF-8 literal of a test.
inline std::string Sj(std::u8string_view utf8) {
  auto converted =
      Utf8ToCp932(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  if (!converted) throw std::runtime_error("test text has no code page 932 form");
  return *converted;
}

}  // namespace ver4::testing
