#pragma once
// The Windows file services the storage uses (file search, attributes, copy and
// the user name), written over POSIX.
//
// Game data was authored on a case-insensitive file system and may name a file
// or folder in another case than it has on disk. Every function here therefore
// resolves a path component case-insensitively when the exact name is missing
// (ResolvePathCase). Both '/' and '\' separate components.

#include <cstdint>
#include <string>

namespace platform::win {

inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeNormal = 0x80;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
inline constexpr int kMaxPath = 260;

// One entry found by a file search.
struct FindData {
    uint32_t attributes = 0;
    char fileName[kMaxPath] = {};
};

// An open file search; null stands for the invalid handle.
struct FindSearch;
using FindHandle = FindSearch*;

// Starts a search for "<folder>/<pattern>", where the pattern may hold '*' and
// '?' (matched ignoring case, as Windows does). The folder's entries, "." and
// ".." included, come in a stable order: sorted by name ignoring ASCII case,
// ties in byte order. Null when the folder does not exist or nothing matches;
// otherwise the first entry is in `data`.
FindHandle FindFirstFileA(const char* pattern, FindData* data);
// The next entry; false when the search is exhausted.
bool FindNextFileA(FindHandle search, FindData* data);
// Ends a search; false for the invalid handle.
bool FindClose(FindHandle search);

// kFileAttributeDirectory for a folder, kFileAttributeNormal (with
// kFileAttributeReadOnly when it cannot be written) for a file,
// kInvalidFileAttributes when the path does not exist.
uint32_t GetFileAttributesA(const char* path);

// Copies a file. With failIfExists an existing target makes it fail; otherwise
// the target is replaced. Copying a file onto itself fails and leaves it intact.
bool CopyFileA(const char* existing, const char* target, bool failIfExists);

// The name of the user running the process (the account's name, else the
// environment's USER). *size is the buffer size in; out, the characters written
// plus the NUL, or the size needed when the buffer is too small (then false).
// False as well when the platform knows no user name.
bool GetUserNameA(char* buffer, uint32_t* size);

// The path as it exists on disk: the path itself when it exists; otherwise each
// component that is missing is replaced by the first entry of its folder (in
// the search order above) whose name matches ignoring ASCII case. From the first
// component without any match on, the rest of the path is kept as given.
// Separators come back as '/'.
std::string ResolvePathCase(const char* path);

}  // namespace platform::win
