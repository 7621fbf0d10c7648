#include "foundation/text_document_loader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/text_document_path.h"

namespace {

// Byte values 0..32 (unsigned: bytes 0x80..0xFF are visible text).
bool IsTrailingBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Reads one piece of a line as fgets with a 2047-byte buffer does: up to and
// including the line end, at most 2046 characters. False at the end of the file
// with nothing read.
bool ReadPiece(FILE* file, std::string& piece) {
    piece.clear();
    int c = 0;
    while (static_cast<int>(piece.size()) < kTextLinePieceLength && (c = std::getc(file)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

// What identifies a file in the chain of includes: its canonical path, or the
// path it was opened by when that cannot be had.
std::string FileIdentity(const std::string& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

SharedStringArray LoadLines(const char* path, std::vector<std::string>& chain) {
    SharedStringArray lines;
    std::string resolved;
    FILE* file = OpenTextDocumentFile(path, &resolved);
    if (file == nullptr) return lines;
    const std::string identity = FileIdentity(resolved);
    for (const std::string& open : chain) {
        if (open == identity) {
            std::fclose(file);
            return lines;
        }
    }

    bool hasInclude = false;
    std::string piece;
    while (ReadPiece(file, piece)) {
        size_t length = piece.size();
        while (length > 0 && IsTrailingBlank(piece[length - 1]))
            --length;
        if (length == 0) continue;
        if (piece[0] == '@') hasInclude = true;
        *lines.AppendOne() = SharedString(piece.data(), static_cast<int>(length));
    }
    std::fclose(file);
    if (!hasInclude) return lines;

    const SharedString folder = TextDocumentFolder(path);
    SharedStringArray expanded;
    chain.push_back(identity);
    for (const SharedString& line : lines) {
        if (line.CStr()[0] != '@') {
            *expanded.AppendOne() = line;
            continue;
        }
        SharedString name(line.CStr());
        name[0] = ' ';
        name.CollapseBlanks();
        const SharedString includePath = folder.Concat(name.CStr());
        expanded.AppendAll(LoadLines(includePath.CStr(), chain));
    }
    chain.pop_back();
    return expanded;
}

}  // namespace

SharedStringArray LoadTextLines(const char* path) {
    std::vector<std::string> chain;
    return LoadLines(path, chain);
}

SharedString TextDocumentFolder(const char* path) {
    std::string folder = path != nullptr ? path : "";
    for (char& c : folder) {
        if (c == '\\') c = '/';
    }
    const size_t slash = folder.rfind('/');
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    return SharedString(folder.c_str());
}
