#pragma once
// Script queries of characters. Every record answers the default query "ICON"
// (DbObject::ScriptQuery); characters, players and monsters first answer their
// own query words, in the order of the table in script_query.cpp, then the
// default. Words are compared as text, case-sensitively; the first match
// decides. Some words only act and answer INVALID; the others answer a view of
// one of the three shared answer cells (GetScriptAnswerCells), which the next
// query overwrites, so callers copy the value at once.
//
// What the queries ask of a character's own machinery (its combat brain,
// abilities, magic effects, world object) belongs to the characters and the
// world objects; it is reached through CharacterQueryServices, which those
// parts fill when they start. An entry left null gives the neutral answer
// (nothing done, 0, 0.0, -1, false).

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"

class DbCharacter;
class DbObject;

struct CharacterQueryServices {
    // Sets the character's focus (null clears it).
    void (*setFocus)(DbCharacter* character, DbObject* target) = nullptr;
    // The character's hostility towards another character: above 0 enemy,
    // below 0 ally, 0 neutral.
    float (*getHostility)(DbCharacter* character, DbCharacter* other) = nullptr;
    // The value of an item for the character.
    float (*getItemValue)(DbCharacter* character, DbObject* item) = nullptr;
    // The level of an ability (0 when the character does not know it) and the
    // proficiency above a level.
    int32_t (*getAbilityLevel)(DbCharacter* character, Atom ability) = nullptr;
    float (*getProficiencyOverLevel)(DbCharacter* character, Atom ability, int32_t level) = nullptr;
    void (*improveAbility)(DbCharacter* character, Atom ability, float amount) = nullptr;
    void (*improveStat)(DbCharacter* character, Atom statistic, float amount) = nullptr;
    void (*resurrect)(DbCharacter* character) = nullptr;
    void (*updateWaypointRole)(DbCharacter* character, int32_t flag) = nullptr;
    // The role the character plays now. When null the query answers
    // RoleInQuest when set and not "default", else RoleInLocation likewise,
    // else Role.
    Atom (*getEffectiveRole)(DbCharacter* character) = nullptr;
    // The combat brain: whether the way along a heading (degrees) is free; back
    // to its start; queue the ability of a school and sphere.
    bool (*isHeadingFree)(DbCharacter* character, float heading) = nullptr;
    void (*resetCombatBrain)(DbCharacter* character, int32_t flag) = nullptr;
    void (*queueAbility)(DbCharacter* character, bool fromFirstList, Atom school,
                         Atom sphere) = nullptr;
    // Drops every active magic effect of the character.
    void (*dropMagicEffects)(DbCharacter* character) = nullptr;
    // The character's spell schools for casting at random: list 0 is used
    // freely, list 1 only against its enemy.
    AtomArray (*spellSchools)(DbCharacter* character, int32_t list) = nullptr;
    // The heading in degrees of the character's world object (asked only when
    // the character has one).
    float (*proxyHeading)(DbCharacter* character) = nullptr;
    // Resolves a path argument relative to the context record. When null the
    // text is a record path (database/record_names.h); a leading '@' makes it
    // relative to the context record.
    DbObject* (*resolvePath)(Atom path, DbObject* context) = nullptr;
};

// The one set of services; every entry null until its owner fills it.
CharacterQueryServices& GetCharacterQueryServices();

// The character query words; any other word gets the default query.
TypedValue CharacterScriptQuery(DbCharacter& character, Atom name, TypedValueArray arguments,
                                DbObject* context);

// The headings of the "Freeway" direction words: "F" 0, "B" 180, "L" 240 (not
// 270), "R" 90; any other word 0.
float FreewayHeading(Atom word);
