#pragma once
// Finding the file a text document names. Data is authored on a case-insensitive
// file system, so a document may name "Data/Rules.hxm" for the file data/rules.hxm.

#include <cstdio>
#include <string>

// Opens a text document for reading in text mode ("r"): the path itself when it
// exists, otherwise the path with each missing component matched ignoring ASCII
// case ('/' and '\' both separate components), as the platform's file services
// resolve every file the game opens. Null when the file does not open. When
// `resolved` is given it receives the path as found on disk.
FILE* OpenTextDocumentFile(const char* path, std::string* resolved = nullptr);
