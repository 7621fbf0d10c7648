#pragma once
// Modifier values: where in an authored range (gold, turns, alignment,
// ability progress, attribute gain) a cost or a reward lands for a character.
// A modifier record turns the character's abilities, properties and
// attributes into a percentage; an operation word supplied with it says how
// the percentage is used:
//
// | "noclip" | the percentage is not capped at 100                      |
// | "rnd"    | the value is drawn between the minimum and the computed top |
// | "neg"    | rewards only: the percentage lowers the value             |
// | other    | no randomness, no inversion                               |
//
// Costs fall from their maximum as the percentage grows (a more able character
// pays less); rewards rise from their minimum (a more able character gets
// more). Draws come from the game's random generator.

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;
class DbModifier;
class DbObject;

// The record as a modifier; null unless it is a record of kind "modifier".
DbModifier* AsModifier(DbObject* record);

class ModifierRules {
public:
    // The modifier's percentage for the character: each counting value v with
    // its divisor d adds v / d when d >= 1.0 and v >= d (else nothing); the
    // sum, truncated toward zero to whole points, times PointPercents.
    static float ComputePercent(const DbModifier& modifier, DbCharacter& character);
    // The percentage as a fraction: capped at 100 % unless the operation is
    // "noclip"; negative percentages stay as they are.
    static float EffectiveFraction(const DbModifier& modifier, Atom operation,
                                   DbCharacter& character);
    // The cost rule, truncated toward zero: without a modifier (or a
    // character) the top is the maximum; with one, max - (max - min) x
    // fraction, held at 0 from below. "rnd" draws between min and the top,
    // any other operation takes the top.
    static int32_t CostValue(float min, float max, Atom operation, DbObject* modifier,
                             DbCharacter* character);
    // The reward rule, not truncated and not clamped: without a modifier the
    // minimum ("rnd": drawn over the whole range); with one, "neg" gives
    // max - (max - min) x fraction, "rnd" draws between min and
    // min + (max - min) x fraction, any other operation takes the latter.
    static float RewardValue(float min, float max, Atom operation, DbObject* modifier,
                             DbCharacter* character);
};
