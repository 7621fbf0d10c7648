#pragma once
// Finding the file a text document names. Data is authored on a case-insensitive
// file system, so a document may name "Data/Rules.hxm" for the file data/rules.hxm.

#include <cstdio>
#include <string>

// The path as found on disk: the path itself when it exists, otherwise the path
// with each missing component matched ignoring ASCII case ('/' and '\' both
// separate components), as the platform's file services resolve every file the
// game opens. From the first component without a match on, the rest is kept as
// given (so the result may not exist).
std::string ResolveTextDocumentPath(const char* path);

// Opens a text document for reading in text mode ("r") at the path that
// ResolveTextDocumentPath finds. Null when the file does not open. When
// `resolved` is given it receives the path as found on disk.
FILE* OpenTextDocumentFile(const char* path, std::string* resolved = nullptr);

// Why a relative path may not be followed inside its folder (as an include text
// is when includes are confined): it is absolute ('/' or '\' first, or a drive
// letter) or has a ".." component. "" when it may.
std::string ConfinedPathRefusal(const std::string& text);
