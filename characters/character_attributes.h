#pragma once
// What a character is: its alignment (-100 to 100) and the luck of its random
// picks that follows from it, perception by a named sense, and whether its
// running strike may chain another. The health a character loses
// (DrainHealth) and the attitude bonus of manipulation (GetManipulationBonus)
// are the statistics' (rules/character_stats.h).

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;

class CharacterAttributes {
public:
    // Alignment + delta, held within -100 to 100.
    static void AddAlignment(DbCharacter& character, float delta);
    // A random index for a list of n entries, widened or narrowed by the
    // character's luck (Alignment x 0.01): the rules' RollLuckyIndex.
    static int32_t RollLuckyIndex(DbCharacter& character, int32_t n);
    // Whether the character perceives the other in a perception band (0-4) by
    // the sense "hear", "see" or "hear_see" (both); any other word is true.
    static bool Perceives(DbCharacter& character, DbCharacter* other, int32_t band, Atom sense);
    // True only while the brain runs a strike (priority 4) with fewer than two
    // entries in its follow-up list (no (ability, argument) pair queued) and
    // SpeedCast is at least 2.0 (fast) or 3.0.
    static bool CanChainAction(DbCharacter& character, bool fast);
};
