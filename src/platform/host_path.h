#pragma once
// Host paths (POSIX, "/"-separated) as plain strings.

#include <string>
#include <string_view>

namespace ver4 {

// The path with "." and empty names dropped and ".." taken back lexically (never
// above "/"); no "/" at its end except for "/" itself. A relative path is taken
// from the working directory.
std::string NormalizeHostPath(std::string_view path);
// base/name, without doubling the "/" of a root.
std::string JoinHostPath(std::string_view base, std::string_view name);
// The folder that holds path ("/" for "/x"), and the last name of path.
std::string HostParent(std::string_view path);
std::string HostBaseName(std::string_view path);

}  // namespace ver4
