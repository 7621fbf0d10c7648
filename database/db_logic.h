#pragma once
// The logic records, the game's declarative logic: DbLogic is the base of the
// trigger family (conditions, triggers, events, rewards; costs answer the
// family "function"). A logic record holds its current value in the state
// field "IsTrue" (field 0 of every logic kind) and a dirty flag; reading the
// value goes through Refresh, which re-evaluates a dirty record and, when the
// value changed, starts the routines registered for the new value.
//
// Beside them stand the quest, quest log and modifier records, which the same
// rules read; they derive from DbObject directly.
// Each member is named as its field.

#include <cstdint>

#include "database/db_root.h"
#include "database/db_routine_call.h"
#include "database/db_schema.h"
#include "foundation/seam.h"

class DbCharacter;
class DbCondition;
class DbQuest;
class DbCost;
class DbEvent;
class DbReward;
class DbTrigger;

// The game rules behind the conditions' and triggers' own operations, built
// above the database. The rules fill these when the game starts
// (InstallLogicRules); with an entry left empty the operation keeps the logic
// base's behaviour (the record is refreshed) or does nothing.
struct LogicRecordHooks {
    SeamEntry<void(DbCondition& condition)> conditionCreated{"LogicRecordHooks::conditionCreated"};
    SeamEntry<void(DbCondition& condition)> conditionEvaluate{
        "LogicRecordHooks::conditionEvaluate"};
    SeamEntry<bool(DbCondition& condition, DbCharacter* character)> conditionTestFor{
        "LogicRecordHooks::conditionTestFor"};
    // Fires the condition for the game (null) or for one character.
    SeamEntry<bool(DbCondition& condition, DbCharacter* character)> conditionFire{
        "LogicRecordHooks::conditionFire"};
    SeamEntry<void(DbCondition& condition)> conditionPartOfDay{
        "LogicRecordHooks::conditionPartOfDay"};
    SeamEntry<void(DbTrigger& trigger)> triggerCreated{"LogicRecordHooks::triggerCreated"};
    SeamEntry<bool(DbTrigger& trigger)> triggerFire{"LogicRecordHooks::triggerFire"};
    SeamEntry<void(DbTrigger& trigger)> triggerPartOfDay{"LogicRecordHooks::triggerPartOfDay"};
    SeamEntry<void(DbTrigger& trigger)> triggerUntrigger{"LogicRecordHooks::triggerUntrigger"};
    SeamEntry<void(DbQuest& quest)> questCreated{"LogicRecordHooks::questCreated"};
    SeamEntry<void(DbEvent& event)> eventCreated{"LogicRecordHooks::eventCreated"};
    SeamEntry<void(DbEvent& event)> eventEvaluate{"LogicRecordHooks::eventEvaluate"};
    SeamEntry<bool(DbEvent& event, DbCharacter* character)> eventTestFor{
        "LogicRecordHooks::eventTestFor"};
    // Fires the event for the game (null) or for one character.
    SeamEntry<bool(DbEvent& event, DbCharacter* character)> eventFire{
        "LogicRecordHooks::eventFire"};
    SeamEntry<bool(DbCost& cost, DbCharacter* character)> costTestFor{
        "LogicRecordHooks::costTestFor"};
    SeamEntry<bool(DbReward& reward, DbCharacter* character)> rewardTestFor{
        "LogicRecordHooks::rewardTestFor"};
};
LogicRecordHooks& GetLogicRecordHooks();

class DbLogic : public DbObject {
public:
    Atom GetFamily() const override;  // "trigger"
    // Marks the record dirty; true.
    bool Invalidate() override;
    // After creation and loading: marks the record dirty.
    void OnCreated() override;
    // The family's script methods are exactly "true" and "false"; every other
    // name ("run", "end" and "wait" included) gives null.
    ScriptMethod FindScriptMethod(Atom name) override;
    DB_SCHEMA_DECLARE();

    // Operations added by the family, in their order.
    // Recomputes "IsTrue"; the base only clears the dirty flag.
    virtual void Evaluate();
    // Whether the record holds for one character; the base refreshes.
    virtual bool TestFor(DbCharacter* character);
    // Fires the record for the whole game (the scripts' "Trigger"); the base
    // refreshes.
    virtual bool Fire();
    // Fires the record for one character (the scripts' "TriggerFor"); the base
    // fires it for the game.
    virtual bool FireFor(DbCharacter* character);

    // When dirty: clears the flag, evaluates, and when "IsTrue" changed starts
    // the routines of the on-true list (now true) or the on-false list (now
    // false). Answers "IsTrue" != 0; a clean record answers without evaluating.
    // (The scripts' "Test".)
    bool Refresh();
    bool IsDirty() const { return dirty_ != 0; }

    // Routines started when the record turns true / false (run-time lists,
    // never saved).
    RoutineCallList& OnTrueRoutines() { return onTrue_; }
    RoutineCallList& OnFalseRoutines() { return onFalse_; }

    // The script methods "true" and "false": without arguments nothing
    // happens; on a record of the family "trigger" the record is refreshed and
    // the calling routine gets the INTEGER 1 when the record is true ("true")
    // or false ("false"), else 0. Both answer true.
    static bool ScriptTrue(ScriptRoutineThread* thread, DbObject* record,
                           const TypedValueArray& arguments);
    static bool ScriptFalse(ScriptRoutineThread* thread, DbObject* record,
                            const TypedValueArray& arguments);

    // Field 0, state: the record's current value.
    int32_t IsTrue = 0;

protected:
    DbLogic() = default;  // never made by itself

private:
    uint8_t dirty_ = 1;  // a new record is evaluated at its first use
    RoutineCallList onTrue_;
    RoutineCallList onFalse_;
};

class DbCondition : public DbLogic {
public:
    DbCondition() = default;
    Atom GetKind() const override;  // "condition"
    // Each runs the rules' body (LogicRecordHooks).
    void OnCreated() override;
    void OnPartOfDay() override;
    void Evaluate() override;
    bool TestFor(DbCharacter* character) override;
    bool Fire() override;
    bool FireFor(DbCharacter* character) override;
    DB_SCHEMA_DECLARE();

    // 1-18 definition, 19 state.
    int32_t IsOnce = 0;
    RecordArray OnTriggered;
    RecordArray OnUnTriggered;
    RecordArray OnDead;
    AtomArray Characters;
    AtomArray Inventory;
    float AlignmentMin = 0.0f;
    float AlignmentMax = 0.0f;
    RecordArray QuestsDone;
    RecordArray QuestsActive;
    int32_t TimeFlags = 0;
    Atom SubConditionOp;
    RecordArray SubConditions;
    AtomArray Abilities;
    IntArray AbilitiesMinLevel;
    FloatArray AbilitiesMinProficiency;
    AtomArray Stats;
    FloatArray StatsMin;
    int32_t TriggeredCount = 0;
};

class DbTrigger : public DbLogic {
public:
    DbTrigger() = default;
    Atom GetKind() const override;  // "trigger"
    // Each runs the rules' body (LogicRecordHooks). A trigger's value is only
    // ever set, never computed: Evaluate is the base's. FireFor is the base's
    // (the trigger fires for the game, the character aside).
    void OnCreated() override;
    void OnPartOfDay() override;
    bool Fire() override;
    // Turns the trigger off again (the scripts' "UnTrigger").
    void Untrigger();
    DB_SCHEMA_DECLARE();

    // 1 definition, 2-3 state.
    Atom WaitType;
    int32_t IsTriggered = 0;
    int32_t WaitTime = 0;
};

class DbEvent : public DbLogic {
public:
    DbEvent() = default;
    Atom GetKind() const override;  // "event"
    // Each runs the rules' body (LogicRecordHooks); without it the logic
    // base's behaviour stays. A frame fires the event for the game (auto
    // events are on the game's per-frame list). After creation and loading
    // the event's world object is built anew first (none without an "Object"
    // definition; during a load once its values are in, DbDeferProxy).
    void OnCreated() override;
    // A new world object from the world's maker (WorldRecordHooks).
    void RebuildProxy() override;
    void OnFrame() override;
    void Evaluate() override;
    bool TestFor(DbCharacter* character) override;
    bool Fire() override;
    bool FireFor(DbCharacter* character) override;
    DB_SCHEMA_DECLARE();

    // 1-20 definition, 21 state.
    Atom STR_Description;
    Atom STR_JournalAddText;
    Atom PRE_Animation;
    int32_t IsOnce = 0;
    int32_t IsAuto = 0;
    int32_t IsStory = 0;
    DbObject* Condition = nullptr;
    DbObject* CostModifier = nullptr;
    DbObject* RewardModifier = nullptr;
    DbObject* Reward = nullptr;
    DbObject* Cost = nullptr;
    Atom RewardOp;
    Atom CostOp;
    RecordArray TriggersTriggered;
    RecordArray TriggersUnTriggered;
    Atom SubEventOp;
    RecordArray SubEvents;
    RecordArray QuestsStarted;
    RecordArray QuestsEnded;
    AtomArray Command;
    int32_t TriggeredCount = 0;
};

class DbCost : public DbLogic {
public:
    DbCost() = default;
    Atom GetKind() const override;    // "cost"
    Atom GetFamily() const override;  // "function"
    // A cost is always true once evaluated; whether a character can pay it is
    // TestFor (the rules' body, LogicRecordHooks).
    void Evaluate() override;
    bool TestFor(DbCharacter* character) override;
    DB_SCHEMA_DECLARE();

    // 1-7, all definition.
    int32_t GoldMin = 0;
    int32_t GoldMax = 0;
    float AlignmentMin = 0.0f;
    float AlignmentMax = 0.0f;
    AtomArray Items;
    int32_t TimeMinTurns = 0;
    int32_t TimeMaxTurns = 0;
};

class DbReward : public DbLogic {
public:
    DbReward() = default;
    Atom GetKind() const override;  // "reward"
    // A reward is always true once evaluated; whether it can go to a
    // character is TestFor (the rules' body, LogicRecordHooks).
    void Evaluate() override;
    bool TestFor(DbCharacter* character) override;
    DB_SCHEMA_DECLARE();

    // 1-18, all definition.
    int32_t GoldMin = 0;
    int32_t GoldMax = 0;
    float AlignmentMin = 0.0f;
    float AlignmentMax = 0.0f;
    Atom LearnClass;
    Atom LearnDegree;
    Atom LearnName;
    float LearnStepMin = 0.0f;
    float LearnStepMax = 0.0f;
    AtomArray GainAttribute;
    float GainMin = 0.0f;
    float GainMax = 0.0f;
    Atom STR_JournalInfo;
    int32_t ItemsMax = 0;
    AtomArray Item_0;
    AtomArray Item_1;
    AtomArray Item_2;
    AtomArray Item_3;
};

class DbQuest : public DbObject {
public:
    DbQuest() = default;
    Atom GetKind() const override;  // "quest"
    // After creation and loading: the record root's step, then the rules'
    // (LogicRecordHooks): the quest becomes a dependent of its parent.
    void OnCreated() override;
    DB_SCHEMA_DECLARE();

    // Done / active (done or not), and the character among the quest's Players.
    bool IsDoneFor(const DbObject* character) const {
        return IsDone != 0 && character && Players.IndexOf(const_cast<DbObject*>(character)) >= 0;
    }
    bool IsActiveFor(const DbObject* character) const {
        return IsActive != 0 && character && Players.IndexOf(const_cast<DbObject*>(character)) >= 0;
    }

    // 0-11 definition, 12-14 state.
    DbObject* ParentQuest = nullptr;
    DbObject* Cost = nullptr;
    DbObject* Reward = nullptr;
    DbObject* Condition = nullptr;
    RecordArray Events;
    RecordArray Triggers;
    RecordArray KeyCharacters;
    RecordArray KeyItems;
    RecordArray Locations;
    int32_t IsStrictLocations = 0;
    int32_t IsStrictTime = 0;
    Atom STR_QuestLog;
    int32_t IsActive = 0;
    int32_t IsDone = 0;
    RecordArray Players;
};

// The player's journal.
class DbQuestLog : public DbObject {
public:
    DbQuestLog() = default;
    Atom GetKind() const override;  // "quest_log"
    DB_SCHEMA_DECLARE();

    // 0-2, all state.
    AtomArray STR_Journal;
    AtomArray EPI_Journal;
    IntArray TimeJournal;
};

class DbModifier : public DbObject {
public:
    DbModifier() = default;
    Atom GetKind() const override;  // "modifier"
    DB_SCHEMA_DECLARE();

    // 0-16, all definition.
    Atom AbilityName_0;
    float AbilityProf_0 = 0.0f;
    int32_t AbilityLevl_0 = 0;
    Atom AbilityName_1;
    float AbilityProf_1 = 0.0f;
    int32_t AbilityLevl_1 = 0;
    Atom StatName_0;
    float StatUnit_0 = 0.0f;
    Atom StatName_1;
    float StatUnit_1 = 0.0f;
    float ContribST = 0.0f;
    float ContribAG = 0.0f;
    float ContribHE = 0.0f;
    float ContribWP = 0.0f;
    float ContribIN = 0.0f;
    float ContribCO = 0.0f;
    float PointPercents = 0.0f;
};
