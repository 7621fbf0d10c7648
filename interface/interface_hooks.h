#pragma once
// What the player interface asks of the game session above it: the interface
// commands that save, load and reset the game, saving before the game is quit, and
// the clock turns of the console's wait commands. The game shell fills these entries
// when the server starts; tests fake them. With an entry left null the command that
// needs it does nothing.

#include <cstdint>

struct InterfaceHooks {
    // The interface commands "savegame", "loadgame" and "quitgame": save into or
    // load the named slot (a slot name the session refuses saves or loads nothing),
    // and reset the game.
    void (*saveSlotNamed)(const char* slot) = nullptr;
    void (*loadSlotNamed)(const char* slot) = nullptr;
    void (*resetGame)() = nullptr;
    // Saves the game into the current save slot.
    void (*saveGame)() = nullptr;
    // Asks for a load of the slot named by the settings' "LoadSlot" entry (the next
    // running tick leaves the location and loads it).
    void (*requestLoadSlot)() = nullptr;
    // The clock turns the next running tick advances at least.
    void (*setPendingClockTicks)(int32_t turns) = nullptr;
};

// The one set of hooks; every entry null until the game shell fills it.
InterfaceHooks& GetInterfaceHooks();
