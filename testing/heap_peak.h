#pragma once
// The memory a piece of code takes at its height. While a HeapPeak lives, the highest
// level the heap reaches above the level at its start is kept:
//
//   test_support::HeapPeak peak("the 4 MB script", 256 << 20);
//   program.Load(file);
//   EXPECT_LT(peak.Bytes(), 8 * size);
//
// Under AddressSanitizer every allocation and release is counted through the
// sanitizer's allocation hooks (the bytes asked for, not the sanitizer's own margins),
// and an allocation that takes the heap past the limit ends the process at once, with
// the stack that made it: a reader that would take gigabytes stops at the limit. (A
// limit on the address space does not work there: the sanitizer reserves terabytes.)
// Without the sanitizer the process's resident memory stands in: Linux's high-water
// mark, reset at the start; the limit is then checked only by Exceeded().
//
// One HeapPeak at a time; not for use from several threads at once.

#include <cstdint>
#include <string>

namespace test_support {

class HeapPeak {
public:
    // limitBytes 0: no limit. `what` names the measured work in the message that the
    // limit ends the process with (kept as a copy).
    explicit HeapPeak(const std::string& what = "the measured code", int64_t limitBytes = 0);
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The highest level so far above the level at the start, in bytes.
    int64_t Bytes() const;
    // Whether Bytes() passed the limit (always false without one).
    bool Exceeded() const;
    // Whether allocations are counted (AddressSanitizer) rather than resident memory.
    static bool CountsAllocations();

private:
    int64_t limit_;
    int64_t start_;
};

}  // namespace test_support
