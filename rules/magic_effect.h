#pragma once
// A magic effect: a word list taken from a record (the "EffectMacro_..." lists
// of items and spells, or a script's Craft command) parsed once into codes,
// plus a magnitude. Items carry their effects while worn, spells hand theirs
// to their targets, strikes deliver them on a hit, and characters keep lists
// of the effects acting on them. Effects are values: a copy shares the word
// and parameter lists and the MAGIC table entry.
//
// Word list (n words, at least 5):
//   0         unit word (its first letter counts)
//   1         spread word (its first letter counts)
//   2         delivery: "wear", "trap", "strike", "bfire", anything else
//   3         effect: "modulate", "damage", "cancel", anything else
//   4 .. n-2  parameters: mode letter, strength ("---" .. "+++"), then by
//             effect the target field, the element or the cancelled words
//   n-1       key word: a MAGIC table entry, or "MAGIC" for the filter match

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "rules/magic_table.h"

class DbObject;

enum EffectOperation : int32_t {
    kEffectInvalid = 0,
    kEffectModulate = 1,
    kEffectDamage = 2,
    kEffectCancel = 3,
    kEffectOther = 4,
};

enum EffectMode : int32_t {
    kModeInstant = 0,
    kModePrimary = 1,
    kModeSecondary = 2,
    kModeTertiary = 3,
    kModeStanding = 4,
};

enum EffectElement : int32_t {
    kElementNone = 0,
    kElementCold = 1,
    kElementWind = 2,
    kElementWater = 3,
    kElementElectricity = 4,
    kElementPoison = 5,
    kElementFire = 6,
};

enum EffectDelivery : int32_t {
    kDeliveryWear = 0,
    kDeliveryTrap = 1,
    kDeliveryStrike = 2,
    kDeliveryBfire = 3,
    kDeliveryOther = 4,
};

class MagicEffect {
public:
    // Builds the effect from the word list (shared, not copied). castKind is
    // the creator's kind (0 items, 1 aggressive spells, 2 other spells), base
    // the creator's power. Fewer than 5 words leave an invalid effect with
    // duration 0; an operation short of its parameters leaves an invalid
    // effect with the rules' default duration.
    void Parse(const AtomArray& words, int32_t castKind, float base);

    // Word 2 ("wear" for a shorter list), word 3 ("invalid" for a shorter
    // list), parameter 2 (-1 for fewer than 3 parameters).
    Atom GetDelivery() const;
    Atom GetEffectWord() const;
    Atom GetTargetField() const;

    // Adds the other effect into this one when the two are alike (same
    // operation, mode, delivery, unit letter and sign, then the same target
    // field, element or cancelled words); invalid and other effects absorb
    // alike newcomers without adding. False when they are not alike.
    bool MergeWith(const MagicEffect& other);
    // Whether this cancel effect weakens the effect: only worn effects, of a
    // strength within the canceller's range, carrying every word the canceller
    // lists from its fourth parameter on.
    bool CancelMatches(const MagicEffect& effect) const;
    // Weakens a matching effect by this magnitude (spread over the seconds
    // left for a lasting damage effect); one weakened to 0 or below ends.
    void CancelFrom(MagicEffect& effect) const;

    // The effect's instant action on a character: a field change, damage, or
    // the cancelling of the character's active effects.
    void ApplyTo(DbObject* character) const;
    // The effect's part in the three stages of the character's statistics:
    // primary and secondary modulations, then tertiary modulation and damage
    // per step.
    void ApplyModeP(DbObject* character) const;
    void ApplyModeS(DbObject* character) const;
    void ApplyModeT(DbObject* character) const;

    // The magnitude of an item's effect for the character that uses it.
    void ComputeMagnitude(DbObject* item, DbObject* character);
    // The same from a given percentage (spells).
    void ComputeMagnitudeFromPercent(float percent);

    // One step of 0.1 s.
    void Tick();
    // The steps left: 1 for an instant effect, else the whole steps of 0.1 s
    // in the duration, at least 1.
    int32_t GetStepCount() const;

    // The effect as it lands on the target a delivered effect reaches: worn,
    // under the entry it spawns.
    MagicEffect CopyAsWorn() const;

    // The effect's words that the MAGIC table's filters compare, with the
    // delivery word replaced when `delivery` is set.
    MagicEffectWords FilterWords(Atom delivery = Atom()) const;
    // The table's filter match for the effect (seeing `delivery` as its
    // delivery word when set); never null.
    MagicEntryHold FindMagicEntry(Atom delivery = Atom()) const;

    // A record carried with the effect, published to the crafting visual.
    DbObject* source = nullptr;
    // The word list as received (shared with the record it came from).
    AtomArray words;
    float base = 0.0f;
    // Seconds left.
    float duration = 0.0f;
    int32_t operation = kEffectInvalid;
    int32_t mode = kModeInstant;
    int32_t element = kElementNone;
    int32_t castKind = 0;
    int32_t delivery = kDeliveryWear;
    float magnitude = 0.0f;
    char spreadLetter = 0;
    char unitLetter = 0;
    // -3 .. +3; stored negated for a cancel effect.
    int32_t strength = 0;
    Atom branch;
    Atom entryName;
    // The entry a delivered effect turns into; -1 for none.
    Atom spawnName;
    // The resolved MAGIC table entry; null for an effect that never resolved.
    MagicEntryHold entry;
    // Words 4 .. n-2.
    AtomArray params;
};

using MagicEffectArray = SharedArray<MagicEffect, 8>;

// The damage of an element on a character: the resistances of the element's
// spheres soften it (halved beyond a sum of 90; per step also scaled by the
// rules' natural resistance factor and the rest taken a tenth at a time),
// and what is left drains the character's health. Nothing when the
// resistance exceeds the amount.
void ApplyElementalDamage(DbObject* character, float amount, int32_t element, bool perStep);

// The resistance the spheres give against the element: for a known element
// the sum of its spheres' resistances beyond 90, halved; scaled by the natural
// resistance factor per step. 0 for element 0 or an unknown one.
float ElementalResistance(float terran, float lunar, float solar, int32_t element, bool perStep);

// Fills the craft services through which scripts parse effects and spell
// requests copy and destroy them, and the world hooks through which magic
// objects read them. Called by InstallGameRules.
void InstallMagicEffectHooks();
