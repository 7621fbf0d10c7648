#include "foundation/random_int.h"

#include "foundation/random.h"

int32_t RandomInt(int32_t lo, int32_t hi) {
    return RandomIntFrom(Random(), lo, hi);
}

int32_t RandomIntFrom(int32_t r, int32_t lo, int32_t hi) {
    // In 64 bits: a wide range from the data would overflow r * (hi - lo) in 32.
    const int64_t span = static_cast<int64_t>(hi) - lo;
    const int64_t step = (static_cast<int64_t>(r) * span + 16383) / kRandomMax;
    return static_cast<int32_t>(lo + step);
}
