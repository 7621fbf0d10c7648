/*
 * Keeps a cached truth value for logic records and passes the game rules of conditions, triggers,
 * events, costs, rewards and quests to a shared table of hooks. Invalidate only marks a record;
 * the next Refresh evaluates it, stores IsTrue and starts onTrue_ or onFalse_ if the value
 * changed. TestFor, Fire and FireFor end in Refresh by default, and the kinds that override them
 * try their hook first and fall back to that default when the entry is empty. Overrides of
 * Evaluate and OnCreated call the base version before the hook, so the hook works on a record
 * whose mark is already set up.
 */
#include "database/db_logic.h"

#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/routine_thread.h"

namespace {

// The body of the script methods "true" (wanted = true) and "false".
bool AnswerTruth(ScriptRoutineThread* thread, DbObject* record, const TypedValueArray& arguments,
                 bool wanted) {
    // Only the presence of arguments is tested, not their values. With none the call ends before
    // SetResult, as it does below for a null record or one of another family.
    if (arguments.Count() == 0) return true;
    // Only logic records answer the family "trigger".
    if (!record || record->GetFamily() != AtomOf<"trigger">()) return true;
    // The family test above is what makes this static_cast valid. Refresh brings a marked record
    // up to date first, so a script question can itself start onTrue_ or onFalse_.
    const bool isTrue = static_cast<DbLogic*>(record)->Refresh();
    // The result says whether the state is the wanted one: for a record that is not true, "true"
    // gives 0 and "false" gives 1. The record is refreshed even when there is no thread to take
    // the answer.
    if (thread) thread->SetResult(isTrue == wanted ? 1 : 0);
    return true;
}

}  // namespace

// Only the cached value is a field. The dirty_ mark has no row, so it has to be set at creation by
// OnCreated.
const FieldRow DbLogic::kFields[] = {
    DB_FIELD(DbLogic, Integer, IsTrue, "IsTrue", kStateField),
};
DB_SCHEMA_DEFINE(DbLogic, DbObject)

const FieldRow DbCondition::kFields[] = {
    DB_FIELD(DbCondition, Integer, IsOnce, "IsOnce", kDefinitionField),
    DB_FIELD(DbCondition, References, OnTriggered, "OnTriggered", kDefinitionField),
    DB_FIELD(DbCondition, References, OnUnTriggered, "OnUnTriggered", kDefinitionField),
    DB_FIELD(DbCondition, References, OnDead, "OnDead", kDefinitionField),
    DB_FIELD(DbCondition, Atoms, Characters, "Characters", kDefinitionField),
    DB_FIELD(DbCondition, Atoms, Inventory, "Inventory", kDefinitionField),
    DB_FIELD(DbCondition, Float, AlignmentMin, "AlignmentMin", kDefinitionField),
    DB_FIELD(DbCondition, Float, AlignmentMax, "AlignmentMax", kDefinitionField),
    DB_FIELD(DbCondition, References, QuestsDone, "QuestsDone", kDefinitionField),
    DB_FIELD(DbCondition, References, QuestsActive, "QuestsActive", kDefinitionField),
    DB_FIELD(DbCondition, Integer, TimeFlags, "TimeFlags", kDefinitionField),
    DB_FIELD(DbCondition, Atom, SubConditionOp, "SubConditionOp", kDefinitionField),
    DB_FIELD(DbCondition, References, SubConditions, "SubConditions", kDefinitionField),
    DB_FIELD(DbCondition, Atoms, Abilities, "Abilities", kDefinitionField),
    DB_FIELD(DbCondition, Integers, AbilitiesMinLevel, "AbilitiesMinLevel", kDefinitionField),
    DB_FIELD(DbCondition, Floats, AbilitiesMinProficiency, "AbilitiesMinProficiency",
             kDefinitionField),
    DB_FIELD(DbCondition, Atoms, Stats, "Stats", kDefinitionField),
    DB_FIELD(DbCondition, Floats, StatsMin, "StatsMin", kDefinitionField),
    DB_FIELD(DbCondition, Integer, TriggeredCount, "TriggeredCount", kStateField),
};
// DbLogic as parent puts IsTrue ahead of these rows and brings in the Refresh cycle;
// TriggeredCount is the one state field the condition adds.
DB_SCHEMA_DEFINE(DbCondition, DbLogic)

const FieldRow DbTrigger::kFields[] = {
    DB_FIELD(DbTrigger, Atom, WaitType, "WaitType", kDefinitionField),
    DB_FIELD(DbTrigger, Integer, IsTriggered, "IsTriggered", kStateField),
    DB_FIELD(DbTrigger, Integer, WaitTime, "WaitTime", kStateField),
};
DB_SCHEMA_DEFINE(DbTrigger, DbLogic)

const FieldRow DbEvent::kFields[] = {
    DB_FIELD(DbEvent, Atom, STR_Description, "STR_Description", kDefinitionField),
    DB_FIELD(DbEvent, Atom, STR_JournalAddText, "STR_JournalAddText", kDefinitionField),
    DB_FIELD(DbEvent, Atom, PRE_Animation, "PRE_Animation", kDefinitionField),
    DB_FIELD(DbEvent, Integer, IsOnce, "IsOnce", kDefinitionField),
    DB_FIELD(DbEvent, Integer, IsAuto, "IsAuto", kDefinitionField),
    DB_FIELD(DbEvent, Integer, IsStory, "IsStory", kDefinitionField),
    DB_FIELD(DbEvent, Reference, Condition, "Condition", kDefinitionField),
    DB_FIELD(DbEvent, Reference, CostModifier, "CostModifier", kDefinitionField),
    DB_FIELD(DbEvent, Reference, RewardModifier, "RewardModifier", kDefinitionField),
    DB_FIELD(DbEvent, Reference, Reward, "Reward", kDefinitionField),
    DB_FIELD(DbEvent, Reference, Cost, "Cost", kDefinitionField),
    DB_FIELD(DbEvent, Atom, RewardOp, "RewardOp", kDefinitionField),
    DB_FIELD(DbEvent, Atom, CostOp, "CostOp", kDefinitionField),
    DB_FIELD(DbEvent, References, TriggersTriggered, "TriggersTriggered", kDefinitionField),
    DB_FIELD(DbEvent, References, TriggersUnTriggered, "TriggersUnTriggered", kDefinitionField),
    DB_FIELD(DbEvent, Atom, SubEventOp, "SubEventOp", kDefinitionField),
    DB_FIELD(DbEvent, References, SubEvents, "SubEvents", kDefinitionField),
    DB_FIELD(DbEvent, References, QuestsStarted, "QuestsStarted", kDefinitionField),
    DB_FIELD(DbEvent, References, QuestsEnded, "QuestsEnded", kDefinitionField),
    DB_FIELD(DbEvent, Atoms, Command, "Command", kDefinitionField),
    DB_FIELD(DbEvent, Integer, TriggeredCount, "TriggeredCount", kStateField),
};
DB_SCHEMA_DEFINE(DbEvent, DbLogic)

const FieldRow DbCost::kFields[] = {
    DB_FIELD(DbCost, Integer, GoldMin, "GoldMin", kDefinitionField),
    DB_FIELD(DbCost, Integer, GoldMax, "GoldMax", kDefinitionField),
    DB_FIELD(DbCost, Float, AlignmentMin, "AlignmentMin", kDefinitionField),
    DB_FIELD(DbCost, Float, AlignmentMax, "AlignmentMax", kDefinitionField),
    DB_FIELD(DbCost, Atoms, Items, "Items", kDefinitionField),
    DB_FIELD(DbCost, Integer, TimeMinTurns, "TimeMinTurns", kDefinitionField),
    DB_FIELD(DbCost, Integer, TimeMaxTurns, "TimeMaxTurns", kDefinitionField),
};
// A cost has definition rows only; its one state field is the IsTrue it inherits.
DB_SCHEMA_DEFINE(DbCost, DbLogic)

const FieldRow DbReward::kFields[] = {
    DB_FIELD(DbReward, Integer, GoldMin, "GoldMin", kDefinitionField),
    DB_FIELD(DbReward, Integer, GoldMax, "GoldMax", kDefinitionField),
    DB_FIELD(DbReward, Float, AlignmentMin, "AlignmentMin", kDefinitionField),
    DB_FIELD(DbReward, Float, AlignmentMax, "AlignmentMax", kDefinitionField),
    DB_FIELD(DbReward, Atom, LearnClass, "LearnClass", kDefinitionField),
    DB_FIELD(DbReward, Atom, LearnDegree, "LearnDegree", kDefinitionField),
    DB_FIELD(DbReward, Atom, LearnName, "LearnName", kDefinitionField),
    DB_FIELD(DbReward, Float, LearnStepMin, "LearnStepMin", kDefinitionField),
    DB_FIELD(DbReward, Float, LearnStepMax, "LearnStepMax", kDefinitionField),
    DB_FIELD(DbReward, Atoms, GainAttribute, "GainAttribute", kDefinitionField),
    DB_FIELD(DbReward, Float, GainMin, "GainMin", kDefinitionField),
    DB_FIELD(DbReward, Float, GainMax, "GainMax", kDefinitionField),
    DB_FIELD(DbReward, Atom, STR_JournalInfo, "STR_JournalInfo", kDefinitionField),
    DB_FIELD(DbReward, Integer, ItemsMax, "ItemsMax", kDefinitionField),
    DB_FIELD(DbReward, Atoms, Item_0, "Item_0", kDefinitionField),
    DB_FIELD(DbReward, Atoms, Item_1, "Item_1", kDefinitionField),
    DB_FIELD(DbReward, Atoms, Item_2, "Item_2", kDefinitionField),
    DB_FIELD(DbReward, Atoms, Item_3, "Item_3", kDefinitionField),
};
DB_SCHEMA_DEFINE(DbReward, DbLogic)

const FieldRow DbQuest::kFields[] = {
    DB_FIELD(DbQuest, Reference, ParentQuest, "ParentQuest", kDefinitionField),
    DB_FIELD(DbQuest, Reference, Cost, "Cost", kDefinitionField),
    DB_FIELD(DbQuest, Reference, Reward, "Reward", kDefinitionField),
    DB_FIELD(DbQuest, Reference, Condition, "Condition", kDefinitionField),
    DB_FIELD(DbQuest, References, Events, "Events", kDefinitionField),
    DB_FIELD(DbQuest, References, Triggers, "Triggers", kDefinitionField),
    DB_FIELD(DbQuest, References, KeyCharacters, "KeyCharacters", kDefinitionField),
    DB_FIELD(DbQuest, References, KeyItems, "KeyItems", kDefinitionField),
    DB_FIELD(DbQuest, References, Locations, "Locations", kDefinitionField),
    DB_FIELD(DbQuest, Integer, IsStrictLocations, "IsStrictLocations", kDefinitionField),
    DB_FIELD(DbQuest, Integer, IsStrictTime, "IsStrictTime", kDefinitionField),
    DB_FIELD(DbQuest, Atom, STR_QuestLog, "STR_QuestLog", kDefinitionField),
    DB_FIELD(DbQuest, Integer, IsActive, "IsActive", kStateField),
    DB_FIELD(DbQuest, Integer, IsDone, "IsDone", kStateField),
    DB_FIELD(DbQuest, References, Players, "Players", kStateField),
};
// Quests derive from DbObject, not DbLogic: IsActive and IsDone are plain stored values with no
// mark and no Refresh behind them.
DB_SCHEMA_DEFINE(DbQuest, DbObject)

const FieldRow DbQuestLog::kFields[] = {
    DB_FIELD(DbQuestLog, Atoms, STR_Journal, "STR_Journal", kStateField),
    DB_FIELD(DbQuestLog, Atoms, EPI_Journal, "EPI_Journal", kStateField),
    DB_FIELD(DbQuestLog, Integers, TimeJournal, "TimeJournal", kStateField),
};
DB_SCHEMA_DEFINE(DbQuestLog, DbObject)

const FieldRow DbModifier::kFields[] = {
    DB_FIELD(DbModifier, Atom, AbilityName_0, "AbilityName_0", kDefinitionField),
    DB_FIELD(DbModifier, Float, AbilityProf_0, "AbilityProf_0", kDefinitionField),
    DB_FIELD(DbModifier, Integer, AbilityLevl_0, "AbilityLevl_0", kDefinitionField),
    DB_FIELD(DbModifier, Atom, AbilityName_1, "AbilityName_1", kDefinitionField),
    DB_FIELD(DbModifier, Float, AbilityProf_1, "AbilityProf_1", kDefinitionField),
    DB_FIELD(DbModifier, Integer, AbilityLevl_1, "AbilityLevl_1", kDefinitionField),
    DB_FIELD(DbModifier, Atom, StatName_0, "StatName_0", kDefinitionField),
    DB_FIELD(DbModifier, Float, StatUnit_0, "StatUnit_0", kDefinitionField),
    DB_FIELD(DbModifier, Atom, StatName_1, "StatName_1", kDefinitionField),
    DB_FIELD(DbModifier, Float, StatUnit_1, "StatUnit_1", kDefinitionField),
    DB_FIELD(DbModifier, Float, ContribST, "ContribST", kDefinitionField),
    DB_FIELD(DbModifier, Float, ContribAG, "ContribAG", kDefinitionField),
    DB_FIELD(DbModifier, Float, ContribHE, "ContribHE", kDefinitionField),
    DB_FIELD(DbModifier, Float, ContribWP, "ContribWP", kDefinitionField),
    DB_FIELD(DbModifier, Float, ContribIN, "ContribIN", kDefinitionField),
    DB_FIELD(DbModifier, Float, ContribCO, "ContribCO", kDefinitionField),
    DB_FIELD(DbModifier, Float, PointPercents, "PointPercents", kDefinitionField),
};
// A modifier too stands outside DbLogic, and its own table holds no state field.
DB_SCHEMA_DEFINE(DbModifier, DbObject)

// ---------------------------------------------------------------------------
// DbLogic

Atom DbLogic::GetFamily() const {
    return AtomOf<"trigger">();
}

// Evaluates nothing itself, so several calls between two reads cost a single evaluation at the
// next Refresh. IsTrue keeps its old value until then, and code that reads the field directly sees
// that old value.
bool DbLogic::Invalidate() {
    dirty_ = 1;
    return true;
}

// A new record starts marked, so its first Refresh works the value out instead of taking IsTrue as
// it stands.
void DbLogic::OnCreated() {
    dirty_ = 1;
}

ScriptMethod DbLogic::FindScriptMethod(Atom name) {
    if (name.IsText("true")) return &DbLogic::ScriptTrue;
    if (name.IsText("false")) return &DbLogic::ScriptFalse;
    return nullptr;
}

// The default leaves IsTrue alone, so for a record that does not override it Refresh can never see
// a change. Overrides call this first and then set or hand on the value.
void DbLogic::Evaluate() {
    dirty_ = 0;
}
// The character is ignored here; kinds whose answer depends on who asks override this.
bool DbLogic::TestFor(DbCharacter*) {
    return Refresh();
}
bool DbLogic::Fire() {
    return Refresh();
}
// Goes through the virtual Fire and drops the character, so a kind that overrides Fire alone, as
// DbTrigger does, is still reached from here.
bool DbLogic::FireFor(DbCharacter*) {
    return Fire();
}

// Gives the cached value while unmarked. Otherwise it evaluates and compares: going from 0 to 1
// starts onTrue_, from 1 to 0 starts onFalse_, and staying at 1 starts nothing.
bool DbLogic::Refresh() {
    if (dirty_ == 0) return IsTrue != 0;
    const int32_t before = IsTrue;
    // Cleared before Evaluate, so a record that comes back to itself while being evaluated gets
    // its present IsTrue instead of recursing without end.
    dirty_ = 0;
    Evaluate();
    // Runs after IsTrue holds the new value, so whatever is started here sees the new state if it
    // asks this record.
    if (IsTrue != before) (IsTrue != 0 ? onTrue_ : onFalse_).StartAll();
    // The field is read again instead of a saved copy, so a change made during StartAll shows in
    // the answer.
    return IsTrue != 0;
}

bool DbLogic::ScriptTrue(ScriptRoutineThread* thread, DbObject* record,
                         const TypedValueArray& arguments) {
    return AnswerTruth(thread, record, arguments, true);
}

// Answers 1 when the record is not true, so it is the negation of ScriptTrue and not a report of
// failure.
bool DbLogic::ScriptFalse(ScriptRoutineThread* thread, DbObject* record,
                          const TypedValueArray& arguments) {
    return AnswerTruth(thread, record, arguments, false);
}

// One table for the whole program, built on the first call. It is handed out by reference so that
// the rules can fill in entries, and the records look it up at each call, so an entry set later
// also serves records that already exist.
LogicRecordHooks& GetLogicRecordHooks() {
    static LogicRecordHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------
// Conditions and triggers: the rules' bodies.

void DbCondition::OnCreated() {
    // Sets the mark before the hook runs, so a rule that refreshes the new condition gets a real
    // evaluation.
    DbLogic::OnCreated();
    GetLogicRecordHooks().conditionCreated(*this);
}
void DbCondition::OnPartOfDay() {
    GetLogicRecordHooks().conditionPartOfDay(*this);
}
void DbCondition::Evaluate() {
    // Clears the mark first; an Invalidate raised by the hook then survives until the next
    // Refresh.
    DbLogic::Evaluate();
    GetLogicRecordHooks().conditionEvaluate(*this);
}
// Without a hook the answer is the cached state, the same for every character.
bool DbCondition::TestFor(DbCharacter* character) {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.conditionTestFor ? hooks.conditionTestFor(*this, character)
                                  : DbLogic::TestFor(character);
}
// Shares one hook with FireFor; the null character tells the rules that the condition fires for
// nobody in particular.
bool DbCondition::Fire() {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.conditionFire ? hooks.conditionFire(*this, nullptr) : DbLogic::Fire();
}
bool DbCondition::FireFor(DbCharacter* character) {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    // The qualified call skips virtual dispatch and ends in Refresh, so without a hook the
    // character has no effect.
    return hooks.conditionFire ? hooks.conditionFire(*this, character) : DbLogic::Fire();
}

void DbTrigger::OnCreated() {
    DbLogic::OnCreated();
    GetLogicRecordHooks().triggerCreated(*this);
}
void DbTrigger::OnPartOfDay() {
    GetLogicRecordHooks().triggerPartOfDay(*this);
}
// The hook takes no character, so firing through FireFor and through Fire comes to the same for a
// trigger.
bool DbTrigger::Fire() {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.triggerFire ? hooks.triggerFire(*this) : DbLogic::Fire();
}
void DbTrigger::Untrigger() {
    GetLogicRecordHooks().triggerUntrigger(*this);
}

void DbQuest::OnCreated() {
    // There is no DbLogic step here because a quest has no cached truth to mark.
    DbObject::OnCreated();
    GetLogicRecordHooks().questCreated(*this);
}

// ---------------------------------------------------------------------------
// Events, costs and rewards: the rules' bodies.

void DbEvent::OnCreated() {
    DbLogic::OnCreated();
    // The event's world object is built anew (none without an "Object"
    // definition) before the rules link the event to what it depends on;
    // during a load once its values are in.
    if (!DbDeferProxy(this)) RebuildProxy();
    // This runs even when building the world object was put off during a load, so the rules cannot
    // count on the event having one at this point.
    GetLogicRecordHooks().eventCreated(*this);
}
// The old object is released before a new one is asked for. With no createEventProxy entry the
// event is left without a world object, not with its old one.
void DbEvent::RebuildProxy() {
    ReleaseProxy();
    const WorldRecordHooks& hooks = GetWorldRecordHooks();
    if (hooks.createEventProxy) SetProxy(hooks.createEventProxy(this));
}
// An event tries to fire on every call and the result is dropped. With no eventFire hook this
// comes down to a Refresh, which costs little while the event is unmarked.
void DbEvent::OnFrame() {
    Fire();
}
void DbEvent::Evaluate() {
    DbLogic::Evaluate();
    GetLogicRecordHooks().eventEvaluate(*this);
}
bool DbEvent::TestFor(DbCharacter* character) {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.eventTestFor ? hooks.eventTestFor(*this, character) : DbLogic::TestFor(character);
}
// A null character again means that no particular one set the event off; FireFor passes the
// character to the same hook.
bool DbEvent::Fire() {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.eventFire ? hooks.eventFire(*this, nullptr) : DbLogic::Fire();
}
bool DbEvent::FireFor(DbCharacter* character) {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.eventFire ? hooks.eventFire(*this, character) : DbLogic::Fire();
}

// A cost is true in itself once evaluated; whether a given character meets it is the matter of
// TestFor. If IsTrue was 0 before, the Refresh that called this starts onTrue_.
void DbCost::Evaluate() {
    DbLogic::Evaluate();
    IsTrue = 1;
}
// With no hook the fallback refreshes the record, so a marked cost answers true for any character,
// null included.
bool DbCost::TestFor(DbCharacter* character) {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.costTestFor ? hooks.costTestFor(*this, character) : DbLogic::TestFor(character);
}

// Works as for a cost: evaluation settles on true, and the question about a character goes to
// rewardTestFor.
void DbReward::Evaluate() {
    DbLogic::Evaluate();
    IsTrue = 1;
}
bool DbReward::TestFor(DbCharacter* character) {
    const LogicRecordHooks& hooks = GetLogicRecordHooks();
    return hooks.rewardTestFor ? hooks.rewardTestFor(*this, character)
                               : DbLogic::TestFor(character);
}

// ---------------------------------------------------------------------------
// The kinds.

Atom DbCondition::GetKind() const {
    return AtomOf<"condition">();
}
// The same word is the family DbLogic answers, so a family test for "trigger" also lets conditions
// and events through; only the kind singles out a DbTrigger.
Atom DbTrigger::GetKind() const {
    return AtomOf<"trigger">();
}

Atom DbEvent::GetKind() const {
    return AtomOf<"event">();
}
Atom DbCost::GetKind() const {
    return AtomOf<"cost">();
}
// Replaces the family "trigger" inherited from DbLogic. AnswerTruth therefore turns a cost away,
// and the script methods "true" and "false" set no result for it.
Atom DbCost::GetFamily() const {
    return AtomOf<"function">();
}
Atom DbReward::GetKind() const {
    return AtomOf<"reward">();
}
Atom DbQuest::GetKind() const {
    return AtomOf<"quest">();
}
Atom DbQuestLog::GetKind() const {
    return AtomOf<"quest_log">();
}
Atom DbModifier::GetKind() const {
    return AtomOf<"modifier">();
}
