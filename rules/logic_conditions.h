#pragma once
// The conditions: the story's pure predicates over the world and one
// character, and what every logic record shares with them (the action line
// to the players, the part-of-day list). A condition's value is a cache: it is
// recomputed on the first Refresh after something it reads was invalidated,
// and its after-create step puts it among the dependents of every record it
// reads, so that their changes reach it.
//
// Ability and statistic minimum lists shorter than their name lists are a data
// error: a name without its minimum fails the test, and nothing is read past
// the end of a list. A condition reached again through its own sub-conditions
// while it is being tested answers false there (one line to the module log).

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;
class DbCondition;
class DbObject;

// One action line about the record, "sys" and a verb ("triggered", "true",
// "untriggered", ...) and the character concerned or -1, for the interface
// of every player of the game (LogActionToPlayers).
void LogRecordAction(DbObject* record, Atom word1, Atom word2, Atom word3);

// The game record's part-of-day list (ObjectsOnTime) takes the record once /
// gives it up; nothing without a game record.
void AddToPartOfDayList(DbObject* record);
void RemoveFromPartOfDayList(DbObject* record);

// The game's absolute part-of-day count, DaysSpent x 4 + Time (0 without a
// game record), held within the int32 range.
int32_t PartOfDayCount();

class ConditionRules {
public:
    // The logic base's step, then the condition becomes a dependent of each
    // record of OnTriggered, OnUnTriggered, OnDead, QuestsDone, QuestsActive
    // and SubConditions, and joins the part-of-day list unless TimeFlags is 15.
    static void OnCreated(DbCondition& condition);
    // Unless TimeFlags is 15, the condition and its dependents are invalidated.
    static void OnPartOfDay(DbCondition& condition);
    // IsTrue from the world: the common test, the quests' IsDone / IsActive,
    // then the sub-conditions by SubConditionOp ("and", "nand", "or", "nor";
    // any other operator, or an empty list, passes).
    static void Evaluate(DbCondition& condition);
    // Whether the condition holds for the character; IsTrue is not touched.
    // The alignment range is always tested (both ends admitted). False for a
    // null character.
    static bool TestFor(DbCondition& condition, DbCharacter* character);
    // Fires for the game (null character: gated by Refresh) or for one
    // character (gated by TestFor): the action line "sys" "triggered",
    // TriggeredCount + 1 and the condition with its dependents invalidated.
    // False, and nothing logged, when the gate fails.
    static bool Fire(DbCondition& condition, DbCharacter* character);
};

// Fills the logic records' hooks (LogicRecordHooks: conditions, triggers,
// events, costs, rewards, quests). Called once at start-up, before records
// are created or loaded.
void InstallLogicRules();
