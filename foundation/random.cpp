#include "foundation/random.h"

#include "platform/win/system.h"

namespace {
// The runtime starts with seed 1 when nobody seeds it.
uint32_t g_seed = 1;
}  // namespace

void SeedRandom(uint32_t seed) {
    // -1 asks for a seed from the clock: the shell seeds each game this way.
    g_seed = seed == kSeedFromClock ? platform::win::GetTickCount() : seed;
}

int Random() {
    g_seed = g_seed * 214013u + 2531011u;
    return static_cast<int>((g_seed >> 16) & 0x7fffu);
}

uint32_t RandomState() {
    return g_seed;
}
void SetRandomState(uint32_t state) {
    g_seed = state;
}
