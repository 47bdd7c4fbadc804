#pragma once
// The five services of the old closed helper library, over the platform layer.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_services.h"

namespace ver4 {

// The system directory in drive-letter form (no separator at its end); empty
// when no mapped drive holds it.
std::string SysDir(FileServices& ctx);
// text without its trailing blanks.
std::string QPRTrim(std::string_view text);
// Occurrences of the one-character part in text, walking characters.
int32_t InCount(std::string_view text, std::string_view part);

}  // namespace ver4
