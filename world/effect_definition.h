#pragma once
// Effect definitions: the "effect" blocks of a model's definition document and
// of the effect libraries (documents of class "FxLib"). Each block becomes a
// template VisualInstance that the model part copies when the effect runs.
//
// Keys of an "effect" block (absent keys, or keys without values, take the
// default):
//   Flags        atom list   the flag words below
//   Name         atom        the effect's name sent to the clients (-1)
//   Spot         text        the socket the effect hangs on ("")
//   Duration     float       seconds (0); below 0 the effect is permanent
//   Position     3 floats    (0, 0, 0)
//   X, Y, Z      3 floats    the axes (the instance's current ones)
//   scale, intensity, density   float (1)
//   Orientation  3 floats    when present, turns the axes just read
//
// Flag words: "permanent" (bit 0, also set by a negative duration), "server"
// (bit 1), "freePos" (bit 4), "freeAxis" (bits 5 to 7) or each of "freeX",
// "freeY", "freeZ" (bit 5, 6, 7), "ui" (bit 8). Other words belong to the
// model part and are ignored here.

#include <cstdint>

#include "foundation/atom.h"
#include "world/visual_instance.h"

inline constexpr int32_t kEffectPermanent = 1;
inline constexpr int32_t kEffectServer = 2;
inline constexpr int32_t kEffectFreePosition = 16;
inline constexpr int32_t kEffectFreeX = 32;
inline constexpr int32_t kEffectFreeY = 64;
inline constexpr int32_t kEffectFreeZ = 128;
inline constexpr int32_t kEffectInterface = 256;

// One "effect" block of a definition document.
struct ModelEffectEntry {
    // The block's name: the key that variants and scripts run the effect by.
    Atom name;
    // The block's "Flags", kept whole for the model part's own words.
    AtomArray flags;
    VisualInstance effect;
};

// The flag bits that a "Flags" list and a duration give.
int32_t EffectFlagBits(const AtomArray& flags, float duration);
