#pragma once
// The five services of the old closed helper library, over the platform layer.

#include <cstdint>
#include <string>
#include <string_view>

namespace ver4 {

struct Context;

// The system directory in drive-letter form (no separator at its end); empty
// when no mapped drive holds it.
std::string SysDir(Context& ctx);
// text without its trailing blanks.
std::string QPRTrim(std::string_view text);
// Number of plain files matching pattern (a folder path ending with "\" and
// "*.*"): the same names that ListFolderFiles lists.
int32_t FCount(Context& ctx, std::string_view pattern);
// Occurrences of the one-character part in text, walking characters.
int32_t InCount(std::string_view text, std::string_view part);
// Size of the file in bytes; a value below 1 when it is missing or empty.
int64_t FileSize(Context& ctx, std::string_view path);

}  // namespace ver4
