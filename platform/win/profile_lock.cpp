#include "platform/win/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "platform/win/files.h"

namespace platform::win {

namespace {

std::string LockPath(const std::string& profileFolder) {
    const std::string folder = profileFolder.empty() ? std::string(".") : profileFolder;
    return ResolvePathCase((folder + "/" + kProfileLockFileName).c_str());
}

// The descriptor of a lock handed over in this process for the lock file at
// `path`, taken out of the environment; -1 when there is none for that file.
// The descriptor must be open on that very file and its lock held by it (a
// lock taken again on the descriptor that holds it is granted at once).
int TakeHandedOverLock(const std::string& path) {
    const char* text = std::getenv(kProfileLockHandOverVariable);
    if (text == nullptr) return -1;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > INT_MAX) return -1;
    const int descriptor = static_cast<int>(number);
    struct stat held {};
    struct stat file {};
    if (fstat(descriptor, &held) != 0 || lstat(path.c_str(), &file) != 0 ||
        !S_ISREG(held.st_mode) || held.st_dev != file.st_dev || held.st_ino != file.st_ino) {
        return -1;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) return -1;
    unsetenv(kProfileLockHandOverVariable);
    return descriptor;
}

}  // namespace

bool ProfileLock::Acquire(const std::string& profileFolder, std::string* error) {
    if (Held() && folder_ == profileFolder) return true;
    Release();
    const std::string path = LockPath(profileFolder);
    const int handedOver = TakeHandedOverLock(path);
    if (handedOver >= 0) {
        descriptor_ = handedOver;
        folder_ = profileFolder;
        return true;
    }
    // Never through a link, never blocking on a FIFO put in its place.
    int descriptor =
        open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (descriptor < 0 && (errno == EROFS || errno == EACCES)) {
        // A profile that cannot be written: the lock of a file that is there
        // holds all the same. Without one there is nothing to lock, and the
        // game would still write its saves (its "Save" may be the player's
        // own folder, or lead elsewhere): the start stops, told why.
        const int why = errno;
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0 && errno == ENOENT) {
            if (error) {
                *error = path + ": " + std::generic_category().message(why) +
                         "; the profile's lock cannot be made, and without it another game "
                         "could play the profile at the same time";
            }
            return false;
        }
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

void ProfileLock::HandOver() {
    if (descriptor_ < 0) return;
    setenv(kProfileLockHandOverVariable, std::to_string(descriptor_).c_str(), 1);
    descriptor_ = -1;
    folder_.clear();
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
