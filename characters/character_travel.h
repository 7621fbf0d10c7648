#pragma once
// How a character changes location: travel to a location or through an exit,
// entering a location, going through an exit (which may build an arena first
// or lead to the next episode), leaving the world for the holding location
// "LINGO", quest roles, and the waypoint roles by which non-player characters
// move between places by time of day and conditions.
//
// A character is in exactly one location or none: the location's Characters
// list and the character's Location point at each other after EnterLocation.
// InstallCharacterTravel makes these the character record's travel (its Use),
// the waypoint choice the script queries and world objects reach, and the
// quest roles the event commands give (rules/event_commands.h).

#include <cstdint>

#include "foundation/atom.h"
#include "rules/event_commands.h"

class DbCharacter;
class DbObject;

class CharacterTravel {
public:
    // The takeover bit of LockWaypt for the waypoint walk: a script that
    // handles "GO" sets it to take the move over.
    static constexpr int32_t kGoTakeover = 2;
    // The takeover bit of LockWaypt for an event command's walk: a script
    // that handles "GO:EVENT" sets it to take the move over.
    static constexpr int32_t kEventGoTakeover = EventCommands::kEventGoTakeover;

    // A location is entered, an exit used; any other target (or none) does
    // nothing.
    static void Travel(DbCharacter& character, DbObject* target);
    // Moves the character into the location: an open dialog ends, the
    // scythe's gems capture their monsters, the world object leaves its spot
    // and is hidden, the old location forgets the character, the new one lists
    // it once, and the world object is shown as the new location is. A player
    // makes the game recompute its active locations. The current location
    // changes nothing.
    static void EnterLocation(DbCharacter& character, DbObject* location);
    // Goes through the exit unless it is blocked for the character: into its
    // destination (or the location of the arena it builds) at the spots
    // "EXITS"/"EXIT" and "EXITS"/DestinationExit; an exit without destination
    // that names an episode takes a player to that episode at the next world
    // link, with the time bonus carried over.
    static void UseExit(DbCharacter& character, DbObject* exit);
    // The world object leaves its spot and is hidden; the character travels to
    // "LINGO".
    static void LeaveWorld(DbCharacter& character);
    // RoleInQuest becomes the role, then the character travels to the target.
    static void SetQuestRole(DbCharacter& character, Atom role, DbObject* target);
    // RoleInQuest is cleared and the waypoint role chosen again (no "GO").
    static void ClearQuestRole(DbCharacter& character);
    // Chooses the waypoint for the part of the day and the conditions that
    // hold and goes there (with the "GO" event first when fireGo is set); a
    // character without a candidate goes to "LINGO" in the role "default".
    static void UpdateWaypointRole(DbCharacter& character, bool fireGo);
};

// Fills the character record's travel hook, the waypoint query and the event
// commands' quest roles; called by InstallCharacterServices.
void InstallCharacterTravel();
