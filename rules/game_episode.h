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
// The name atom of the episode that world linking started last, whose movie
// the game session has played for the entering player (then set back to -1);
// -1 when none.
extern int32_t PendingMovie;
// The world level at which generated characters, items, rewards and arenas
// are made: DifficultyLevel + DifficultyOffset.
extern float WorldLevel;
// The server settings' "Level" value given to the game start.
extern float DifficultyOffset;

class GameEpisodes {
public:
    // Stores the episode name to start at the next world switch.
    static void RequestEpisode(Atom episode);
    // Takes and clears the requested episode; when a definition's name begins
    // with it: the world is reset, the first such definition's instance 0 is
    // linked when it is an episode, and the active locations are recomputed.
    static void StartPendingEpisode(DbGame& game);
    // Clears the world of everything that does not travel with the players.
    static void ResetForEpisode(DbGame& game);
    // Links the loaded world for play with the episode (see the steps in the
    // source); ends with the game record's OnCreated.
    static void LinkWorld(DbGame& game, DbObject* episode);
};

// Fills the game record's hooks (GameRecordHooks) with the clock, the frame
// and world linking of the rules, and the item templates' hook with the item
// generator. Called once at start-up, before the game
// record is created or loaded.
void InstallGameRules();
