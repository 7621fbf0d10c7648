#include "database/storage_user.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "database/storage_paths.h"
#include "platform/win/file_service.h"
#include "platform/win/files.h"
#include "platform/win/user_name.h"

namespace {

// The platform's user name buffer.
constexpr uint32_t kPlatformUserNameBuffer = 1024;

// Line ends count as blanks, as the launcher's look-up of the name counts them.
SharedString Normalised(const char* text) {
    return SharedString(platform::win::NormalisedUserName(text).c_str());
}

SharedString FirstLineOfUserFile(std::string* problem) {
    std::string why;
    const int fd = platform::win::OpenRegularForReading(
        platform::win::ResolvePathCase("user.txt").c_str(), &why);
    if (fd < 0) {
        // A missing file is the usual case; anything else is worth a word.
        if (errno != ENOENT && problem) *problem = why;
        return SharedString();
    }
    FILE* file = fdopen(fd, "r");
    if (!file) {
        close(fd);
        return SharedString();
    }
    char line[kUserNameLineBuffer] = {};
    if (!std::fgets(line, sizeof line, file)) line[0] = '\0';
    std::fclose(file);
    return Normalised(line);
}

}  // namespace

bool IsUsableUserName(const char* name) {
    return IsPlainPathComponent(name);
}

SharedString ReadUserName(std::string* problem) {
    const SharedString fromFile = FirstLineOfUserFile(problem);
    if (IsUsableUserName(fromFile.CStr())) return fromFile;
    char buffer[kPlatformUserNameBuffer] = {};
    uint32_t size = kPlatformUserNameBuffer;
    if (platform::win::GetUserNameA(buffer, &size)) {
        SharedString platformName = Normalised(buffer);
        if (IsUsableUserName(platformName.CStr())) return platformName;
    }
    return SharedString("");
}
