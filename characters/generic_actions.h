#pragma once
// The generic verbs (DbActionGeneric, kind "action_generic"): the record's id
// is the verb. Perform plays the verb's animation (or, for "BRANCH", fires a
// script event and waits for it; for "PLAY", plays the animation the request
// names); Finish, when the request succeeded or accepts being interrupted
// (flagD), has the verb's effect; GetPrerequisite walks the performer up to the
// target first for the verbs that need reach.
//
// | verb              | walks first | effect at Finish                                 |
// | "PickUp"          | yes         | in reach, an item: received; result 1            |
// | "Equip"           | no          | equips or unequips the target                    |
// | "Drop"            | no          | an item: moves into the performer's location; 1  |
// | "Talk"            | yes         | a player begins a dialog with the target; 1      |
// | "Search"          | yes         | a container's reward or a dead body's belongings |
// | "Use"             | yes         | a locked prop whose Key is the instrument: opened|
// | "Goto"            | yes         | goes through the exit (or the door's exit); 1    |
// | "Shatter"         | yes         | breaks a lock by the burglary roll               |
// | "Disable"         | yes         | picks a lock by the burglary roll                |
// | "HarvestRelease"  | no          | lets a monster out of its gem                    |
// | "HarvestCapture"  | no          | catches a monster into a gem                     |
// | "HarvestReleased" | no          | the monster's side of a release                  |
// | "HarvestCaptured" | no          | the monster's side of a capture                  |
// | anything else     | no          | none                                             |

#include "database/db_root.h"

class DbActionGeneric;
class DbCharacter;
struct ActionRequest;

class GenericActions {
public:
    static void Perform(DbActionGeneric& action, DbCharacter* owner, ActionRequest& request);
    static void Finish(DbActionGeneric& action, DbCharacter* owner, ActionRequest& request);
    static void GetPrerequisite(DbActionGeneric& action, DbCharacter* owner,
                                ActionRequest& request);
};

// Whether the record's family is "exit".
bool IsExit(ObjectPtr record);

// Fills the record services' entries of the generic verbs.
void InstallGenericActions();
