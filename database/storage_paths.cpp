/*
 * Builds and cuts the names the storage uses, mostly as plain text work. PathExtensionAtom and
 * PathWithoutExtension both split at the first '.', so they agree on where a name ends. The last
 * two functions reach the file system, through the platform layer.
 */
#include "database/storage_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "platform/win/file_service.h"
#include "platform/win/files.h"
#include "platform/win/user_name.h"

SharedString JoinPath(const SharedString& folder, const char* name) {
    if (folder.IsEmpty()) return SharedString(name);
    SharedString joined = folder.Concat("/");
    joined.Append(name ? name : "");
    return joined;
}

SharedString PathWithExtension(const char* base, Atom extension) {
    SharedString path(base);
    if (IsNoneAtom(extension)) return path;
    path.Append(".");
    path.Append(extension.Text());
    return path;
}

Atom PathExtensionAtom(const char* path) {
    if (!path || !*path) return Atom();
    const char* dot = std::strchr(path, '.');
    if (!dot) return Atom();
    // Five bytes for four characters: strncpy adds no zero after a longer extension, so the last
    // byte stays the terminator.
    char extension[5] = {};
    std::strncpy(extension, dot + 1, 4);
    return AtomTable::Intern(extension);
}

SharedString PathWithoutExtension(const char* path) {
    if (!path) return SharedString("");
    const char* dot = std::strchr(path, '.');
    return SharedString(path, dot ? static_cast<int>(dot - path) : -1);
}

SharedString Mid(const SharedString& text, int start, int count) {
    const int length = text.Length();
    if (start < 0 || start >= length || count < 1) return SharedString("");
    // Comparing with what is left avoids adding start and count, which could overflow: length 5,
    // start 3, count 9 gives 2.
    if (count > length - start) count = length - start;
    return SharedString(text.CStr() + start, count);
}

Atom JoinAtomsColon(Atom a, Atom b) {
    const std::string joined = std::string(a.Text()) + ":" + b.Text();
    return AtomTable::Intern(joined.c_str());
}

SharedString ExpandDigitPlaceholders(const char* pattern, const SharedStringArray& arguments) {
    std::string out;
    for (const char* p = pattern ? pattern : ""; *p; ++p) {
        // Each digit stands alone and inserted text is not scanned again: "1_0" with {"a0", "b"}
        // gives "b_a0".
        if (*p >= '0' && *p <= '9') {
            const int index = *p - '0';
            if (index < arguments.Count()) out += arguments[index].CStr();
        } else {
            out += *p;
        }
    }
    return SharedString(out.c_str());
}

bool IsPlainPathComponent(const char* name) {
    return name != nullptr && platform::win::IsPlainPathComponent(name);
}

bool FileExists(const char* path) {
    if (!path || !*path) return false;
    struct stat info {};
    return stat(platform::win::ResolvePathCase(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteFileByRename(const char* path, const std::function<bool(const char* temporary)>& write,
                       std::string* renameError) {
    // An empty write function is refused here, as calling it would throw; renameError then stays
    // untouched.
    if (!path || !*path || !write) return false;
    return platform::win::ReplaceFile(path, write, renameError);
}
