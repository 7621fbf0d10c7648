#include "foundation/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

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
    // 16 and 17 byte runs take the word-grouping branches. A run hashes the
    // same whatever follows it (two buffers that differ only past the run),
    // and on the heap of exactly its size the sanitizer build catches any read
    // past it.
    for (int n = 1; n <= 40; ++n) {
        std::vector<unsigned char> left(static_cast<size_t>(n) + 16, 'x');
        std::vector<unsigned char> right = left;
        std::memset(right.data() + n, 'y', 16);
        const uint32_t hash = HashBytes(left.data(), n);
        EXPECT_EQ(HashBytes(right.data(), n), hash) << "length " << n;
        std::vector<unsigned char> exact(left.begin(), left.begin() + n);
        EXPECT_EQ(HashBytes(exact.data(), n), hash) << "length " << n;
    }
}

TEST(HashWords, EveryByteAndTheLengthCount) {
    // Runs on the heap of exactly their size, so that the sanitizer build
    // catches a read past the run; every length takes the word loop and one
    // of the tails. Changing any one byte, or the length, changes the hash.
    std::set<uint32_t> prefixes;
    for (size_t n = 0; n <= 40; ++n) {
        std::vector<unsigned char> run(n, 'x');
        const uint32_t hash = HashWords(run.data(), n);
        EXPECT_EQ(HashWords(run.data(), n), hash);
        EXPECT_TRUE(prefixes.insert(hash).second) << "length " << n;
        for (size_t i = 0; i < n; ++i) {
            run[i] = 'y';
            EXPECT_NE(HashWords(run.data(), n), hash) << "length " << n << ", byte " << i;
            run[i] = 'x';
        }
    }
}

}  // namespace
