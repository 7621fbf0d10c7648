/*
 * Fills two name lists by walking a folder search and asking for the attributes of each entry; the
 * lists hold bare names, so a caller joins them with the folder again.
 */
#include "database/storage_folder.h"

#include <cstring>

#include "database/storage_paths.h"
#include "platform/win/files.h"

namespace win = platform::win;

bool FolderListing::List(const char* path) {
    folder = SharedString(path ? path : "");
    files.Release();
    folders.Release();
    const SharedString pattern = JoinPath(folder, "*");
    win::FindData found;
    win::FindHandle search = win::FindFirstFileA(pattern.CStr(), &found);
    if (!search) return false;
    do {
        const SharedString full = JoinPath(folder, found.fileName);
        const uint32_t attributes = win::GetFileAttributesA(full.CStr());
        // An entry whose attributes cannot be read counts as a file.
        const bool isFolder = attributes != win::kInvalidFileAttributes &&
                              (attributes & win::kFileAttributeDirectory) != 0;
        if (isFolder) {
            // Leaving out "." and ".." here keeps a caller that descends into the listed folders
            // from looping.
            if (!std::strchr(found.fileName, '.')) *folders.AppendOne() = found.fileName;
        } else {
            *files.AppendOne() = found.fileName;
        }
    } while (win::FindNextFileA(search, &found));
    win::FindClose(search);
    return true;
}

void FolderListing::Clear() {
    folder.Release();
    files.Release();
    folders.Release();
}
