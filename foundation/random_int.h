#pragma once
// Bounded random integers drawn from the game's one generator (foundation/random.h).

#include <cstdint>

// A value in [lo, hi] (callers pass hi >= lo): lo + (r * (hi - lo) + 16383) / 32767 with r
// the next Random() value, so r = 0 gives lo and r = 32767 gives hi, and inner values are
// rounded to the nearest step.
int32_t RandomInt(int32_t lo, int32_t hi);

// The same step from a draw r (0..32767) the caller made: the callers whose
// draws come from elsewhere than Random() (injected in tests) share the rule.
int32_t RandomIntFrom(int32_t r, int32_t lo, int32_t hi);
