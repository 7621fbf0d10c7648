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
// abilities, magic effects, world object) is reached through
// CharacterQueryServices, which the characters fill when they start (the world
// objects ask it too). An entry left null gives the neutral answer
// (nothing done, 0, 0.0, -1, false); the first use of each empty entry is
// noted on the standard error (foundation/seam.h).

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"

class DbCharacter;
class DbObject;

struct CharacterQueryServices {
    // Sets the character's focus (null clears it).
    SeamEntry<void(DbCharacter* character, DbObject* target)> setFocus{
        "CharacterQueryServices::setFocus"};
    // The character's hostility towards another character: above 0 enemy,
    // below 0 ally, 0 neutral.
    SeamEntry<float(DbCharacter* character, DbCharacter* other)> getHostility{
        "CharacterQueryServices::getHostility"};
    // The value of an item for the character.
    SeamEntry<float(DbCharacter* character, DbObject* item)> getItemValue{
        "CharacterQueryServices::getItemValue"};
    // The level of an ability (0 when the character does not know it) and the
    // proficiency above a level.
    SeamEntry<int32_t(DbCharacter* character, Atom ability)> getAbilityLevel{
        "CharacterQueryServices::getAbilityLevel"};
    // The character's proficiency in the ability (0.0 without it).
    SeamEntry<float(DbCharacter* character, Atom ability)> getProficiency{
        "CharacterQueryServices::getProficiency"};
    // Every item the character carries (inventory and set gems), each once.
    SeamEntry<RecordArray(DbCharacter* character)> carriedItems{
        "CharacterQueryServices::carriedItems"};
    SeamEntry<float(DbCharacter* character, Atom ability, int32_t level)> getProficiencyOverLevel{
        "CharacterQueryServices::getProficiencyOverLevel"};
    SeamEntry<void(DbCharacter* character, Atom ability, float amount)> improveAbility{
        "CharacterQueryServices::improveAbility"};
    SeamEntry<void(DbCharacter* character, Atom statistic, float amount)> improveStat{
        "CharacterQueryServices::improveStat"};
    SeamEntry<void(DbCharacter* character)> resurrect{"CharacterQueryServices::resurrect"};
    SeamEntry<void(DbCharacter* character, int32_t flag)> updateWaypointRole{
        "CharacterQueryServices::updateWaypointRole"};
    // The role the character plays now. When null the query answers
    // RoleInQuest when set and not "default", else RoleInLocation likewise,
    // else Role.
    SeamEntry<Atom(DbCharacter* character)> getEffectiveRole{
        "CharacterQueryServices::getEffectiveRole"};
    // The combat brain: whether the way along a heading (degrees) is free; back
    // to its start; queue the ability of a school and sphere.
    SeamEntry<bool(DbCharacter* character, float heading)> isHeadingFree{
        "CharacterQueryServices::isHeadingFree"};
    SeamEntry<void(DbCharacter* character, int32_t flag)> resetCombatBrain{
        "CharacterQueryServices::resetCombatBrain"};
    SeamEntry<void(DbCharacter* character, bool fromFirstList, Atom school, Atom sphere)>
        queueAbility{"CharacterQueryServices::queueAbility"};
    // Drops every active magic effect of the character.
    SeamEntry<void(DbCharacter* character)> dropMagicEffects{
        "CharacterQueryServices::dropMagicEffects"};
    // The heading in degrees of the character's world object (asked only when
    // the character has one).
    SeamEntry<float(DbCharacter* character)> proxyHeading{"CharacterQueryServices::proxyHeading"};
};

// The one set of services; every entry null until its owner fills it.
CharacterQueryServices& GetCharacterQueryServices();

// The character query words; any other word gets the default query.
TypedValue CharacterScriptQuery(DbCharacter& character, Atom name, TypedValueArray arguments,
                                DbObject* context);

// The headings of the "Freeway" direction words: "F" 0, "B" 180, "L" 240 (not
// 270), "R" 90; any other word 0.
float FreewayHeading(Atom word);
