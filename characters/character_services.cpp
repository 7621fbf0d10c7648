#include "characters/character_services.h"

#include "characters/character_abilities.h"
#include "characters/character_attitude.h"
#include "characters/character_belongings.h"
#include "characters/character_death.h"
#include "characters/character_record.h"
#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "database/script_query.h"
#include "rules/character_stats.h"
#include "rules/game_services.h"

namespace {

// The character record behind a record of the family "character"; null for
// any other record.
DbCharacter* AsCharacter(DbObject* record) {
    return IsCharacter(record) ? static_cast<DbCharacter*>(record) : nullptr;
}

}  // namespace

void InstallCharacterServices() {
    CharacterRecordHooks& hooks = GetCharacterRecordHooks();
    hooks.onCreated = &CharacterRecord::OnCreated;
    hooks.reset = &CharacterRecord::Reset;
    hooks.invalidate = &CharacterRecord::Invalidate;
    hooks.onPartOfDay = &CharacterRecord::OnPartOfDay;
    hooks.onFrame = &CharacterRecord::OnFrame;

    GameServices& game = GetGameServices();
    game.runningPriority = &GetRunningPriority;
    game.updateCombatBrain = [](DbObject* record) {
        if (DbCharacter* character = AsCharacter(record)) CharacterRecord::FrameUpdate(*character);
    };
    // The world link finishes a player's statistics before it sums the
    // levels; the after-create step has computed the rest from the player's
    // definition values.
    game.finishStatistics = [](DbObject* record) {
        if (DbCharacter* character = AsCharacter(record)) FinishStatistics(*character);
    };
    game.removeItemsByName = [](DbObject* record, const AtomArray& names) {
        if (DbCharacter* character = AsCharacter(record)) {
            CharacterBelongings::RemoveItemsByName(*character, names);
        }
    };

    CharacterQueryServices& queries = GetCharacterQueryServices();
    queries.setFocus = [](DbCharacter* character, DbObject* target) {
        if (character) CharacterRecord::SetFocus(*character, target);
    };
    queries.getHostility = [](DbCharacter* character, DbCharacter* other) {
        return character && other ? GetHostility(*character, *other) : 0.0f;
    };
    queries.getItemValue = [](DbCharacter* character, DbObject* item) {
        return character ? CharacterBelongings::GetItemValue(*character, item) : 0.0f;
    };
    queries.getAbilityLevel = [](DbCharacter* character, Atom ability) {
        return character ? CharacterAbilities::GetAbilityLevel(*character, ability) : 0;
    };
    queries.getProficiencyOverLevel = [](DbCharacter* character, Atom ability, int32_t level) {
        return character ? CharacterAbilities::GetProficiencyOverLevel(*character, ability, level)
                         : 0.0f;
    };
    queries.improveAbility = [](DbCharacter* character, Atom ability, float amount) {
        if (character) CharacterAbilities::ImproveAbility(*character, ability, amount);
    };
    queries.improveStat = [](DbCharacter* character, Atom statistic, float amount) {
        if (character) CharacterAbilities::ImproveStat(*character, statistic, amount);
    };
    queries.resurrect = [](DbCharacter* character) {
        if (character) Resurrect(*character);
    };
    queries.getEffectiveRole = [](DbCharacter* character) {
        return character ? GetEffectiveRole(*character) : Atom();
    };
    queries.spellSchools = [](DbCharacter* character, int32_t list) {
        if (!character) return AtomArray();
        return list == 0 ? character->SpellSchools : character->AggressiveSchools;
    };
}
