// ver4conv starts without the picture libraries (cairo, the fonts, PNG): the
// picture commands are handed to ver4conv-pictures beside it, which alone
// loads them; a ver4conv without that program says so for a picture command
// and still converts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cli_runner.h"
#include "platform/texts.h"
#include "support/workspace.h"

namespace ver4 {
namespace {

using testing::Workspace;

// What a shell command writes on standard output and error, and its status.
struct Ran {
  int status = -1;
  std::string output;
};
Ran Shell(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.output.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// The shared libraries the dynamic loader maps for a program, as it lists
// them without running the program.
std::string LibrariesOf(const std::string& program) {
  return Shell("env -i LD_TRACE_LOADED_OBJECTS=1 '" + program + "'").output;
}

TEST(PictureProgramTest, OnlyThePictureProgramLoadsThePictureLibraries) {
  const std::string lean = LibrariesOf(VER4CONV_BINARY);
  const std::string pictures = LibrariesOf(VER4CONV_PICTURES_BINARY);
  ASSERT_NE(lean.find("libc.so"), std::string::npos) << lean;
  for (const char* library : {"libcairo", "libfontconfig", "libfreetype", "libpng", "libX11"}) {
    EXPECT_EQ(lean.find(library), std::string::npos) << library << " in\n" << lean;
  }
  EXPECT_NE(pictures.find("libcairo"), std::string::npos) << pictures;
}

TEST(PictureProgramTest, WithoutThePictureProgramAPictureCommandSaysSoAndNothingElseChanges) {
  Workspace ws;
  const std::string alone = ws.Path("ver4conv");
  std::filesystem::copy_file(VER4CONV_BINARY, alone);
  ws.MakeFolder("home");
  const std::string run = "cd '" + ws.Path("home") + "' && env -i HOME='" + ws.Path("home") +
                          "' LC_ALL=C.UTF-8 '" + alone + "' --system-dir '" + ws.Path("sys") + "'";
  const Ran log = Shell(run + " log 'D:\\converted\\B-1'");
  EXPECT_EQ(log.status, 2);
  EXPECT_NE(log.output.find(Utf8Of(texts::kNoPictureProgram) + ws.Path("ver4conv-pictures")),
            std::string::npos)
      << log.output;
  const Ran version = Shell("'" + alone + "' --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("ver4conv ") + VER4CONV_VERSION + "\n");
}

}  // namespace
}  // namespace ver4
