#include "testing/heap_peak.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Allocates and touches n bytes, so that they count however the peak is measured.
std::unique_ptr<char[]> Touched(size_t n) {
    std::unique_ptr<char[]> bytes(new char[n]);
    std::memset(bytes.get(), 1, n);
    return bytes;
}

TEST(HeapPeak, KeepsTheHighestLevelAboveItsStart) {
    constexpr size_t kSize = 8 << 20;
    const std::unique_ptr<char[]> before = Touched(kSize);
    const test_support::HeapPeak peak("two blocks one after the other");
    { const std::unique_ptr<char[]> first = Touched(kSize); }
    { const std::unique_ptr<char[]> second = Touched(kSize); }
    // What was there at the start does not count (what of it is freed meanwhile, such
    // as the name's temporary, counts against the peak); the two blocks never lived at
    // once.
    EXPECT_GE(peak.Bytes(), static_cast<int64_t>(kSize) - 1024);
    EXPECT_LT(peak.Bytes(), static_cast<int64_t>(2 * kSize));
    EXPECT_FALSE(peak.Exceeded());
}

TEST(HeapPeakDeathTest, ALimitEndsTheProcessAtTheAllocationThatPassesIt) {
    if (!test_support::HeapPeak::CountsAllocations()) GTEST_SKIP() << "no allocation hooks";
    EXPECT_DEATH(
        {
            const test_support::HeapPeak peak("the greedy reader", 4 << 20);
            const std::unique_ptr<char[]> small = Touched(1 << 20);
            const std::unique_ptr<char[]> large = Touched(8 << 20);
        },
        "the greedy reader took more than 4194304 bytes of heap");
}

}  // namespace
