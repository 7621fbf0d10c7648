/*
 * Checks the generator's known first numbers, its range and its repeatability. The state is
 * shared, so each test seeds it before drawing.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, SequenceAfterSeedingOneMatchesTheRuntime) {
    SeedRandom(1);
    EXPECT_EQ(Random(), 41);
    EXPECT_EQ(Random(), 18467);
    EXPECT_EQ(Random(), 6334);
}

TEST(Random, StaysWithinFifteenBitsAndRepeatsPerSeed) {
    SeedRandom(12345);
    int first[64];
    for (int& v : first) {
        v = Random();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandomMax);
    }
    SeedRandom(12345);
    for (int v : first)
        EXPECT_EQ(Random(), v);
}

TEST(Random, SeedMinusOneSeedsFromTheClock) {
    SeedRandom(kSeedFromClock);
    // The special value asks for a clock seed and must not itself become the state.
    EXPECT_NE(RandomState(), kSeedFromClock);
}

}  // namespace
