/*
 * Bounds a character's alignment and derives luck from it, routes a named sense to the hearing and
 * sight tests, and reads the combat brain to decide on chaining.
 */
#include "characters/character_attributes.h"

#include <cmath>

#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "rules/character_stats.h"

void CharacterAttributes::AddAlignment(DbCharacter& character, float delta) {
    const float alignment = character.Alignment + delta;
    // Tested before the clamp, since fmin ignores a NaN operand and would turn it into 100.
    if (std::isnan(alignment)) return;
    character.Alignment = std::fmax(-100.0f, std::fmin(alignment, 100.0f));
}

int32_t CharacterAttributes::RollLuckyIndex(DbCharacter& character, int32_t n) {
    // The leading :: is needed, as the plain name would find this member instead.
    return ::RollLuckyIndex(character.Alignment * 0.01f, n);
}

bool CharacterAttributes::Perceives(DbCharacter& character, DbCharacter* other, int32_t band,
                                    Atom sense) {
    const bool hear = sense.IsText("hear");
    const bool see = sense.IsText("see");
    const bool both = sense.IsText("hear_see");
    // Precedes the null test, so an unrecognised word is true even without another character.
    if (!hear && !see && !both) return true;
    if (!other) return false;
    if (hear) return CanHear(character, *other, band);
    if (see) return CanSee(character, *other, band);
    return CanHear(character, *other, band) && CanSee(character, *other, band);
}

bool CharacterAttributes::CanChainAction(DbCharacter& character, bool fast) {
    const CombatBrain& brain = GetCombatBrain(character);
    if (brain.runningPriority != kPriorityStrike) return false;
    if (brain.followUps.Count() >= 2) return false;
    return character.SpeedCast >= (fast ? 2.0f : 3.0f);
}
