#pragma once
// The events: the story's unit of action. An event knows when it may happen
// (its condition, its sub-events, the quests it starts and ends, the time it
// needs, the cost it asks) and what happens when it fires. Fire fires it for
// the whole game (no cost, no reward, quests for every player); FireFor fires
// it for one character, who pays the cost and gets the reward.
//
// Sub-events by SubEventOp:
//
// | op        | the event needs             | firing fires                      |
// | "relaxed" | nothing of them             | every sub-event (each checks)     |
// | "first"   | at least one true (holds)   | the first true (holding) one      |
// | "rnd"     | at least one true (holds)   | one drawn among the true ones     |
// | other     | every one true (holds)      | every sub-event                   |
//
// A firing runs in a fixed order: the action line, the condition, the
// sub-events, the cost, the reward, the quests ended, the quests started, the
// triggers set and cleared, the count, the commands, the invalidation, the
// journal line and the script event "EVENT" (the game's firing has no cost,
// reward or script event).
//
// An event reached again through its own sub-events or condition while it is
// being tested, fired or costed answers false there (no turns for its costs),
// so a loop authored in the data ends; the module log notes it once per event.
// The command lists are rules/event_commands.h's.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"

class DbCharacter;
class DbEvent;
class DbObject;

// What rewards ask of the player records, built above the rules, which fill
// these entries when they start: the player's notices of a bonus of a carried
// item changed and of an item become better known. Nothing for other
// characters, and nothing while an entry is empty. (The quests and the
// journal are the rules' own, rules/logic_quests.h.)
struct StoryHooks {
    SeamEntry<void(DbCharacter* character, DbObject* item, Atom property)> itemBonusChanged{
        "StoryHooks::itemBonusChanged"};
    SeamEntry<void(DbCharacter* character, DbObject* item)> itemIdentified{
        "StoryHooks::itemIdentified"};
};
StoryHooks& GetStoryHooks();

// The game frame's offer of a location event without a world object of its
// own to a player: its test runs for the player and, when it passes, it fires
// for the player. Nothing for a record that is not an event or a player that
// is not a character.
void OfferLocationEvent(DbObject* event, DbObject* player);

class EventRules {
public:
    // After create, load and world link (the logic base's step first): an
    // auto event joins the game's per-frame list; the event becomes a
    // dependent of its condition, sub-events and quests (the record has built
    // its world object before).
    static void OnCreated(DbEvent& event);
    // IsTrue: not spent (IsOnce), the condition true, the sub-events by the
    // operator, the quests able to start and end.
    static void Evaluate(DbEvent& event);
    // Whether the event can fire for the character; IsTrue is not touched.
    // False for a null character.
    static bool TestFor(DbEvent& event, DbCharacter* character);
    // Fires for the game (null character: gated by Refresh) or for one
    // character (gated by TestFor). False, and nothing done, when the gate
    // fails.
    static bool Fire(DbEvent& event, DbCharacter* character);
    // The effects both firings share: triggers set (for the game) and
    // cleared, TriggeredCount + 1, the commands, the event and its dependents
    // invalidated.
    static void Execute(DbEvent& event, DbCharacter* character);
    // The turns of the event's cost under its CostOp and CostModifier, plus
    // those of its sub-events that are events; the base form without
    // operation or modifier.
    static int32_t EvaluateCosts(DbEvent& event, DbCharacter* character);
    static int32_t EvaluateBaseCosts(DbEvent& event, DbCharacter* character);
    // Whether running the event would need more turns than the game has left:
    // never for a story event, always while the time is locked.
    static bool IsOutOfTime(DbEvent& event, DbCharacter* character);
};
