#pragma once
// The game's one random number generator. It keeps the contract of the runtime
// the game's formulas were tuned against: values 0..32767 (RAND_MAX 32767) and
// the same sequence for the same seed. Game code never calls the C library's
// rand(), whose range differs on this platform.

#include <cstdint>

inline constexpr int kRandomMax = 32767;

// Seeds the generator; the sequence after SeedRandom(s) is always the same.
// kSeedFromClock (-1) seeds from the millisecond tick count instead.
inline constexpr uint32_t kSeedFromClock = 0xFFFFFFFFu;
void SeedRandom(uint32_t seed);

// The next value, 0..kRandomMax.
int Random();

// The generator's whole state, for tests and save/restore of a repeatable run.
uint32_t RandomState();
void SetRandomState(uint32_t state);
