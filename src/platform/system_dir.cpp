/*
 * Tries each source of the directory in turn and returns at the first usable one, so the order of
 * the tests is the precedence.
 */
#include "platform/system_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host_path.h"

namespace ver4 {
namespace {

// A variable set to nothing counts as unset, so a returned value has a first byte for front() to
// read.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string HomeFolder() {
  if (auto home = Environment("HOME")) return *home;
  // Without HOME, the password database answers; its static buffer is copied into the returned
  // string.
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

}  // namespace

std::string ChooseSystemDir(const std::optional<std::string>& flag_value) {
  // An empty flag value falls through to the environment.
  if (flag_value && !flag_value->empty()) return NormalizeHostPath(*flag_value);
  if (auto dir = Environment("VER4CONV_SYSTEM_DIR")) return NormalizeHostPath(*dir);
  // A relative $XDG_CONFIG_HOME is not valid and is passed over.
  if (auto config = Environment("XDG_CONFIG_HOME"); config && config->front() == '/') {
    return JoinHostPath(NormalizeHostPath(*config), "ver4conv");
  }
  return JoinHostPath(NormalizeHostPath(HomeFolder()), ".config/ver4conv");
}

}  // namespace ver4
