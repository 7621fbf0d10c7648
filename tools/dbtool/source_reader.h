#pragma once
// Reading .hxm sources for the data tool's compiling commands ("pack" and
// "text"): the blocks of a file with the file and line of every block and
// entry, so that every error can name where it is.
//
// The lines and includes are walked by the game's text-document source
// (foundation/text_document_source.h), with whole lines however long, and
// split into tokens as the game's reader splits them (bytes 0..32 separate
// tokens, ';' starts a comment, no quoting). Outside a block, empty lines,
// comments and PRAGMA lines are skipped. A line that starts with '@' is an
// include line: the file it names (relative to the including file, as the game
// resolves it) is read in its place, or the line is refused, as the caller
// chooses.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text_document_loader.h"

// One entry line of a block: "TYPE Name = values...".
struct SourceEntry {
    int line = 0;
    std::string type;
    std::string name;
    std::vector<std::string> values;
};

// One block: "BEGIN kind name", its entries, "END". `file` and `line` are
// those of the BEGIN line.
struct SourceBlock {
    std::string file;
    int line = 0;
    std::string kind;
    std::string name;
    std::vector<SourceEntry> entries;
};

// How include lines are handled, and how far includes may go.
struct SourceIncludes {
    bool follow = false;  // false: an include line is an error
    // With follow: the deepest nesting, and the most files one read may
    // include in all (each include line counts, so a file included from many
    // places counts many times).
    int maxDepth = kMaxIncludeNesting;
    int64_t maxFiles = kMaxIncludedFiles;
};

// "file:line: message".
std::string SourceAt(const std::string& file, int line, const std::string& message);

// Appends the blocks of the file (and of the files it includes). False with a
// located message in `error` at the first malformed line, an include line that
// is not followed, or includes beyond the limits. Included files that cannot be
// read, and a file that includes itself, are skipped with a line in
// `warnings`.
bool ReadSourceBlocks(const std::string& path, const SourceIncludes& includes,
                      std::vector<SourceBlock>& blocks, std::string& error,
                      std::vector<std::string>& warnings);

// The tokens of one line as the game's reader splits it.
std::vector<std::string> SourceTokens(const std::string& line);
