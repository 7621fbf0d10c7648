/*
 * Keeps the tuning numbers of the rules formulas in one global object and gives each number a
 * global name as well. A single macro list is expanded here into the object's members and into
 * references bound to them, and in rules_constants.cpp into rows that pair a section and key
 * string with a member's address. RulesTable::Load writes through those addresses, so a formula
 * reading a reference sees the new number at its next read. A float or int key absent from the
 * document keeps what an earlier load left, so a return to the defaults needs the reset assignment
 * before the load.
 */
#pragma once
// The rules constants: one process-wide value per key of the rules document
// (class "Global", name "Rules"), named exactly like its key and grouped by the
// document section ("rules" block) that holds it. Each starts at its built-in
// default and changes only through RulesTable::Load. All are float except
// ClipBurglary (int) and MayDropItems (a flag read from an integer).
//
// RULES_CONSTANTS is the one list of them, in load order, section by section:
// X(section, type, key, built-in default). Everything else is made from it: the
// members of RulesConstants with their defaults, the globals by which the formulas
// read each constant (DodgeAgility, ClipBurglary ...), which name the members of
// TheRulesConstants, and the table rows that RulesTable::Load walks. Adding a
// constant is adding its line. Every constant goes back to its default with
//
//   TheRulesConstants = RulesConstants();

#include <cstdint>

// The section and key words are also turned into the strings that Load looks up, so renaming a key
// here changes the document entry it is read from as well as the C++ name. A key must be unique
// across all sections, because every key becomes a member of the same struct and a global. Rows of
// one section stay together because Load rewinds and searches for the block again whenever the
// section differs from the previous row's. Each line but the last needs its closing backslash, and
// a // comment inside the list would swallow the lines joined after it.
#define RULES_CONSTANTS(X)                                        \
    X(Combat, float, DamageModifier, 0.5f)                        \
    X(Combat, float, DodgeModifier, 0.85f)                        \
    X(Combat, float, AttackAgility, 0.005f)                       \
    X(Combat, float, AttackConcentration, 0.0025f)                \
    X(Combat, float, SpeedWeaponBonus, 0.5f)                      \
    X(Combat, float, SpeedWeaponWeight, 39.0f)                    \
    X(Combat, float, SpeedWeaponBalance, 0.1f)                    \
    X(Combat, float, SpeedWeaponGrip, 0.1f)                       \
    X(Combat, float, SpeedTwoHandedWeight, 0.4f)                  \
    X(Combat, float, InitiativeOffset, 300.0f)                    \
    X(Combat, float, InitiativeDivide, 200.0f)                    \
    X(Combat, float, InitiativeClip, 1.5f)                        \
    X(Combat, float, DamageFractionMin, 0.5f)                     \
    X(Combat, float, DamageBonusWeight, 1.0f)                     \
    X(Combat, float, DamageBonusSpeed, 5.0f)                      \
    X(Combat, float, DamageBonusWeapon, 0.2f)                     \
    X(Combat, float, DamageBonusBalance, 0.2f)                    \
    X(Combat, float, DamageBonusGrip, 0.2f)                       \
    X(Combat, float, DamageHitMin, 0.5f)                          \
    X(Combat, float, DamageHitMax, 1.1f)                          \
    X(Combat, float, DodgeAgility, 0.005f)                        \
    X(Combat, float, DodgeIntelligence, 0.0025f)                  \
    X(Combat, float, DodgePerception, 0.00125f)                   \
    X(Combat, float, DodgeSpeed, 0.15f)                           \
    X(Combat, float, BashingWeapon, 1.0f)                         \
    X(Combat, float, BashingStrength, 1.0f / 6.0f)                \
    X(Combat, float, PiercingWeapon, 1.0f)                        \
    X(Combat, float, PiercingStrength, 1.0f / 9.0f)               \
    X(Combat, float, PiercingWillpower, 1.0f / 18.0f)             \
    X(Combat, float, ArmorItemBonus, 0.25f)                       \
    X(Combat, float, ClipStrike, 0.01f)                           \
    X(Combat, float, ClipStrikeSchool, 0.5f)                      \
    X(Combat, float, ClipDodge, 0.01f)                            \
    X(Combat, float, ClipDefend, 0.01f)                           \
    X(Combat, float, ClipDefendSkill, 0.5f)                       \
    X(Combat, float, BlockSpeedBonus, 0.9f)                       \
    X(Combat, float, BlockProbMin, 0.1f)                          \
    X(Combat, float, BlockProbMax, 0.6f)                          \
    X(Combat, float, PerceptionMin, 5.0f)                         \
    X(Combat, float, PerceptionDropRangeUnit, 40.0f)              \
    X(Combat, float, PerceptionModHear, 1.0f / 110.0f)            \
    X(Combat, float, PerceptionModSee, 0.01f)                     \
    X(Combat, float, SoakLimit, 5.0f)                             \
    X(Combat, float, SpeedMinAbsoluteStrike, 0.7f)                \
    X(Combat, float, SpeedMinAbsoluteDodge, 0.8f)                 \
    X(Combat, float, SpeedMinAbsoluteDefend, 0.8f)                \
    X(Building, float, DistributeCombatSpiritual, 0.05f)          \
    X(Building, float, DistributeCombatCorporeal, 0.2f)           \
    X(Building, float, DistributeCombatSchool, 0.5f)              \
    X(Building, float, DistributeMonsterSpiritual, 0.5f)          \
    X(Building, float, DistributeMonsterCorporeal, 0.5f)          \
    X(Building, float, DistributeMonsterSphere, 0.5f)             \
    X(Building, float, GainCurveAbility, 5.0f)                    \
    X(Building, float, GainCurveStat, 1.0f)                       \
    X(Building, float, GainCurveAspect, 1.0f)                     \
    X(Building, float, GainFactorHarvesting, 1.0f)                \
    X(Building, float, GainFactorShatter, 0.1f)                   \
    X(Building, float, GainFactorDisable, 0.1f)                   \
    X(Building, float, GainFactorSpellEnhancement, 2.0f)          \
    X(Building, float, GainFactorSpellAggressive, 1.0f)           \
    X(Building, float, GainFactorSpellIntelligence, 0.02f)        \
    X(Harvesting, float, LevelCostResurrection, 25.0f)            \
    X(Harvesting, float, SkillBonusLevel, 0.05f)                  \
    X(Harvesting, float, HealthMin, 20.0f)                        \
    X(Harvesting, float, RangeMin, 300.0f)                        \
    X(Harvesting, float, RangePerSkillLevel, 200.0f)              \
    X(Harvesting, float, TrapSizeFactor, 0.01f)                   \
    X(Harvesting, float, PurityHealingFactor, 0.004f)             \
    X(Harvesting, float, AlignmentPenalty, 10.0f)                 \
    X(Magic, float, SpellRangeFactor, 2.0f)                       \
    X(Magic, float, ItemFocusAmplifier, 0.005f)                   \
    X(Magic, float, ItemPowerAmplifier, 0.005f)                   \
    X(Magic, float, ItemRangeAmplifier, 0.005f)                   \
    X(Magic, float, ConsistencyMin, 0.2f)                         \
    X(Magic, float, ConsistencyMax, 3.0f)                         \
    X(Magic, float, AlignmentBonus, 0.25f)                        \
    X(Magic, float, DefaultMagicDuration, 30.0f)                  \
    X(Magic, float, NaturalResistanceFactor, 0.2f)                \
    X(Character, float, AspectAffinity, 10.0f)                    \
    X(Character, float, HealthGrow, 0.05f)                        \
    X(Character, float, StaminaFillNormal, 0.5f)                  \
    X(Character, float, StaminaFillDefend, 0.25f)                 \
    X(Character, float, StaminaFillRecover, 0.05f)                \
    X(Character, float, StaminaFillMove, 0.25f)                   \
    X(Character, float, StaminaLimitFill, 1.0f)                   \
    X(Character, float, StaminaLimitFillLow, 0.5f)                \
    X(Character, float, Acrobatics1SpeedMove, 1.0f / 300.0f)      \
    X(Character, float, Acrobatics2Fluidity, 1.0f)                \
    X(Character, float, Acrobatics3SpeedStrike, 1.0f / 600.0f)    \
    X(Character, float, Ranger1StaminaGrow, 0.05f)                \
    X(Character, float, Ranger2Recovery, 1.0f)                    \
    X(Character, float, Ranger3StaminaLimitGrow, 0.01f)           \
    X(Character, float, Defense1Dodge, 0.005f)                    \
    X(Character, float, Defense2ACSide, 0.01f)                    \
    X(Character, float, Defense3ACFront, 0.01f)                   \
    X(Character, float, StaminaLimitCostTurn, 3.0f)               \
    X(Character, float, ShatterBonusDamage, 1.0f / 3.0f)          \
    X(Character, float, ShatterLevelProgression, 30.0f)           \
    X(Character, float, ShatterDifficulty, 1.0f / 3.0f)           \
    X(Character, float, DisableBonusAgilityIntelligence, 0.25f)   \
    X(Character, float, DisableLevelProgression, 40.0f)           \
    X(Character, float, DisableDifficulty, 0.3125f)               \
    X(Character, float, MaxSpeedMoveNatural, 1.5f)                \
    X(Character, float, MaxSpeedMoveSkill, 1.0f)                  \
    X(Character, float, MaxSpeedMove, 4.0f)                       \
    X(Character, int32_t, ClipBurglary, 6)                        \
    X(Character, float, RewardLuckFactor, 0.5f)                   \
    X(Character, bool, MayDropItems, false)                       \
    X(Chargen, float, RankResistance, 0.1f)                       \
    X(Chargen, float, RankSphere, 0.2f)                           \
    X(Chargen, float, RankAspect, 0.3f)                           \
    X(Chargen, float, BonusResistance, 1.0f / 15.0f)              \
    X(Chargen, float, BonusSphere, 1.0f / 15.0f)                  \
    X(Chargen, float, BonusAspect, 1.0f / 3.0f)                   \
    X(Chargen, float, MaxUnique, 1.2f)                            \
    X(Chargen, float, MaxBoss, 1.1f)                              \
    X(Chargen, float, MaxLeader, 1.05f)                           \
    X(Chargen, float, ProficiencyUnit, 35.0f)                     \
    X(Chargen, float, LevelDownAspect, 0.7f)                      \
    X(Chargen, float, LevelDownSphere, 0.8f)                      \
    X(Chargen, float, LevelDownAspectMin, 10.0f)                  \
    X(Chargen, float, LevelDownSphereMin, 15.0f)                  \
    X(Chargen, float, ItemLevelFactorQuality, 20.0f)              \
    X(Chargen, float, ItemLevelFactorLevel, 0.5f)                 \
    X(Attributes, float, FluidityAgility, 0.2f)                   \
    X(Attributes, float, RecoveryHealth, 0.2f)                    \
    X(Attributes, float, RecoveryConcentration, 0.1f)             \
    X(Attributes, float, ResistanceStrength, 0.01f)               \
    X(Attributes, float, ResistanceWillpower, 0.02f)              \
    X(Attributes, float, StaminaGrowHealth, 0.01f)                \
    X(Attributes, float, StaminaGrowStrength, 1.0f / 150.0f)      \
    X(Attributes, float, StaminaLimitGrowHealth, 0.002f)          \
    X(Attributes, float, StaminaLimitGrowStrength, 1.0f / 900.0f) \
    X(Attributes, float, SpeedMoveAgility, 0.001f)                \
    X(Attributes, float, SpeedCastIntelligence, 1.0f / 350.0f)    \
    X(Attributes, float, SpeedCastConcentration, 1.0f / 450.0f)   \
    X(Attributes, float, PersistenceWillpower, 1.0f / 350.0f)     \
    X(Attributes, float, PersistenceHealth, 1.0f / 450.0f)

// Every constant, each starting at its built-in default.
struct RulesConstants {
// Turns one list entry into a member with a default initializer: X(Character, int32_t,
// ClipBurglary, 6) becomes "int32_t ClipBurglary = 6;". The section is unused here but must remain
// a parameter, since the list passes four arguments to whatever macro it is given. The semicolon
// belongs to this macro because the list puts no separator between entries, which lets the row
// macro end its entries with a comma instead. The default is pasted in as written, so fractions
// need float operands: 1.0f / 3.0f gives about 0.333, while 1 / 3 would be integer division and
// give 0.
#define RULES_CONSTANT_MEMBER(section, type, key, value) type key = value;
    // Every member gets an initializer, so a plain RulesConstants object is never partly
    // uninitialized, and assigning a fresh one over TheRulesConstants restores all values in
    // place. The object's address does not change in that assignment, so the row pointers and the
    // references below stay valid. A type used in the list must be float, int32_t or bool: the
    // table takes each member's address through a Row overload for exactly those pointer types,
    // and another type, such as double, fails to compile there until a Row overload, a
    // RulesConstantRow pointer and a branch in Load are added for it.
    RULES_CONSTANTS(RULES_CONSTANT_MEMBER)
#undef RULES_CONSTANT_MEMBER
};

// The live values, written only by RulesTable::Load.
extern RulesConstants TheRulesConstants;

// Each constant under its own name, as the formulas read it.
#define RULES_CONSTANT_NAME(section, type, key, value) inline type& key = TheRulesConstants.key;
// These are references, not copies: DodgeAgility and TheRulesConstants.DodgeAgility are the same
// float, 0.005 until a load or an assignment changes it. Code that saves a value in its own
// variable, or precomputes something from it, does not follow a later reload and has to read the
// name again. Being inline, each reference is one entity however many source files include this
// header, so there are no duplicate definitions at link time. The references are not const, so
// assigning to one by mistake compiles and changes the number for every formula. The names are in
// the global namespace, where a local variable or parameter of the same name hides the constant.
RULES_CONSTANTS(RULES_CONSTANT_NAME)
#undef RULES_CONSTANT_NAME
