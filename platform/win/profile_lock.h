#pragma once
// One game per profile: the game holds a lock on a file in the profile's folder
// while it runs, and the system drops it when the holder ends in any way (a
// crash or kill -9 included), so a profile is never left locked. The launcher
// only tests the lock.
//
// The lock is an advisory lock (flock) on "<profile folder>/profile.lock", a
// file that stays in the folder, empty.
//
// The host that moves a profile's saves aside for a new game holds the lock
// from the move into the game it starts in the same process (HandOver), so
// that no other game can take the profile between the two.

#include <string>

namespace platform::win {

inline constexpr char kProfileLockFileName[] = "profile.lock";
// The environment variable that carries a handed-over lock's descriptor.
inline constexpr char kProfileLockHandOverVariable[] = "DUSKWOLD_PROFILE_LOCK_FD";

class ProfileLock {
public:
    ProfileLock() = default;
    ~ProfileLock() { Release(); }
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // Takes the lock of the profile folder (a lock held before, of another
    // folder, goes first; the same folder's is kept). False, with the reason in
    // `error`, when another holder has it ("in play") or the lock file cannot
    // be made: in a folder that cannot be written and holds no lock file there
    // is nothing to lock, and a game there would still write its "Save" (a
    // folder of the player's, or a link to another place), so that case fails
    // too. A lock this process handed over (HandOver) for the same lock file
    // is taken as it is held, never let go in between.
    bool Acquire(const std::string& profileFolder, std::string* error);
    // Hands the held lock over to the next Acquire of the same profile in this
    // process (the game's, started by the host that took it): the lock stays
    // held, by a descriptor kept open for it (named in the environment
    // variable DUSKWOLD_PROFILE_LOCK_FD) until that Acquire takes it or the
    // process ends; this object no longer holds it.
    void HandOver();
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
