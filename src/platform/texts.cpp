#include "platform/texts.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "platform/cp932.h"

namespace ver4 {

const std::string& Cp932Text(std::u8string_view utf8_literal) {
  // Each literal of texts.h is converted once; the literals are constants, so
  // their data pointers identify them for the life of the process.
  static std::mutex mutex;
  static std::map<std::pair<const void*, std::size_t>, std::string> converted;
  const std::lock_guard<std::mutex> lock(mutex);
  const std::pair<const void*, std::size_t> key(utf8_literal.data(), utf8_literal.size());
  auto found = converted.find(key);
  if (found != converted.end()) return found->second;
  const std::string_view utf8(reinterpret_cast<const char*>(utf8_literal.data()),
                              utf8_literal.size());
  auto cp932 = Utf8ToCp932(utf8);
  if (!cp932) {
    std::fprintf(stderr, "ver4conv: a text has no code page 932 form: %.*s\n",
                 static_cast<int>(utf8.size()), utf8.data());
    std::abort();
  }
  return converted.emplace(key, std::move(*cp932)).first->second;
}

}  // namespace ver4
