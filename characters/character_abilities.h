#pragma once
// What a character knows: its abilities (skills, strikes and spells, by the
// names of their action records) with a proficiency each, kept as the parallel
// lists AbilityNames and AbilityProfs, and the run-time lists sorted from them
// (Skills, Strikes, QuestSkills, Spells, SpellSchools, AggressiveSchools).
//
// An ability's level grows by one every 100 points of proficiency:
// trunc(proficiency) / 100 + 1 (99.9 is level 1, 100 level 2, 250 level 3); an
// ability the character does not know has level 0.

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;

class CharacterAbilities {
public:
    // Learns the ability of that name (its record, made from its definition
    // when absent, must be an action). A spell teaches every spell of its
    // School, in the database's order; any other ability only itself. A new
    // ability starts at proficiency 1.0; one already known stays as it is. The
    // run-time lists are rebuilt afterwards.
    static void LearnAbility(DbCharacter& character, Atom name);
    // The proficiency of a known ability grows by the ability gain curve of
    // the amount; an unknown ability changes nothing.
    static void ImproveAbility(DbCharacter& character, Atom name, float amount);
    // A FLOAT field of the character grows by the aspect gain curve
    // ("AspectCorporeal", "AspectSpiritual") or the statistic gain curve (any
    // other field); other kinds and names that are no field change nothing.
    static void ImproveStat(DbCharacter& character, Atom name, float amount);
    // Rebuilds the run-time lists from AbilityNames, in its order, after
    // extending AbilityProfs to its length with 0.0; the combat brain then
    // loads its fighting schools again.
    static void RebuildAbilityLists(DbCharacter& character);

    // The proficiency of the ability; 0.0 when unknown.
    static float GetProficiency(const DbCharacter& character, Atom ability);
    // The ability's level; 0 when unknown.
    static int32_t GetAbilityLevel(const DbCharacter& character, Atom ability);
    // The proficiency above the start of the required level (proficiency -
    // (required x 100 - 100)); 0.0 while the ability is below that level.
    static float GetProficiencyOverLevel(const DbCharacter& character, Atom ability,
                                         int32_t required);
    // GetProficiencyOverLevel for the required levels 1 .. count into
    // out[0 .. count), from one search of the ability list (the magic effects
    // ask the lore's three levels of every character each frame).
    static void GetProficiencyOverLevels(const DbCharacter& character, Atom ability, float* out,
                                         int32_t count);
    // The level of a proficiency.
    static int32_t LevelOf(float proficiency);
};
