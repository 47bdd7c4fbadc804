/*
 * Handles host paths as text, without checking that anything exists; only the working directory is
 * asked of the system. Links are therefore not resolved: "/a/link/.." becomes "/a" wherever the
 * link leads. The parent and base name are cut at the last "/", so "/a/" gives "/a" and an empty
 * name unless it is normalized first.
 */
#include "platform/host_path.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace ver4 {

std::string NormalizeHostPath(std::string_view path) {
  std::string full;
  if (path.empty() || path.front() != '/') {
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) {
        cwd.assign(1, '\0');  // no working directory: taken from the root
        break;
      }
      cwd.resize(cwd.size() * 2);
    }
    // getcwd ends the text with a zero byte inside the larger buffer; the rest is cut off.
    cwd.resize(cwd.find('\0'));
    full = cwd + "/";
  }
  full.append(path);
  std::vector<std::string_view> names;
  // The names are views into full, which must not change from here on.
  const std::string_view view(full);
  std::size_t pos = 0;
  while (pos <= view.size()) {
    std::size_t end = view.find('/', pos);
    if (end == std::string_view::npos) end = view.size();
    const std::string_view name = view.substr(pos, end - pos);
    if (name == "..") {
      // At the root there is nothing to take back: "/../a" gives "/a".
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    pos = end + 1;
  }
  std::string out;
  for (const std::string_view name : names) {
    out += '/';
    out.append(name);
  }
  return out.empty() ? "/" : out;
}

std::string JoinHostPath(std::string_view base, std::string_view name) {
  std::string out(base);
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

std::string HostParent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string HostBaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace ver4
