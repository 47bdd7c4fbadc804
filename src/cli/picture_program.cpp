/*
 * Runs a picture command either through a function registered in this process or by replacing the
 * process with a sibling executable. The choice sits in file-level pointers that must be set
 * before RunPictureCommand reads them. A registered function wins over a stored argv, and with
 * neither set the call ends in the error message.
 */
#include "cli/picture_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/command_line.h"
#include "platform/texts.h"

namespace ver4 {
namespace {

PictureCommand patterns_here = nullptr;
PictureCommand log_here = nullptr;
char** hand_over_argv = nullptr;

constexpr const char* kPictureProgram = "ver4conv-pictures";

// The picture program in the folder of the running program (its links
// resolved, as the system started it).
std::string PictureProgramPath() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  // readlink cuts a long path without saying so, so a count that fills the buffer is treated as a
  // failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) return kPictureProgram;
  self.resize(static_cast<std::size_t>(n));
  const std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? kPictureProgram : self.substr(0, slash + 1) + kPictureProgram;
}

}  // namespace

void RunPicturesHere(PictureCommand patterns, PictureCommand log) {
  patterns_here = patterns;
  log_here = log;
  hand_over_argv = nullptr;
}

void HandPicturesTo(char** argv) {
  patterns_here = log_here = nullptr;
  hand_over_argv = argv;
}

int RunPictureCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err) {
  const bool patterns = args[0] == "patterns";
  if (PictureCommand here = patterns ? patterns_here : log_here)
    return here(global, args, out, err);
  const std::string program = PictureProgramPath();
  int error = ENOENT;
  if (hand_over_argv != nullptr) {
    // execv discards this process's memory, and text still in the stream buffers would go with it.
    out.flush();
    err.flush();
    ::execv(program.c_str(), hand_over_argv);
    // Reached only when execv failed; saved before the writes below can change errno.
    error = errno;
  }
  err << "ver4conv: " << Utf8Of(texts::kNoPictureProgram) << program << ": " << std::strerror(error)
      << '\n';
  return kExitStartUp;
}

}  // namespace ver4
