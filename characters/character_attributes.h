#pragma once
// What a character is: the health it loses, its alignment (-100 to 100) and
// what follows from it (the attitude bonus of manipulation, the luck of its
// random picks), perception by a named sense, and whether its running strike
// may chain another.

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;

class CharacterAttributes {
public:
    // Health loss of a living character: all of it while StaminaLimit is below
    // 1.0; otherwise amount x 100 over the health maximum (over the
    // concentration maximum for a non-monster in an arena location). Health
    // has no lower bound here; death follows in the frame update. A drain of 0
    // changes nothing, and a positive drain against a maximum of 0 leaves
    // Health at 0 (a negative one against it changes nothing), so that Health
    // never becomes infinite or NaN.
    static void DrainHealth(DbCharacter& character, float amount);
    // Alignment + delta, held within -100 to 100.
    static void AddAlignment(DbCharacter& character, float delta);
    // The attitude bonus against another alignment: the proficiency in
    // "SKL_Manipulation" over level 1 (level 2 for an alignment gap above
    // 100, level 3 above 150) plus Manipulation, held within 0 to 100.
    static float GetManipulationBonus(const DbCharacter& character, float otherAlignment);
    // A random index for a list of n entries, widened or narrowed by the
    // character's luck (Alignment x 0.01).
    static int32_t RollLuckyIndex(DbCharacter& character, int32_t n);
    // Whether the character perceives the other in a perception band (0-4) by
    // the sense "hear", "see" or "hear_see" (both); any other word is true.
    static bool Perceives(DbCharacter& character, DbCharacter* other, int32_t band, Atom sense);
    // True only while the brain runs a strike (priority 4) with fewer than two
    // follow-ups queued and SpeedCast is at least 2.0 (fast) or 3.0.
    static bool CanChainAction(DbCharacter& character, bool fast);
};
