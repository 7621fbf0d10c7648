#include "rules/arena.h"

#include "database/db_world.h"

void ArenaRules::Build(DbArena& arena, DbObject* destination, Atom destinationExit) {
    (void)destination;
    (void)destinationExit;
    arena.Location = nullptr;
}
