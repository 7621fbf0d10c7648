#pragma once
// The user name as the game reads it: the first line of "user.txt" the launcher
// writes, or the platform's user name. The game plays in the folder of that name
// under "Users", so the launcher names and finds its profiles by the same rules.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::win {

// Bytes 0..32, line ends included, are blanks; bytes 0x80..0xFF are text.
bool IsNameBlank(char c);

// Normalises the blanks of a text in place: the blanks at its start and end are
// dropped and every inner run of them becomes one ' '. The text is its first
// `length` bytes, up to a NUL; answers its new length, where a NUL then ends it
// when it got shorter (nothing is written past the `length` bytes).
size_t CollapseNameBlanks(char* text, size_t length);

// The name the game takes from a line: its blanks normalised.
std::string NormalisedUserName(std::string_view line);

// Whether a text can stand as one folder or file name inside a folder without
// leading out of it: not empty, no '/', no '\', no "..", and not "." alone. A user
// name that fails it is not played in (the game falls back to another name).
bool IsPlainPathComponent(std::string_view name);

}  // namespace platform::win
