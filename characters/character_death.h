#pragma once
// A character's death and its return, and the per-tick step that notices a
// character whose health ran out.

#include "foundation/atom.h"

class DbCharacter;

// The character dies: a killer is credited when it died in combat (a
// controlled monster's kill goes to its controller; the killer's world object
// hears ("ON", "Kill"); the lose or win trigger fires for the player), its
// magic effects are dropped, its pools emptied, IsDead set, its brain leaves
// combat with no enemy or focus, the records that depend on it are
// invalidated, its world object leaves its spot in the pose "POSE_DEAD" and
// hears ("ON", event) — "Death" for the invalid atom. Does not test IsDead:
// its callers do.
void Die(DbCharacter& character, Atom event);
// Die(event) when Health is at or below 0 and the character is not dead yet.
void CheckDeath(DbCharacter& character, Atom event);
// Back to life with the four pools at 100 whatever their maxima, the pose
// "DEFAULT", ("OFF", "Death") to the world object and the dependents
// invalidated.
void Resurrect(DbCharacter& character);

// The character's second per-tick step: nothing while dead; the brain's tick
// while the world object is shown and LockBehavior is 0; then the death of a
// character whose Health ran out (with the event "Death"), once.
void FrameUpdate(DbCharacter& character);
