#pragma once
// What the game record's clock, frame and world linking ask of the characters,
// the logic records and the player interface, built above the rules. Their
// owners fill the entries when they start; tests fake them. With an entry
// left null the step that needs it is skipped.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"

class DbObject;

struct GameServices {
    // ---- characters
    // The character's magic effects advance by one frame.
    void (*updateMagic)(DbObject* character) = nullptr;
    // The character's frame update with its combat brain (after every
    // character's OnFrame).
    void (*updateCombatBrain)(DbObject* character) = nullptr;
    // Cancels every action of the character, forced (a location that is no
    // longer active).
    void (*cancelAllActions)(DbObject* character) = nullptr;
    // Finishes the player's statistics (world linking).
    void (*finishStatistics)(DbObject* player) = nullptr;
    // The player gives up every item whose name is in the list.
    void (*removeItemsByName)(DbObject* player, const AtomArray& names) = nullptr;

    // ---- logic records
    // A location event without a world object of its own is offered to a
    // player: its test runs and, when it passes, it fires for that player.
    void (*tryFireEvent)(DbObject* event, DbObject* player) = nullptr;
};

GameServices& GetGameServices();
