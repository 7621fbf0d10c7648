#include "platform/win/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/win/files.h"

namespace platform::win {

namespace {

std::string LockPath(const std::string& profileFolder) {
    const std::string folder = profileFolder.empty() ? std::string(".") : profileFolder;
    return ResolvePathCase((folder + "/" + kProfileLockFileName).c_str());
}

}  // namespace

bool ProfileLock::Acquire(const std::string& profileFolder, std::string* error) {
    if (Held() && folder_ == profileFolder) return true;
    Release();
    const std::string path = LockPath(profileFolder);
    // Never through a link, never blocking on a FIFO put in its place.
    int descriptor =
        open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (descriptor < 0 && (errno == EROFS || errno == EACCES)) {
        // A profile that cannot be written: the lock of a file that is there
        // holds all the same; without one, no game can write there either.
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0 && errno == ENOENT) return true;
    }
    if (descriptor < 0) {
        if (error) *error = path + ": " + std::generic_category().message(errno);
        return false;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        if (error) *error = path + ": not a regular file";
        return false;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        close(descriptor);
        if (error) {
            *error = why == EWOULDBLOCK ? "the profile '" + profileFolder +
                                              "' is in play: another game holds " + path
                                        : path + ": " + std::generic_category().message(why);
        }
        return false;
    }
    descriptor_ = descriptor;
    folder_ = profileFolder;
    return true;
}

void ProfileLock::Release() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    folder_.clear();
}

bool ProfileInPlay(const std::string& profileFolder) {
    const int descriptor =
        open(LockPath(profileFolder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return false;
    struct stat info {};
    bool held = false;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        // A shared lock is refused while a game holds its exclusive one; taken,
        // it goes with the descriptor at once.
        held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    close(descriptor);
    return held;
}

}  // namespace platform::win
