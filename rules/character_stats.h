#pragma once
// The character's statistics: the derived values computed from its definition
// values (spheres, resistances, focuses, aspects, natural armour), the per-tick
// refill of its meters, the perception tests, the diminishing gain curves, the
// split of combat gains, attitude changes and the luck-widened random index.
// They are operations of the character record written as free functions over
// it; they read the rules constants (rules/rules_constants.h) by name.
//
// Order of a full recomputation (the character's own code runs it, with the
// items' and the magic effects' steps between): ResetStatistics,
// ComputeAttributes, ComputeDerivedStatistics, ApplySkillBonuses,
// FinishStatistics. Nothing here keeps state between calls or allocates.
//
// What the formulas need of the combat brain (its running priority) and of the
// character's abilities comes through GameServices and CharacterQueryServices;
// with those empty a character counts as idle and knows no ability.
//
// None of these leaves NaN behind: rules or character values of 0 that the
// formulas divide by are handled where they are divided by (see each).

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;

// The running priority of the character's combat brain (0 when idle or when no
// brain answers). 2 move, 3 scripted action, 4 strike, 6 cast, 7 defend,
// 8 dodge, 9 recovery, 10 generic action.
int32_t RunningPriorityOf(DbCharacter& character);

// ---- recomputation steps

// The working values back to their definitions and the derived values to
// their starting points. Level stays as the previous FinishStatistics left it
// (it scales the natural armour).
void ResetStatistics(DbCharacter& character);
// Strength, Agility, HealthMax (corporeal aspect) and Willpower, Intelligence,
// ConcentrationMax (spiritual aspect) from the working spheres, each divided by
// the rules constant AspectAffinity. An affinity that is not positive is a
// broken rules value: the built-in default is used instead, so the attributes
// stay finite.
void ComputeAttributes(DbCharacter& character);
// Fluidity, Recovery, resistances, stamina growth, speeds, Persistence and the
// armour ranges of the worn clothing, from the attributes.
void ComputeDerivedStatistics(DbCharacter& character);
// The bonuses of the character's skills, in list order ("SKL_Observation",
// "SKL_Stealth", "SKL_Acrobatics", "SKL_Ranger"; others add nothing here).
void ApplySkillBonuses(DbCharacter& character, const AtomArray& skills);
// Speeds capped at MaxSpeedMove, then Level from the definition values.
void FinishStatistics(DbCharacter& character);

// ---- meters

// Once per game tick of a living character: stamina by the brain's running
// priority, the stamina limit on every hundredth tick of the game record,
// health and concentration. Each meter ends at most 100.
void UpdateStamina(DbCharacter& character);
// Health lost to a drain of `amount` (a hundredth of the maximum per unit):
// nothing while dead; a stamina limit below 1 drops Health to 0; otherwise the
// drain is divided by ConcentrationMax (a character that is not a monster, in
// an arena) or by HealthMax. Against a maximum of 0 or less a positive drain
// takes Health to 0 (it kills, as the division would) and any other drain
// leaves Health as it was; so does a drain that is not a number. No lower
// bound otherwise: death follows in the character's frame update.
void DrainHealth(DbCharacter& character, float amount);

// ---- perception

// Stealth lessened by what the character is doing: a strike, cast, defence or
// dodge by 200, a move or generic action by 100, never below 0.
float GetEffectiveStealth(DbCharacter& character);
// Whether the observer sees / hears the target at the perception band (0
// nearest to 4 farthest). A target whose Transparency is 1 or more is never
// seen.
bool CanSee(DbCharacter& observer, DbCharacter& target, int32_t band);
bool CanHear(DbCharacter& observer, DbCharacter& target, int32_t band);

// ---- gains

// The increase that an offered gain g makes on a value v: g itself below the
// curve constant C, beyond it two halves, each weighted by C over the value it
// lands on. A constant of 0 or less gives no increase at or above it (the limit
// of the curve as C falls to 0), never NaN.
float GainCurve(float curve, float value, float gain);
float AbilityGainCurve(float value, float gain);  // C = GainCurveAbility
float StatGainCurve(float value, float gain);     // C = GainCurveStat
float AspectGainCurve(float value, float gain);   // C = GainCurveAspect

// The attitude of the character toward players moves by delta, widened (a
// rise) or narrowed (a fall) by the actor's manipulation bonus. Not clamped.
void ChangeAttitude(DbCharacter& character, DbCharacter& actor, float delta);
// The actor's manipulation bonus against another alignment, 0 to 100.
float GetManipulationBonus(DbCharacter& actor, float otherAlignment);
// A combat gain split over the aspects and the school's ability; a monster
// puts its share into aspects and spheres (weighted by its home gem).
void DistributeCombatGain(DbCharacter& character, Atom ability, float gain);

// A random index into a list of n entries, widened by a positive luck (the
// last entry takes every overshoot) and narrowed by a negative one. n of 0
// gives -1.
int32_t RollLuckyIndex(float luck, int32_t n);
