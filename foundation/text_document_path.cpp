#include "foundation/text_document_path.h"

#include "platform/win/file_service.h"
#include "platform/win/files.h"

std::string ResolveTextDocumentPath(const char* path) {
    return platform::win::ResolvePathCase(path);
}

FILE* OpenTextDocumentFile(const char* path, std::string* resolved) {
    const std::string found = ResolveTextDocumentPath(path);
    if (resolved != nullptr) *resolved = found;
    if (found.empty()) return nullptr;
    // A pipe or a device in a document's place is refused, never waited on.
    return platform::win::OpenRegularStdioForReading(found.c_str());
}
