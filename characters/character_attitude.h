#pragma once
// Whether one character treats another as an enemy, a friend or neither, and
// how the player interface labels what a character looks at.
//
// Attitude values: +1 hostile, -1 friendly, 0 neutral (players, monsters and
// attitude changes work on the same scale: positive means hostile). The
// attitude is the character's own view; the hostility is the attitude
// overruled by the character's forced lists (ForcedEnemy first, ForcedAlly
// second).

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;
class DbObject;

// The role the character plays now: RoleInQuest when set, else RoleInLocation
// when set, else Role; "default" in either of the first two means Role.
Atom GetEffectiveRole(DbCharacter& character);

// The attitude of `self` toward `other`, by the kind of `self`: a player takes
// other's hostility toward it; a monster sides with its controller, or without
// one is hostile to everything but free monsters; any other character:
//   1. other's Enemy is self: +1;
//   2. other is a player: by self's effective role ("enemy" +1, "ally" -1,
//      else 0);
//   3. other is a monster: +1 when self is in other's ForcedEnemy, -1 in its
//      ForcedAlly, else the monster's own attitude toward self;
//   4. else +1 when one of the two plays "enemy" and the other "ally", else 0.
// Controllers that lead back to themselves are data faults: past a nesting
// depth the answer is neutral instead of running the stack out.
float GetAttitude(DbCharacter& self, DbCharacter& other);
// +1 when other is in self's ForcedEnemy, else -1 when in its ForcedAlly, else
// the attitude.
float GetHostility(DbCharacter& self, DbCharacter& other);
// The same with self's kind (GetKind) given, for one character asked about
// many others: the perception asks it for every contact, every tick.
float GetAttitudeOfKind(DbCharacter& self, Atom kind, DbCharacter& other);
float GetHostilityOfKind(DbCharacter& self, Atom kind, DbCharacter& other);

// The word of the player interface for the target: "Self"; for an item by its
// holder "EquipmentSelf", "EquipmentEnemy", "EquipmentAlly" or "Equipment";
// for a living character "Enemy" or "Ally"; -1 for anything else (a neutral
// or dead character, an item lying in a location, exits, props, null).
Atom ClassifyTarget(DbCharacter& self, DbObject* target);

// Whether the record is a player (kind "player").
bool IsPlayerRecord(DbObject* record);
