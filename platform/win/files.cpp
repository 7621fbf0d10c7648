/*
 * Serves file searches, attribute queries, copies and the user name through POSIX calls, turning
 * failures into null, false or an invalid value. Paths given by callers first go through
 * ResolvePathCase, which tries the path as it stands and reads folders only when that fails. A
 * search does its work at the start: it reads, sorts, filters and stores the entries, and later
 * calls only step through that stored list. The caller owns the handle and must end it once with
 * FindClose, after which it must not be used. The same sort order decides both what a search lists
 * first and which name wins a case-insensitive lookup.
 */
#include "platform/win/files.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::win {

// A snapshot taken when the search starts, so files made or removed later do not change what it
// returns; `next` is the index of the entry to hand out next.
struct FindSearch {
    std::vector<FindData> entries;
    size_t next = 0;
};

namespace {

// Folds only A to Z, whatever the locale, so bytes of accented or multi-byte characters must match
// exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The listing order: by name ignoring ASCII case, ties in byte order.
bool ListedBefore(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where plain char is
        // signed.
        const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y;
    }
    // With one name a prefix of the other, the shorter comes first: "save" before "Save1".
    if (a.size() != b.size()) return a.size() < b.size();
    // Only names that differ in case alone get here; "Save" precedes "save" because 'S' is the
    // smaller byte.
    return a < b;
}

// '*' matches any run, '?' one character; letters match ignoring case.
bool Matches(const char* pattern, const char* name) {
    // `star` is the last '*' seen and `resume` the place in the name where its run currently ends.
    // On a mismatch the run grows by one character and the rest of the pattern is tried again:
    // "*ab" on "aab" fails at the second 'a', restarts there and matches. Earlier stars need no
    // retry, since the last one can absorb whatever follows.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which match an empty
    // run.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Follows links, so a link whose target is gone counts as missing. An empty path means the current
// folder, as in the other helpers here.
bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.empty() ? "." : path.c_str(), &info) == 0;
}

// The names in a folder, sorted in the listing order; false when it cannot be read.
bool ReadFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), ListedBefore);
    return true;
}

// Empty parts are dropped: "/a//b/" gives "a" and "b". The leading slash is lost too, so the
// caller has to remember whether the path was absolute.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Links are followed, so the attributes are those of the target. A file this process may not write
// gives 0x81, normal plus read-only; a folder returns before that test and never carries the
// read-only bit.
uint32_t AttributesOf(const std::string& path) {
    struct stat info {};
    if (stat(path.empty() ? "." : path.c_str(), &info) != 0) return kInvalidFileAttributes;
    if (S_ISDIR(info.st_mode)) return kFileAttributeDirectory;
    uint32_t attributes = kFileAttributeNormal;
    if (access(path.c_str(), W_OK) != 0) attributes |= kFileAttributeReadOnly;
    return attributes;
}

}  // namespace

std::string ResolvePathCase(const char* path) {
    if (!path || !*path) return std::string();
    std::string given(path);
    std::replace(given.begin(), given.end(), '\\', '/');
    if (Exists(given)) return given;

    const std::vector<std::string> parts = SplitPath(given);
    // Puts back the root that SplitPath drops; for a relative path the empty string makes the
    // lookup start in the current folder.
    std::string resolved = given[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string exact = Join(resolved, part);
        // An exact name wins over one in another case, and the folder is read only when there is
        // none. The dot parts are kept without a lookup.
        if (part == "." || part == ".." || Exists(exact)) {
            resolved = exact;
            continue;
        }
        // A folder that cannot be read leaves `match` null, just like one without a fitting name.
        std::vector<std::string> names;
        const std::string* match = nullptr;
        if (ReadFolder(resolved, names)) {
            for (const std::string& name : names) {
                if (SameIgnoringCase(name, part)) {
                    match = &name;
                    break;
                }
            }
        }
        if (!match) {
            // Nothing on disk answers to this name: keep the rest as given.
            for (size_t j = i; j < parts.size(); ++j)
                resolved = Join(resolved, parts[j]);
            return resolved;
        }
        // The next part is looked up under the name found on disk, so "DATA/Maps" can become
        // "data/maps" one step at a time.
        resolved = Join(resolved, *match);
    }
    return resolved;
}

FindHandle FindFirstFileA(const char* pattern, FindData* data) {
    if (!pattern || !data) return nullptr;
    std::string text(pattern);
    std::replace(text.begin(), text.end(), '\\', '/');
    const size_t slash = text.rfind('/');
    std::string folder = slash == std::string::npos ? "" : text.substr(0, slash);
    const std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    // For a pattern such as "/x*" the text before the slash is empty, which would otherwise mean
    // the current folder instead of the root.
    if (slash == 0) folder = "/";
    // Only the folder is resolved; the mask stays apart because Matches ignores case by itself.
    folder = ResolvePathCase(folder.c_str());

    std::vector<std::string> names;
    if (!ReadFolder(folder, names)) return nullptr;
    auto* search = new FindSearch();
    for (const std::string& name : names) {
        // Names a Windows search could not carry are left out.
        if (name.size() >= static_cast<size_t>(kMaxPath)) continue;
        if (!Matches(mask.c_str(), name.c_str())) continue;
        FindData entry;
        entry.attributes = AttributesOf(Join(folder, name));
        // The name was listed but stat failed, as for a link without a target; it is still
        // reported, as a plain file, so callers never see the invalid value in an entry.
        if (entry.attributes == kInvalidFileAttributes) entry.attributes = kFileAttributeNormal;
        // Fits with its NUL because longer names were skipped above: at most 259 characters plus
        // one make 260.
        std::memcpy(entry.fileName, name.c_str(), name.size() + 1);
        search->entries.push_back(entry);
    }
    if (search->entries.empty()) {
        delete search;
        return nullptr;
    }
    *data = search->entries[0];
    // Entry 0 has just been handed out, so the first FindNextFileA starts at 1.
    search->next = 1;
    return search;
}

// At the end of the list `data` is left untouched, and the handle still has to be closed.
bool FindNextFileA(FindHandle search, FindData* data) {
    if (!search || !data || search->next >= search->entries.size()) return false;
    *data = search->entries[search->next++];
    return true;
}

bool FindClose(FindHandle search) {
    if (!search) return false;
    delete search;
    return true;
}

uint32_t GetFileAttributesA(const char* path) {
    if (!path || !*path) return kInvalidFileAttributes;
    return AttributesOf(ResolvePathCase(path));
}

bool CopyFileA(const char* existing, const char* target, bool failIfExists) {
    if (!existing || !*existing || !target || !*target) return false;
    const std::string from = ResolvePathCase(existing);
    // Resolving the target too makes the copy land on an existing file spelled in another case
    // rather than create a second one beside it.
    const std::string to = ResolvePathCase(target);
    struct stat source {};
    if (stat(from.c_str(), &source) != 0 || S_ISDIR(source.st_mode)) return false;
    struct stat present {};
    if (stat(to.c_str(), &present) == 0) {
        if (failIfExists) return false;
        // Opening the target for writing would empty the source.
        if (present.st_dev == source.st_dev && present.st_ino == source.st_ino) return false;
    }
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n > 0 && std::fwrite(buffer, 1, n, out) != n) {
            ok = false;
            break;
        }
        // A short read means the end of the file or an error, and ferror tells them apart. A
        // source of exactly 65536 bytes takes a second read of 0 bytes, which ends the loop.
        if (n < sizeof buffer) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    // Buffered bytes may reach the file only at this close, so a failed write can first show up
    // here.
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

bool GetUserNameA(char* buffer, uint32_t* size) {
    if (!size) return false;
    std::string name;
    // Looks up the effective user, which decides the process's file access; USER is asked only
    // when the account gives no name.
    if (const passwd* account = getpwuid(geteuid()); account && account->pw_name) {
        name = account->pw_name;
    }
    if (name.empty()) {
        if (const char* user = std::getenv("USER")) name = user;
    }
    if (name.empty()) return false;
    // Counts the NUL: "anna" needs 5, so a size of 4 or a null buffer returns false with *size set
    // to 5, and the caller can retry with enough room.
    const uint32_t needed = static_cast<uint32_t>(name.size()) + 1;
    if (!buffer || *size < needed) {
        *size = needed;
        return false;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return true;
}

}  // namespace platform::win
