#pragma once
// The seams the characters' services fill at start-up, saved when a fixture
// is made and put back by Restore() once its registry is gone, so that each
// test starts from the seams the one before found.

#include "database/db_character.h"
#include "database/script_query.h"
#include "rules/game_services.h"

struct SavedSeams {
    void Restore() const {
        GetCharacterRecordHooks() = hooks;
        GetGameServices() = game;
        GetCharacterQueryServices() = queries;
    }

    CharacterRecordHooks hooks = GetCharacterRecordHooks();
    GameServices game = GetGameServices();
    CharacterQueryServices queries = GetCharacterQueryServices();
};
