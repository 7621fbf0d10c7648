#include "characters/character_services.h"

#include "characters/character_attitude.h"
#include "characters/character_death.h"
#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "database/script_query.h"
#include "rules/character_stats.h"
#include "rules/game_services.h"

namespace {

// The character record behind a record of the family "character"; null for
// any other record.
DbCharacter* AsCharacter(DbObject* record) {
    if (!record || !record->GetFamily().IsText("character")) return nullptr;
    return static_cast<DbCharacter*>(record);
}

}  // namespace

void InstallCharacterServices() {
    GameServices& game = GetGameServices();
    game.runningPriority = &GetRunningPriority;
    game.updateCombatBrain = [](DbObject* record) {
        if (DbCharacter* character = AsCharacter(record)) FrameUpdate(*character);
    };
    // The world link asks for a player's statistics before it sums the
    // levels: the base recomputation from the player's definition values, so
    // that a player entering the world has the attributes of its spheres and
    // aspects. Items and magic add theirs at the player's next game tick.
    game.finishStatistics = [](DbObject* record) {
        if (DbCharacter* character = AsCharacter(record)) ComputeBaseStatistics(*character);
    };

    CharacterQueryServices& queries = GetCharacterQueryServices();
    queries.getHostility = [](DbCharacter* character, DbCharacter* other) {
        return character && other ? GetHostility(*character, *other) : 0.0f;
    };
    queries.resurrect = [](DbCharacter* character) {
        if (character) Resurrect(*character);
    };
    queries.getEffectiveRole = [](DbCharacter* character) {
        return character ? GetEffectiveRole(*character) : Atom();
    };
}
