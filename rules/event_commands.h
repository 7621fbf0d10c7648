#pragma once
// The command lists of events: the small command language an event runs when
// it fires (after its triggers, quests, cost and reward), with the character it
// fired for as the context (none for the game's firing). The list is the
// event's Command field; the atom "." separates statements, empty statements
// are skipped, and a statement is chosen by its first word:
//
// clang-format off
// | statement                               | words | effect                                   |
// |-----------------------------------------|-------|------------------------------------------|
// | "lock" w...                             | 1     | LockTime 0, LockSpace empty; "time"      |
// |                                         |       | locks time, a location name joins        |
// |                                         |       | LockSpace; LockJournal = journal text    |
// | "unlock"                                | 1     | LockTime 0, LockSpace empty,             |
// |                                         |       | LockJournal -1                           |
// | "npc" C "go" P [role [group] spot]      | 4     | "GO:EVENT" at C, then its quest role and |
// |                                         |       | the walk unless the script took it over  |
// | "npc" C "return"                        | 3     | C's quest role is cleared                |
// | "item" N "go" P [[group] spot]          | 4     | the item N (or a location's items) moves |
// | "player" "item" K "go" P [[group] spot] | 5     | the context's items of kind K move       |
// | "player" "go" P [[group] spot]          | 4     | the context travels (spot group          |
// |                                         |       | "player")                                |
// | "branch" X / R X / R E X                | 2     | a script event at a world object         |
// | "invoke" R W S [args...]                | 4     | a world-object command on R              |
// clang-format on
//
// Record names are instance 0 of the definition of that name, made when it
// does not exist yet. Short statements, other first words, records of the
// wrong family and a missing context make a statement do nothing; the
// following statements still run.
//
// The quest roles are the characters' (built above the rules): they are
// reached through CommandLinks. A character travels through its own travel
// operation (Use) and an item moves through its own (Use).

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"

class DbCharacter;
class DbEvent;
class DbObject;

// What the command lists ask of the characters. With an entry empty the quest
// role stays as it is (and no travel follows).
struct CommandLinks {
    // RoleInQuest = role, then the character travels to the target.
    SeamEntry<void(DbCharacter* character, Atom role, DbObject* target)> setQuestRole{
        "CommandLinks::setQuestRole"};
    // RoleInQuest is cleared and the waypoint role chosen again.
    SeamEntry<void(DbCharacter* character)> clearQuestRole{"CommandLinks::clearQuestRole"};
};
CommandLinks& GetCommandLinks();

// The place and spot of an "item" or "player" statement.
struct CommandPlace {
    // The place record; null when none resolved ("there", a missing name, or
    // "here"/"them" without a context).
    DbObject* place = nullptr;
    // The spot group and name; -1 when not given.
    Atom group;
    Atom name;
};

// The place word at index i (0-based) of the statement: "here" is the
// context's Location, "them" the context itself, "there" no place, any other
// word the record of that name. One word after it is the spot name; two are
// the spot group and name; later words are ignored.
CommandPlace ResolveCommandPlace(const Atom* words, int32_t count, int32_t i, DbCharacter* context);

class EventCommands {
public:
    // The LockWaypt bit that a script handling "GO:EVENT" sets to take the
    // walk of an "npc" statement over.
    static constexpr int32_t kEventGoTakeover = 4;

    // Splits the event's Command list at "." and runs each statement.
    static void RunCommands(DbEvent& event, DbCharacter* context);
    // Runs one statement of `count` words.
    static void RunStatement(DbEvent& event, const Atom* words, int32_t count,
                             DbCharacter* context);
};
