#pragma once
// Reading the lines of a .hxm file with its includes spliced in.
//
// Lines are read in pieces of at most 2046 characters (a longer physical line
// gives several lines); trailing bytes 0..32 are removed and lines left empty
// are dropped. A line whose first character is '@' names a file to include: the
// rest of the line with its blanks collapsed, taken relative to the folder of
// the including file. The included file's lines (its own includes expanded
// relative to its own folder) take the place of the include line.

#include "foundation/shared_string.h"

// Longest piece of a physical line that one read delivers.
inline constexpr int kTextLinePieceLength = 2046;

// The lines of the file with its includes expanded; the empty array when the
// file does not open. An included file that does not open contributes nothing.
// A file that is already being expanded further up the chain of includes is not
// included again, so an include cycle ends there (the same file included twice
// side by side is read twice).
SharedStringArray LoadTextLines(const char* path);

// The folder part of a document path: every '\' turned into '/', cut after the
// last '/'; "" when the path holds no '/'.
SharedString TextDocumentFolder(const char* path);
