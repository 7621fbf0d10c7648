#pragma once
// The user name: the first line of "user.txt" (written by the launcher), else
// the platform's user name. The name becomes a folder under "Users", so a name
// that could reach outside that folder is refused.

#include <string>

#include "foundation/shared_string.h"

// The size of the line buffer "user.txt" is read with (at most 1022 characters).
inline constexpr int kUserNameLineBuffer = 1023;

// Whether a normalised name may name a folder under "Users": not empty, no '/',
// no '\', no "..", and not "." alone.
bool IsUsableUserName(const char* name);

// The first line of "user.txt" in the current folder, line ends turned into
// blanks and blanks normalised (leading and trailing runs of bytes 0..32
// removed, inner runs made one blank; platform/win/user_name.h, by which the
// launcher names its profiles too). When the file is missing, the result is
// empty or the name is refused: the platform's user name normalised the same
// way; when that is missing or refused too, the empty string. A "user.txt"
// that is not a regular file (a pipe, a device, a folder) is never opened for
// good: it is refused at once, as a missing one, and `problem`, when given,
// says so.
SharedString ReadUserName(std::string* problem = nullptr);
