#include "foundation/hash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(HashBytes, CheckValues) {
    struct Row {
        const char* text;
        uint32_t hash;
    };
    const Row rows[] = {
        {"abc", 0x7E5065A4u},
        {"a", 0x03BF1DDBu},
        {"abcd", 0xBF84AC4Eu},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(HashBytes(r.text, static_cast<int>(std::strlen(r.text))), r.hash) << r.text;
    }
    EXPECT_EQ(HashBytes("abc", 3) & 0xFFFu, 1444u);
}

TEST(HashBytes, EmptyAndNegativeLengthsHashToZero) {
    EXPECT_EQ(HashBytes("abc", 0), 0u);
    EXPECT_EQ(HashBytes("abc", -4), 0u);
}

TEST(HashBytes, LongRunsReadOnlyTheirOwnBytes) {
    // 16 and 17 byte runs take the word-grouping branches; the sanitizer build
    // catches any read past the run.
    for (int n = 1; n <= 40; ++n) {
        auto* heap = new unsigned char[n];
        std::memset(heap, 'x', n);
        (void)HashBytes(heap, n);
        delete[] heap;
    }
}

}  // namespace
