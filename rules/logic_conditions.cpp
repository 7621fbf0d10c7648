/*
 * Decides whether a condition holds, once for the world as a stored value and once for a given
 * character on demand. Evaluate and TestFor share CommonTest and the sub-condition operators, but
 * Evaluate reads the quests' own flags while TestFor asks about the character and adds alignment,
 * company, items, abilities and statistics. OnCreated enters the condition with the records it
 * reads, so that it can be marked for re-evaluation when they change. Fire tests, logs, counts and
 * then invalidates. The part-of-day helpers maintain the game record's list of time-bound records,
 * and InstallLogicRules connects all logic rules to the record hooks.
 */
#include "rules/logic_conditions.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/record_names.h"
#include "database/script_query.h"
#include "foundation/log.h"
#include "rules/game_clock.h"
#include "rules/logic_events.h"
#include "rules/logic_lists.h"
#include "rules/logic_quests.h"
#include "rules/logic_rewards.h"
#include "rules/logic_triggers.h"

namespace {

// Bits 0 to 3 set. A condition with this value does not depend on the time, so it stays off the
// part-of-day list.
constexpr int32_t kAllPartsOfDay = 15;

void AddDependent(DbObject* record, DbObject* dependent) {
    if (record) AddRecordOnce(record->Dependents(), dependent);
}

bool IsQuest(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"quest">());
}

// Steps shared by the world's value and the test for a character.
bool CommonTest(DbCondition& c) {
    // A once-only condition fails for the world and for every character as soon as Fire has
    // counted it one time.
    if (c.IsOnce != 0 && c.TriggeredCount != 0) return false;
    if (!AllRecordsTrue(c.OnTriggered)) return false;
    if (!NoRecordTrue(c.OnUnTriggered)) return false;
    const DbGame* game = CurrentGame();
    // Without a game record the part of the day counts as 0, so the condition can still hold if
    // its flags include the first part.
    if ((static_cast<uint32_t>(c.TimeFlags) & PartOfDayBit(game ? game->Time : 0)) == 0) {
        return false;
    }
    // Every listed character must be dead, and every listed crowd entirely so. Records of other
    // families do not hold the condition back.
    for (DbObject* record : c.OnDead) {
        const ObjectPtr r(record);
        if (r.IsFamily(AtomOf<"character">())) {
            if (GetIntProperty(record, AtomOf<"IsDead">()) == 0) return false;
        } else if (r.IsFamily(AtomOf<"crowd">())) {
            const auto* crowd = dynamic_cast<const DbCrowd*>(record);
            if (crowd && !crowd->AreAllMembersDead()) return false;
        }
    }
    return true;
}

// The sub-condition step by the operator; an empty list or another operator
// passes.
template <typename All, typename NotAll, typename Any, typename None>
bool SubConditionsPass(const DbCondition& c, All all, NotAll notAll, Any any, None none) {
    // Checked before the operator, so that an empty list passes for "or" and "nand" too.
    if (c.SubConditions.Count() == 0) return true;
    const Atom op = c.SubConditionOp;
    if (op.IsText("and")) return all(c.SubConditions);
    if (op.IsText("nand")) return notAll(c.SubConditions);
    if (op.IsText("or")) return any(c.SubConditions);
    if (op.IsText("nor")) return none(c.SubConditions);
    return true;
}

// The conditions being tested for a character, innermost last: a condition
// that is its own sub-condition, directly or through others, would otherwise
// test itself without end.
std::vector<const DbCondition*>& TestsInProgress() {
    static std::vector<const DbCondition*> inProgress;
    return inProgress;
}

void NoteSubConditionCycle(const DbCondition& c) {
    static std::unordered_set<int32_t> noted;
    // Keyed by the condition's name, so a cycle tested every frame writes one line and instances
    // of the same name share it.
    if (!noted.insert(c.Id().Value()).second) return;
    CurrentLog->Printf(
        "DbCondition::TestFor(%s) warning: the condition is its own sub-condition; "
        "it fails there.",
        c.Id().Text());
}

// Every step must pass, and a step whose list is empty passes. The sub-conditions may lead back
// into TestFor, which is why the caller records this condition as in progress first.
bool CharacterPasses(DbCondition& c, DbCharacter& ch) {
    if (!SubConditionsPass(
            c, [&ch](RecordArray l) { return AllRecordsHold(l, &ch); },
            [&ch](RecordArray l) { return NotAllRecordsHold(l, &ch); },
            [&ch](RecordArray l) { return AnyRecordHolds(l, &ch); },
            [&ch](RecordArray l) { return NoRecordHolds(l, &ch); })) {
        return false;
    }
    // Both limits are inclusive.
    if (!(c.AlignmentMin <= ch.Alignment && ch.Alignment <= c.AlignmentMax)) return false;

    // The listed characters must be in the same location as the tested one. A character who stands
    // in no location fails, and so does a location without a character list.
    if (c.Characters.Count() > 0) {
        if (!ObjectPtr(ch.Location).IsFamily(AtomOf<"location">())) return false;
        const RecordArray* present =
            GetProperty(ch.Location, AtomOf<"Characters">()).AsReferences();
        for (Atom id : c.Characters) {
            if (!present || IndexOfRecordById(*present, id) < 0) return false;
        }
    }
    CharacterQueryServices& queries = GetCharacterQueryServices();
    if (c.Inventory.Count() > 0) {
        const RecordArray carried = queries.carriedItems(&ch);
        // Each name is looked up on its own, so a name listed twice is satisfied by a single
        // carried item.
        for (Atom id : c.Inventory) {
            if (IndexOfRecordById(carried, id) < 0) return false;
        }
    }
    // Asks for this character's own progress, unlike Evaluate, which reads the quest's IsDone
    // field. Entries that are not quests are passed over.
    for (DbObject* quest : c.QuestsDone) {
        if (IsQuest(quest) && !static_cast<DbQuest*>(quest)->IsDoneFor(&ch)) return false;
    }
    for (DbObject* quest : c.QuestsActive) {
        if (IsQuest(quest) && !static_cast<DbQuest*>(quest)->IsActiveFor(&ch)) return false;
    }

    // A name without its minimum (a list authored too short) fails.
    const int32_t abilities = c.Abilities.Count();
    for (int32_t i = 0; i < abilities; ++i) {
        if (i >= c.AbilitiesMinLevel.Count() || i >= c.AbilitiesMinProficiency.Count()) {
            return false;
        }
        const Atom ability = c.Abilities[i];
        // Level and proficiency share the ability's index, and both must reach their minimum; a
        // value equal to the minimum is enough.
        if (queries.getAbilityLevel(&ch, ability) < c.AbilitiesMinLevel[i]) return false;
        if (queries.getProficiency(&ch, ability) < c.AbilitiesMinProficiency[i]) return false;
    }
    const int32_t stats = c.Stats.Count();
    for (int32_t i = 0; i < stats; ++i) {
        if (i >= c.StatsMin.Count()) return false;
        const TypedValue value = GetProperty(&ch, c.Stats[i]);
        // Statistics stored other than as a FLOAT, and missing ones, pass.
        if (const float* number = value.AsFloat()) {
            if (*number < c.StatsMin[i]) return false;
        }
    }
    return true;
}

}  // namespace

void LogRecordAction(DbObject* record, Atom word1, Atom word2, Atom word3) {
    LogActionToPlayers(nullptr, record, word1, word2, word3);
}

void AddToPartOfDayList(DbObject* record) {
    if (DbGame* game = CurrentGame()) AddRecordOnce(game->ObjectsOnTime, record);
}

void RemoveFromPartOfDayList(DbObject* record) {
    DbGame* game = CurrentGame();
    if (!game || !record) return;
    const int at = game->ObjectsOnTime.IndexOf(record);
    if (at < 0) return;
    // The list's storage may be shared with another holder, such as a loop walking a copy.
    // Separating it first leaves that copy unchanged while the entry is removed.
    game->ObjectsOnTime.MakeUnique();
    game->ObjectsOnTime.RemoveRange(at, 1);
}

int32_t PartOfDayCount() {
    const DbGame* game = CurrentGame();
    if (!game) return 0;
    // Computed in 64 bits because the product can exceed 32; the result is then held at the limits
    // instead of wrapping. If a day has four parts, 3 days spent and part 2 give 14.
    const int64_t count = static_cast<int64_t>(game->DaysSpent) * kPartsPerDay + game->Time;
    return static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
}

void ConditionRules::OnCreated(DbCondition& c) {
    // These are the lists that Evaluate reads. Alignment, items, abilities and statistics need no
    // entry, since they count only in TestFor, which computes its answer anew at each call.
    for (const RecordArray* list : {&c.OnTriggered, &c.OnUnTriggered, &c.OnDead, &c.QuestsDone,
                                    &c.QuestsActive, &c.SubConditions}) {
        for (DbObject* record : *list)
            AddDependent(record, &c);
    }
    if (c.TimeFlags != kAllPartsOfDay) AddToPartOfDayList(&c);
}

void ConditionRules::OnPartOfDay(DbCondition& c) {
    // Marks the condition without checking whether its own bit changed; the next evaluation reads
    // the new time.
    if (c.TimeFlags != kAllPartsOfDay) InvalidateTree(&c);
}

void ConditionRules::Evaluate(DbCondition& c) {
    // Cleared first, so that each early return below leaves the condition false.
    c.IsTrue = 0;
    if (!CommonTest(c)) return;
    for (DbObject* quest : c.QuestsDone) {
        if (IsQuest(quest) && static_cast<DbQuest*>(quest)->IsDone == 0) return;
    }
    for (DbObject* quest : c.QuestsActive) {
        if (IsQuest(quest) && static_cast<DbQuest*>(quest)->IsActive == 0) return;
    }
    if (!SubConditionsPass(c, &AllRecordsTrue, &NotAllRecordsTrue, &AnyRecordTrue, &NoRecordTrue)) {
        return;
    }
    c.IsTrue = 1;
}

bool ConditionRules::TestFor(DbCondition& c, DbCharacter* character) {
    if (!character) return false;
    std::vector<const DbCondition*>& inProgress = TestsInProgress();
    // If A needs B and B needs A, testing A reaches A again through B; the inner test fails, so
    // with "and" both fail. Under "nor" the same inner failure lets the step pass.
    if (std::find(inProgress.begin(), inProgress.end(), &c) != inProgress.end()) {
        NoteSubConditionCycle(c);
        return false;
    }
    if (!CommonTest(c)) return false;
    // Entered before the sub-conditions are tested and removed on the way out, whatever the
    // result. An entry left behind would make each later test of this condition look like a cycle.
    inProgress.push_back(&c);
    const bool holds = CharacterPasses(c, *character);
    inProgress.pop_back();
    return holds;
}

bool ConditionRules::Fire(DbCondition& c, DbCharacter* character) {
    // With a character the answer is worked out for that character; without one the world's value
    // counts, refreshed if needed. A failed test leaves no log line and no count.
    const bool open = character ? c.TestFor(character) : c.Refresh();
    if (!open) return false;
    LogRecordAction(&c, AtomOf<"sys">(), AtomOf<"triggered">(),
                    character ? character->Id() : Atom());
    // Stops at the maximum, since going past it would overflow a signed integer.
    if (c.TriggeredCount < INT32_MAX) ++c.TriggeredCount;
    // Must come after the count: a once-only condition turns false through TriggeredCount, and its
    // dependents have to see that.
    InvalidateTree(&c);
    return true;
}

// Has to run before logic records are created, because the created hooks are where a condition
// registers with the records it depends on.
void InstallLogicRules() {
    LogicRecordHooks& hooks = GetLogicRecordHooks();
    hooks.conditionCreated = &ConditionRules::OnCreated;
    hooks.conditionEvaluate = &ConditionRules::Evaluate;
    hooks.conditionTestFor = &ConditionRules::TestFor;
    hooks.conditionFire = &ConditionRules::Fire;
    hooks.conditionPartOfDay = &ConditionRules::OnPartOfDay;
    hooks.triggerCreated = &TriggerRules::OnCreated;
    hooks.triggerFire = &TriggerRules::Fire;
    hooks.triggerPartOfDay = &TriggerRules::OnPartOfDay;
    hooks.triggerUntrigger = &TriggerRules::Untrigger;
    hooks.questCreated = &QuestRules::OnCreated;
    hooks.eventCreated = &EventRules::OnCreated;
    hooks.eventEvaluate = &EventRules::Evaluate;
    hooks.eventTestFor = &EventRules::TestFor;
    hooks.eventFire = &EventRules::Fire;
    hooks.costTestFor = &CostRules::TestFor;
    hooks.rewardTestFor = &RewardRules::TestFor;
}
