#include "foundation/text_document_path.h"

#include "platform/win/files.h"

FILE* OpenTextDocumentFile(const char* path, std::string* resolved) {
    const std::string found = platform::win::ResolvePathCase(path);
    if (resolved != nullptr) *resolved = found;
    if (found.empty()) return nullptr;
    return std::fopen(found.c_str(), "r");
}
