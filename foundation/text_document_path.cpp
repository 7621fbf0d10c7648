#include "foundation/text_document_path.h"

#include "platform/win/files.h"

std::string ResolveTextDocumentPath(const char* path) {
    return platform::win::ResolvePathCase(path);
}

FILE* OpenTextDocumentFile(const char* path) {
    const std::string resolved = ResolveTextDocumentPath(path);
    if (resolved.empty()) return nullptr;
    return std::fopen(resolved.c_str(), "r");
}
