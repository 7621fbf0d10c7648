#pragma once
// Fighting schools: the four school slots of a character's combat brain, built
// from the character's known strikes (its Strikes list) and the game's combat
// document (class "Global", name "Combat"), whose block ("school", strike)
// lists the school's "Guards" and "Strikes". Each listed move is an action of
// the character's actor, "OH:" + name for hand 0 (one-handed grip) and "TH:" +
// name for hand 1 (two-handed); its definition block names the weapons it
// serves ("Weapons", with the words "shield" and "no_shield"), its "Slot"
// (0-3) and its numbers. The brain keeps a selection (slot, hand, move) among
// them.
//
// The actor's action blocks, reaches and pose come from the character's body
// (world::CharacterLevel, the game's being its CharacterProxy); without one
// nothing is found and the slots stay empty. Nothing here writes a log line.

#include <cstdint>

#include "foundation/atom.h"

class CombatBrain;
struct SchoolHand;
struct SchoolMove;

class FightingSchools {
public:
    static constexpr int32_t kSlotCount = 4;
    static constexpr int32_t kHandCount = 2;

    // "OH:" + name for hand 0, "TH:" + name for hand 1, the name alone for any
    // other hand.
    static Atom MakeHandActionName(int32_t hand, Atom name);

    // When the owner's weapon type differs from the one the slots were built
    // for, the slots are emptied and built again from the owner's schools in
    // Strikes order: a guard goes to its slot and hand unless an earlier
    // school holds it there and this school is not preferred (its strike
    // record lists the weapon type); a strike joins the hand table of its
    // slot and hand when that has a guard, a strike already there being filled
    // again in place by a preferred school only. Then the defends and dodges
    // the actor cannot use are dropped and, in combat, the guard is announced
    // and its pose taken.
    static void RebuildSchools(CombatBrain& brain);
    // Per hand table of the slot: which moves the owner's proficiency enables,
    // their ranges and yaw limits from the actor, the reach span of the
    // enabled moves that are not short-range (a move widens it only when it
    // overlaps it) and whether any move is enabled.
    static void RefreshSchoolSlot(CombatBrain& brain, int32_t slot);
    // The selected hand table after the selected slot is refreshed: the other
    // hand, then the first available hand table of slots 0-3 is selected when
    // the selected one is unavailable; with none available the selection ends
    // at slot 3, hand 1.
    static SchoolHand& EnsureHand(CombatBrain& brain);
    // EnsureHand; a guard other than the one last announced is announced to
    // the owner's scripts ("ON", "GuardChanged").
    static void UpdateGuard(CombatBrain& brain);
    // The selected hand table. A selection outside the slots and hands is
    // brought back to the nearest one first.
    static SchoolHand& CurrentHand(CombatBrain& brain);
    // The selected move of the selected hand table when it exists and is
    // enabled; null otherwise.
    static SchoolMove* CurrentMove(CombatBrain& brain);
};
