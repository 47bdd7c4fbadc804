#pragma once
// Host file names and the code page 932 names the core knows them by.
//
// A host name is a byte string. Made on Linux it is UTF-8; unpacked from a
// Windows archive without a code page, or read from a share mounted with
// another character set, it holds the code page 932 bytes of the name instead.
// Both are the same name to the core:
//   - a name that is UTF-8 is read as UTF-8: its code page 932 name is its text
//     converted, when that converts back to the same host name;
//   - a name that is not UTF-8 but is code page 932 text is that code page 932
//     name, byte for byte;
//   - any other name has no code page 932 name (such a file is still copied,
//     by its host bytes).
// A code page 932 name also has none when it is empty or holds a "\", which
// would split it as a drive-letter path.
//
// Two host names of one folder stand for one name when their texts are equal
// with ASCII letters folded: other letter case, or the UTF-8 and the code page
// 932 spelling of one text. The system these folders come from cannot hold
// both, so the file services refuse such a pair instead of guessing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ver4 {

// True when bytes are well-formed UTF-8 (shortest forms only, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view bytes);

// How the bytes of a host name spell it.
enum class HostSpelling {
  kUtf8,     // well-formed UTF-8 (every ASCII name)
  kCp932,    // not UTF-8, but code page 932 text
  kNeither,  // neither: shown with replacement marks, copied by its bytes
};
HostSpelling SpellingOf(std::string_view host_name);

// The code page 932 name of a host name; nullopt when it has none.
std::optional<std::string> Cp932NameOf(std::string_view host_name);

// The host spellings that the code page 932 name name can stand for, in the
// order a match looks for them: its UTF-8 text (the name that a file created
// under this name takes), then its own bytes when those are not UTF-8 (the
// spelling of a name unpacked from a Windows archive). Empty when name has no
// UTF-8 text.
std::vector<std::string> HostSpellingsOf(std::string_view name);

// What a host name is compared by: its text as UTF-8 (a name that is neither
// UTF-8 nor code page 932 as its bytes) with ASCII letters folded to upper
// case. Two names of one folder with the same key are one name.
std::string HostNameKey(std::string_view host_name);

// For messages (code page 932): a host name by its code page 932 name, else
// with "?" for each character or byte that has no form; a host path ("/"-
// separated) name by name.
std::string HostNameForDisplay(std::string_view host_name);
std::string HostPathForDisplay(std::string_view host_path);
// text with each control character (a C0 byte or DEL) written out as text,
// so that a name cannot move a terminal's cursor, colour it or begin a line
// of its own: a line feed as \n, a carriage return as \r, a tab as \t, any
// other as \x and two hex digits (ESC as \x1b). Every other byte stays, so
// UTF-8 and code page 932 text alike keep their characters (no byte of a
// character of either is a control character).
std::string EscapeControls(std::string_view text);
// For the terminal and the window (UTF-8): a host name as its text, with
// U+FFFD for each byte that is not UTF-8 in a name that is neither UTF-8 nor
// code page 932; a host path name by name.
std::string HostNameToUtf8ForDisplay(std::string_view host_name);
std::string HostPathToUtf8ForDisplay(std::string_view host_path);

}  // namespace ver4
