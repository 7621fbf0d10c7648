#pragma once
// What the player interface asks of the game session above it: the interface
// commands that save, load and reset the game, saving before the game is quit, and
// the clock turns of the console's wait commands. The game shell fills these entries
// when the server starts; tests fake them. With an entry left empty the command that
// needs it does nothing (and the first use notes the entry on the standard error).

#include <cstdint>

#include "foundation/seam.h"

struct InterfaceHooks {
    // The interface commands "savegame", "loadgame" and "quitgame": save into or
    // load the named slot (a slot name the session refuses saves or loads nothing),
    // and reset the game.
    SeamEntry<void(const char* slot)> saveSlotNamed{"InterfaceHooks::saveSlotNamed"};
    SeamEntry<void(const char* slot)> loadSlotNamed{"InterfaceHooks::loadSlotNamed"};
    SeamEntry<void()> resetGame{"InterfaceHooks::resetGame"};
    // Saves the game into the current save slot.
    SeamEntry<void()> saveGame{"InterfaceHooks::saveGame"};
    // Asks for a load of the slot named by the settings' "LoadSlot" entry (the next
    // running tick leaves the location and loads it).
    SeamEntry<void()> requestLoadSlot{"InterfaceHooks::requestLoadSlot"};
    // The clock turns the next running tick advances at least.
    SeamEntry<void(int32_t turns)> setPendingClockTicks{"InterfaceHooks::setPendingClockTicks"};
};

// The one set of hooks; every entry empty until the game shell fills it.
InterfaceHooks& GetInterfaceHooks();
