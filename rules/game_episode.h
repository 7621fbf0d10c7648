#pragma once
// Episodes and world linking. An episode record names the locations,
// characters, shops and story items of one chapter, the time it allows and
// where the players start. World linking binds the loaded records into a
// playable world for an episode; a requested episode is started at the game
// session's next world switch, after the world was reset to the players and
// what they carry.

#include <cstdint>

#include "foundation/atom.h"

class DbGame;
class DbObject;

// The episode to start at the next world switch; -1 when none.
extern Atom RequestedEpisode;
// The name of the episode that world linking started last; the game session
// plays its movie for the next player that enters the world and sets it back
// to -1. -1 when none.
extern Atom LinkedEpisodeName;
// The world level at which generated characters, items, rewards and arenas
// are made: DifficultyLevel + DifficultyOffset.
extern float WorldLevel;
// The server settings' "Level" value given to the game start.
extern float DifficultyOffset;

class GameEpisodes {
public:
    // Stores the episode name to start at the next world switch.
    static void RequestEpisode(Atom episode);
    // Takes and clears the requested episode. The first definition (in the
    // registry's order) whose name begins with it must make an episode: then
    // the world is reset, that episode's instance 0 is linked and the active
    // locations are recomputed. A request that matches nothing, or whose first
    // match is not an episode, is dropped with a log line and changes nothing.
    static void StartPendingEpisode(DbGame& game);
    // Clears the world of everything that does not travel with the players:
    // what the players reach through their references (locations, exits and
    // episodes left out), the game record and the weather stay, every other
    // live record is destroyed.
    static void ResetForEpisode(DbGame& game);
    // Links the loaded world for play with the episode (see the steps in the
    // source); ends with the game record's OnCreated.
    static void LinkWorld(DbGame& game, DbObject* episode);
};

// Fills the game record's hooks (GameRecordHooks) with the start, the clock and
// the frame of the rules, and the item templates' hook with the item generator.
// Called once at start-up, before the game record is created or loaded.
void InstallGameRules();
