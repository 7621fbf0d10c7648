#pragma once
// Finding the file a text document names. Data is authored on a case-insensitive
// file system, so a document may name "Data/Rules.hxm" for the file data/rules.hxm.

#include <cstdio>
#include <string>

// The path as it exists on disk: the path itself when it exists; otherwise each
// missing component is replaced by an entry of its folder whose name matches
// ignoring ASCII case ('/' and '\' both separate components). The platform's
// file services do the resolving, as they do for every file the game opens.
std::string ResolveTextDocumentPath(const char* path);

// Opens a text document for reading in text mode ("r") through
// ResolveTextDocumentPath; null when the file does not open.
FILE* OpenTextDocumentFile(const char* path);
