#pragma once
// The character record's own operations (the record class, DbCharacter, is
// the database's; its virtual operations run these through
// CharacterRecordHooks): the after-create step that prepares a character for
// play, reset, invalidation, the part-of-day and per-frame steps, focus and
// enemy. InstallCharacterServices (characters/character_services.h) fills the
// hooks.

#include "foundation/atom.h"

class DbCharacter;
class DbObject;

class CharacterRecord {
public:
    // After creation and after every load (the record root's own step has
    // run): the lore values become 0; the per-entry columns grow to their
    // leading list (OnPlayerContactRange with 4 and OnPlayerContactFilter
    // with "none" to OnPlayerContactEvents; WayptConditions with "true",
    // WayptTimeFlags with 15, WayptRoles and WayptSpots with "default" to
    // WayptLocations; a longer column keeps its length); a waypoint table
    // makes the character a dependent of each condition record it names and
    // puts it on the game's ObjectsOnTime; the base statistics (reset,
    // attributes, derived values; the finish once the ability lists are
    // rebuilt and the inventory's Location set), a new world object
    // (RebuildProxy; during a load once the character's values are in,
    // DbDeferProxy); ChatLast -1.
    static void OnCreated(DbCharacter& character);
    // The world object (a CharacterProxy) is made anew from the fields as
    // they are.
    static void RebuildProxy(DbCharacter& character);
    // Before a load overwrites the fields: every item listed in Inventory is
    // destroyed.
    static void Reset(DbCharacter& character);
    // False while dead; otherwise the waypoint role is chosen again (with the
    // "GO" event) and the answer is true.
    static bool Invalidate(DbCharacter& character);
    // A character that is not a player chooses its waypoint role again.
    static void OnPartOfDay(DbCharacter& character);
    // The first per-frame step of a living character: statistics and stamina,
    // focus and enemy, its utilities' frames, the brain's frame step (while
    // its world object is shown and LockBehavior is 0), the scythe's gems.
    static void OnFrame(DbCharacter& character);
    // The second: the brain's tick (on the same terms), then death (with the
    // event "Death") once Health is at or below 0; a dead character does
    // nothing, so death comes once.
    static void FrameUpdate(DbCharacter& character);
    // The full recomputation of the statistics, in the order of the rules'
    // steps: reset, attributes, derived values, the skills' bonuses, finish.
    // The equipped items' and the magic effects' steps join it between these
    // once items and magic are built.
    static void RecomputeStats(DbCharacter& character);

    // The new focus is the target when the character can take it, else none;
    // the changes are told to the world objects ("ON"/"OFF" "Focus" and, for
    // a player, "PlayerFocus"), then the enemy follows the focus.
    static void SetFocus(DbCharacter& character, DbObject* target);
    // Enemy becomes the candidate when it is a living character towards which
    // the character is hostile, else none; a change fires "ON"/"OFF" "Enemy".
    static void UpdateEnemy(DbCharacter& character, DbObject* candidate);
};
