#include "database/storage_user.h"

#include <cstdio>
#include <cstring>

#include "database/storage_paths.h"
#include "platform/win/files.h"

namespace {

// The platform's user name buffer.
constexpr uint32_t kPlatformUserNameBuffer = 1024;

SharedString Normalised(const char* text) {
    SharedString name(text);
    for (char* p = name.Data(); *p; ++p) {
        if (*p == '\r' || *p == '\n') *p = ' ';
    }
    name.CollapseBlanks();
    return SharedString(name.CStr());
}

SharedString FirstLineOfUserFile() {
    FILE* file = std::fopen(platform::win::ResolvePathCase("user.txt").c_str(), "r");
    if (!file) return SharedString();
    char line[kUserNameLineBuffer] = {};
    if (!std::fgets(line, sizeof line, file)) line[0] = '\0';
    std::fclose(file);
    return Normalised(line);
}

}  // namespace

bool IsUsableUserName(const char* name) {
    return IsPlainPathComponent(name);
}

SharedString ReadUserName() {
    const SharedString fromFile = FirstLineOfUserFile();
    if (IsUsableUserName(fromFile.CStr())) return fromFile;
    char buffer[kPlatformUserNameBuffer] = {};
    uint32_t size = kPlatformUserNameBuffer;
    if (platform::win::GetUserNameA(buffer, &size)) {
        SharedString platformName = Normalised(buffer);
        if (IsUsableUserName(platformName.CStr())) return platformName;
    }
    return SharedString("");
}
