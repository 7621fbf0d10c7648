#pragma once
// One game per profile: the game holds a lock on a file in the profile's folder
// while it runs, and the system drops it when the holder ends in any way (a
// crash or kill -9 included), so a profile is never left locked. The launcher
// only tests the lock.
//
// The lock is an advisory lock (flock) on "<profile folder>/profile.lock", a
// file that stays in the folder, empty.

#include <string>

namespace platform::win {

inline constexpr char kProfileLockFileName[] = "profile.lock";

class ProfileLock {
public:
    ProfileLock() = default;
    ~ProfileLock() { Release(); }
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // Takes the lock of the profile folder (a lock held before, of another
    // folder, goes first; the same folder's is kept). False, with the reason in
    // `error`, when another holder has it ("in play") or the lock file cannot
    // be made. In a folder that cannot be written and holds no lock file it
    // answers true without a lock (no game can write there).
    bool Acquire(const std::string& profileFolder, std::string* error);
    void Release();
    bool Held() const { return descriptor_ >= 0; }
    const std::string& Folder() const { return folder_; }

private:
    int descriptor_ = -1;
    std::string folder_;
};

// Whether a running game holds the profile's lock (tested without making the
// lock file or keeping the lock).
bool ProfileInPlay(const std::string& profileFolder);

}  // namespace platform::win
