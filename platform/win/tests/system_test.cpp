/*
 * Exercises the platform's file deletion, message box and clock calls against the real system.
 * Deletion is checked on disk inside a temporary folder, the message box through a hook and
 * captured stderr, and the clocks against each other.
 */
#include "platform/win/system.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/temp_folder.h"

namespace {

TEST(DeleteFileA, RemovesAFileAndRefusesMissingOnes) {
    const test_support::TempFolder temp("system_test");
    const std::string file = temp.File("file");
    const char* path = file.c_str();
    std::fclose(std::fopen(path, "w"));
    EXPECT_TRUE(platform::win::DeleteFileA(path));
    EXPECT_NE(access(path, F_OK), 0);
    // The same path again, now gone, is the missing-file case.
    EXPECT_FALSE(platform::win::DeleteFileA(path));
    EXPECT_FALSE(platform::win::DeleteFileA(nullptr));

    // A name in another case than on disk names the file as on Windows.
    const std::string folder = temp.Path().string();
    const std::string onDisk = std::string(folder) + "/Logs";
    ASSERT_EQ(mkdir(onDisk.c_str(), 0700), 0);
    std::fclose(std::fopen((onDisk + "/Main.log").c_str(), "w"));
    // Folder, file name and separator all differ from disk, so matching the last component alone
    // would not pass.
    EXPECT_TRUE(platform::win::DeleteFileA((std::string(folder) + "/LOGS\\main.LOG").c_str()));
    EXPECT_NE(access((onDisk + "/Main.log").c_str(), F_OK), 0);
}

TEST(MessageBoxA, ReturnsOkAtOnceAndReportsToTheHook) {
    std::string seen;
    unsigned seenFlags = 0;
    platform::win::SetMessageBoxHook([&](const char* text, const char* caption, unsigned flags) {
        seen = text;
        seenFlags = flags;
        EXPECT_EQ(caption, nullptr);
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::win::MessageBoxA(nullptr, "disk on fire", nullptr, 0x1040),
              platform::win::kIdOk);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("disk on fire"), std::string::npos);
    // The hook holds references to this test's locals, so it must be removed before they go out of
    // scope.
    platform::win::SetMessageBoxHook(nullptr);
    EXPECT_EQ(seen, "disk on fire");
    EXPECT_EQ(seenFlags, 0x1040u);
}

TEST(Clocks, FollowTheMonotonicClock) {
    const uint64_t stamp = platform::win::ReadTimeStampCounter();
    EXPECT_GE(platform::win::ReadTimeStampCounter(), stamp);
    // The tick count is the same clock in milliseconds, cut to 32 bits.
    const uint32_t ticks = platform::win::GetTickCount();
    // Unsigned subtraction survives the 32-bit wrap: a stamp at 4294967290 ms and ticks of 5
    // differ by 11. Reading the stamp first keeps the difference from going negative.
    EXPECT_LE(static_cast<uint32_t>(ticks - static_cast<uint32_t>(stamp / 1000000u)), 1000u);
}

}  // namespace
