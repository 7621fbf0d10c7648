#pragma once
// Arenas: a fighting ground built on the spot when a character goes through an
// exit whose "Arena" names an arena definition. The arena record (kind
// "arena") lists the themes, crowds, boss groups and props it may use; the
// build makes a new location from the template "ARENA_" + theme, gives it an
// exit that leads on to where the used exit leads, fills it with one random
// crowd and one random boss group regenerated at the world level, and places
// the props. The caller enters the built location instead of the exit's
// destination and destroys the arena record afterwards; everything built
// stays.

#include "foundation/atom.h"

class DbArena;
class DbObject;

class ArenaRules {
public:
    // Builds the arena's location and stores it in the arena's Location (null,
    // or a record that is no location, when no location could be built). The
    // location's exit leads to the destination and its arrival spot
    // destinationExit and is open all day.
    static void Build(DbArena& arena, DbObject* destination, Atom destinationExit);
};
