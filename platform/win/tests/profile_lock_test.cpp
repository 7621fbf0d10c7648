#include "platform/win/profile_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace {

using platform::win::ProfileInPlay;
using platform::win::ProfileLock;

// Another process holds the profile, then is killed with SIGKILL: while it
// lives the profile is in play and cannot be taken; once it is dead the
// system has dropped its lock and the profile is free, never left locked.
TEST(ProfileLock, AKilledHolderLeavesTheProfileFree) {
    const test_support::TempFolder temp("profile_lock_test");
    const std::string profile = temp.Path().string();
    EXPECT_FALSE(ProfileInPlay(profile));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ProfileLock lock;
        const char held = lock.Acquire(profile, nullptr) ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 'y');

    EXPECT_TRUE(ProfileInPlay(profile));
    ProfileLock second;
    std::string error;
    EXPECT_FALSE(second.Acquire(profile, &error));
    EXPECT_NE(error.find("is in play"), std::string::npos) << error;
    EXPECT_FALSE(second.Held());

    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_FALSE(ProfileInPlay(profile));
    EXPECT_TRUE(second.Acquire(profile, &error)) << error;
    EXPECT_TRUE(ProfileInPlay(profile));
    second.Release();
    EXPECT_FALSE(ProfileInPlay(profile));
}

// A lock file that is no regular file (a FIFO put in its place) is refused
// without blocking; a folder that cannot hold the file says why.
TEST(ProfileLock, AnOddLockFileIsRefused) {
    const test_support::TempFolder temp("profile_lock_test");
    const std::string profile = temp.Path().string();
    ASSERT_EQ(mkfifo((profile + "/profile.lock").c_str(), 0600), 0);
    ProfileLock lock;
    std::string error;
    EXPECT_FALSE(lock.Acquire(profile, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(ProfileInPlay(profile));
    EXPECT_FALSE(lock.Acquire(profile + "/missing", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A profile on a file system that cannot be written still starts its game
// when its lock file is there: that file is locked all the same. Without one
// there is nothing to lock, while the game would still write its saves
// (a "Save" of the player's own, or one that leads elsewhere): the lock is
// refused, told why, so that no two games play the profile.
TEST(ProfileLock, AReadOnlyProfileIsLockedByTheFileThatIsThere) {
    const test_support::TempFolder temp("profile_lock_test");
    const std::string profile = temp.File("mount");
    ASSERT_EQ(mkdir(profile.c_str(), 0700), 0);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + profile + "' 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    auto remount = [&](const char* mode) {
        return std::system(
            ("mount -o remount," + std::string(mode) + " '" + profile + "'").c_str());
    };
    ASSERT_EQ(remount("ro"), 0);
    std::string error;
    {
        ProfileLock lock;
        EXPECT_FALSE(lock.Acquire(profile, &error));
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(error.rfind(profile + "/profile.lock: Read-only file system; the profile's lock "
                                        "cannot be made",
                              0),
                  0u)
            << error;
    }
    ASSERT_EQ(remount("rw"), 0);
    {
        ProfileLock made;
        ASSERT_TRUE(made.Acquire(profile, &error)) << error;
    }
    ASSERT_EQ(remount("ro"), 0);
    {
        ProfileLock lock;
        EXPECT_TRUE(lock.Acquire(profile, &error)) << error;
        EXPECT_TRUE(lock.Held());
        EXPECT_TRUE(ProfileInPlay(profile));
    }
    EXPECT_EQ(std::system(("umount '" + profile + "'").c_str()), 0);
}

// The host that moved a profile's saves aside hands its lock to the game it
// starts: from the hand-over to the game's Acquire the lock stays held (no
// other holder gets it), the game's Acquire takes that very lock, and the
// profile is free once the game lets it go. A hand-over is taken only for its
// own lock file: a game of another profile takes its own lock, and a stale or
// foreign descriptor in the variable is passed over.
TEST(ProfileLock, AHandedOverLockIsHeldIntoTheGame) {
    const test_support::TempFolder temp("profile_lock_test");
    const std::string profile = temp.Path().string();
    const std::string other = temp.File("other");
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);

    ProfileLock host;
    std::string error;
    ASSERT_TRUE(host.Acquire(profile, &error)) << error;
    host.HandOver();
    EXPECT_FALSE(host.Held());
    EXPECT_TRUE(ProfileInPlay(profile)) << "held all the while";
    ASSERT_NE(std::getenv(platform::win::kProfileLockHandOverVariable), nullptr);
    {
        ProfileLock otherGame;
        EXPECT_TRUE(otherGame.Acquire(other, &error)) << error;
        EXPECT_NE(std::getenv(platform::win::kProfileLockHandOverVariable), nullptr);
    }
    EXPECT_TRUE(ProfileInPlay(profile));

    ProfileLock game;
    ASSERT_TRUE(game.Acquire(profile, &error)) << error;
    EXPECT_TRUE(game.Held());
    EXPECT_EQ(std::getenv(platform::win::kProfileLockHandOverVariable), nullptr);
    ProfileLock second;
    EXPECT_FALSE(second.Acquire(profile, &error));
    EXPECT_NE(error.find("is in play"), std::string::npos) << error;
    game.Release();
    EXPECT_FALSE(ProfileInPlay(profile));

    for (const char* stale : {"0", "-1", "x", "99999"}) {
        SCOPED_TRACE(stale);
        setenv(platform::win::kProfileLockHandOverVariable, stale, 1);
        ProfileLock lock;
        EXPECT_TRUE(lock.Acquire(profile, &error)) << error;
        EXPECT_TRUE(ProfileInPlay(profile));
        lock.Release();
        EXPECT_FALSE(ProfileInPlay(profile));
    }
    unsetenv(platform::win::kProfileLockHandOverVariable);
}

}  // namespace
