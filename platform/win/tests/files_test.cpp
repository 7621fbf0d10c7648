#include "platform/win/files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace win = platform::win;

// The storage falls back on this name when "user.txt" gives none: a buffer that
// is too small is never written past and learns the size it needs.
TEST(GetUserNameA, AnswersTheNameOrTheSizeItNeeds) {
    char name[1024];
    uint32_t size = sizeof name;
    if (!win::GetUserNameA(name, &size)) GTEST_SKIP() << "the platform knows no user name here";
    const uint32_t needed = static_cast<uint32_t>(std::strlen(name)) + 1;
    EXPECT_EQ(size, needed);

    char small[2] = {'#', '#'};
    uint32_t smallSize = 1;
    EXPECT_FALSE(win::GetUserNameA(small, &smallSize));
    EXPECT_EQ(smallSize, needed);
    EXPECT_EQ(small[0], '#');  // nothing written
    EXPECT_EQ(small[1], '#');

    uint32_t probe = 0;
    EXPECT_FALSE(win::GetUserNameA(nullptr, &probe));
    EXPECT_EQ(probe, needed);
    EXPECT_FALSE(win::GetUserNameA(name, nullptr));
}

}  // namespace
