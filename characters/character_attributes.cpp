#include "characters/character_attributes.h"

#include <cmath>

#include "characters/character_abilities.h"
#include "characters/character_links.h"
#include "database/db_character.h"
#include "database/record_body.h"

void CharacterAttributes::DrainHealth(DbCharacter& character, float amount) {
    if (character.IsDead != 0) return;
    if (character.StaminaLimit < 1.0f) {
        character.Health = 0.0f;
        return;
    }
    const float drain = amount * 100.0f;
    if (drain == 0.0f || std::isnan(drain)) return;
    const bool arena = character.GetKind() != AtomOf<"monster">() && character.Location &&
                       GetIntProperty(character.Location, AtomOf<"IsArena">()) != 0;
    const float maximum = arena ? character.ConcentrationMax : character.HealthMax;
    if (maximum == 0.0f) {
        if (drain > 0.0f) character.Health = std::fmin(character.Health, 0.0f);
        return;
    }
    character.Health -= drain / maximum;
}

void CharacterAttributes::AddAlignment(DbCharacter& character, float delta) {
    const float alignment = character.Alignment + delta;
    if (std::isnan(alignment)) return;
    character.Alignment = std::fmax(-100.0f, std::fmin(alignment, 100.0f));
}

float CharacterAttributes::GetManipulationBonus(const DbCharacter& character,
                                                float otherAlignment) {
    const float gap = std::fabs(character.Alignment - otherAlignment);
    const int32_t required = gap > 150.0f ? 3 : gap > 100.0f ? 2 : 1;
    const float bonus = CharacterAbilities::GetProficiencyOverLevel(
                            character, AtomOf<"SKL_Manipulation">(), required) +
                        character.Manipulation;
    return std::fmax(0.0f, std::fmin(bonus, 100.0f));
}

int32_t CharacterAttributes::RollLuckyIndex(DbCharacter& character, int32_t n) {
    return GetCharacterLinks().rollLuckyIndex(character.Alignment * 0.01f, n);
}

bool CharacterAttributes::Perceives(DbCharacter& character, DbCharacter* other, int32_t band,
                                    Atom sense) {
    const bool hear = sense.IsText("hear");
    const bool see = sense.IsText("see");
    const bool both = sense.IsText("hear_see");
    if (!hear && !see && !both) return true;
    if (!other) return false;
    CharacterLinks& links = GetCharacterLinks();
    if (hear) return links.canHear(character, *other, band);
    if (see) return links.canSee(character, *other, band);
    return links.canHear(character, *other, band) && links.canSee(character, *other, band);
}

bool CharacterAttributes::CanChainAction(DbCharacter& character, bool fast) {
    CharacterLinks& links = GetCharacterLinks();
    if (links.runningPriority(character) != 4) return false;
    if (links.followUpCount(character) >= 2) return false;
    return character.SpeedCast >= (fast ? 2.0f : 3.0f);
}
