#include "rules/arena.h"

#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/typed_value.h"
#include "foundation/random_int.h"
#include "foundation/shared_string.h"
#include "rules/game_episode.h"
#include "rules/logic_lists.h"

namespace {

// A random entry of a list that is not empty.
Atom RandomEntry(const AtomArray& list) {
    return list[RandomInt(0, list.Count() - 1)];
}

// A new instance of the definition, made with no creation argument; null when
// the name has no definition.
DbObject* NewInstance(Atom name) {
    return DbCreateInstance(name, kTypeInvalid, 0);
}

// The exit back out of the arena: leads to the destination and its arrival
// spot, open in every part of the day, on the location's "EXIT" spot.
void AddExit(DbLocation& location, DbObject* destination, Atom destinationExit) {
    DbObject* record = NewInstance(AtomOf<"EXIT">());
    if (!ObjectPtr(record).IsFamily(AtomOf<"exit">())) return;
    auto* exit = static_cast<DbExit*>(record);
    exit->SetGenerated(true);
    exit->Destination = destination;
    exit->DestinationExit = destinationExit;
    AddRecordOnce(location.Exits, exit);
    exit->TakeFreeSpot(AtomOf<"EXIT">(), AtomOf<"default">());
    exit->TimeFlags = 15;
}

// A creature enters the location (its own move operation) and takes a free
// monster spot, then one of the spots the template may name after its
// definition.
void PlaceCreature(DbObject* creature, DbLocation& location, Atom name) {
    if (!creature) return;
    creature->Use(&location);
    creature->TakeFreeSpot(AtomOf<"monster">(), AtomOf<"default">());
    creature->TakeFreeSpot(name, AtomOf<"default">());
}

// Crowds and boss groups: one new instance per name, made anew at the world
// level, then placed; a crowd places its members and stays where it is.
void AddCreatures(DbLocation& location, const AtomArray& names) {
    for (Atom name : names) {
        DbObject* creature = NewInstance(name);
        if (!creature) continue;
        // The generators read the level of a FLOAT argument from WorldLevel.
        DbRegenerateObject(creature, kTypeFloat, 0);
        if (ObjectPtr(creature).IsFamily(AtomOf<"crowd">())) {
            // A copy: a member's move may change the crowd's lists.
            const RecordArray* members = GetProperty(creature, AtomOf<"Members">()).AsReferences();
            const RecordArray placed = members ? *members : RecordArray();
            for (DbObject* member : placed)
                PlaceCreature(member, location, name);
        } else {
            PlaceCreature(creature, location, name);
        }
    }
}

}  // namespace

void ArenaRules::Build(DbArena& arena, DbObject* destination, Atom destinationExit) {
    const Atom theme = arena.Theme.Count() > 0 ? RandomEntry(arena.Theme) : AtomOf<"ruins">();
    const Atom templateName = AtomTable::InternString(SharedString("ARENA_").Concat(theme.Text()));
    DbObject* built = NewInstance(templateName);
    arena.Location = built;
    if (!ObjectPtr(built).IsFamily(AtomOf<"location">())) return;
    auto* location = static_cast<DbLocation*>(built);
    location->SetGenerated(true);
    location->IsArena = 1;

    AddExit(*location, destination, destinationExit);

    // One crowd (Crowd3 half of the time) and one boss group.
    const AtomArray* crowds[] = {&arena.Crowd2, &arena.Crowd3, &arena.Crowd1};
    const AtomArray* bosses[] = {&arena.Boss2, &arena.Boss3, &arena.Boss1};
    AtomArray creatures = *crowds[RandomInt(0, 2)];
    creatures.MakeUnique();
    creatures.AppendAll(*bosses[RandomInt(0, 2)]);
    AddCreatures(*location, creatures);

    for (Atom name : arena.Props) {
        DbObject* prop = NewInstance(name);
        if (!ObjectPtr(prop).IsFamily(AtomOf<"prop">())) continue;
        prop->Use(location);
        prop->TakeFreeSpot(AtomOf<"PROPS">(), name);
        prop->TakeFreeSpot(name, AtomOf<"default">());
    }
    for (int32_t i = 0, n = arena.PropsRandom.Count(); i < n; ++i) {
        const Atom name = RandomEntry(arena.PropsRandom);
        DbObject* prop = NewInstance(name);
        if (!ObjectPtr(prop).IsFamily(AtomOf<"prop">())) continue;
        prop->Use(location);
        prop->TakeFreeSpot(AtomOf<"PROPS">(), name);
    }
}
