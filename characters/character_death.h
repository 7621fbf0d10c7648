#pragma once
// A character's death and its return. The character's per-frame step
// (CharacterRecord::FrameUpdate) notices a character whose health ran out.

#include "foundation/atom.h"

class DbCharacter;

// The character dies: a killer is credited when it died in combat (a
// controlled monster's kill goes to its controller; the killer's world object
// hears ("ON", "Kill"); the lose or win trigger fires for the player), its
// magic effects are dropped, its pools emptied, IsDead set, its brain leaves
// combat with no enemy or focus, the records that depend on it are
// invalidated, its world object leaves its spot in the pose "POSE_DEAD" and
// hears ("ON", event) — "Death" for the invalid atom; a monster held in a gem
// then gets its Resurrection count (MonsterRecord::OnDied). Does not test
// IsDead: its callers do.
void Die(DbCharacter& character, Atom event);
// Die(event) when Health is at or below 0 and the character is not dead yet.
void CheckDeath(DbCharacter& character, Atom event);
// Back to life with the four pools at 100 whatever their maxima, the pose
// "DEFAULT", ("OFF", "Death") to the world object and the dependents
// invalidated.
void Resurrect(DbCharacter& character);
