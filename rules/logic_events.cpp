/*
 * Decides whether an event may happen, carries out its effects and adds up its turns. Fire has two
 * gates: the cached IsTrue, which Evaluate works out for the whole game, and TestFor, which works
 * out the answer for one character on each call. Past the gate, Fire runs the linked records in
 * order and hands over to Execute for the effects both firings share. Sub-events can be events
 * themselves, so testing, firing and costing recurse; static sets of the events in progress, one
 * for each pass, end a loop.
 */
#include "rules/logic_events.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "foundation/log.h"
#include "foundation/random_int.h"
#include "rules/event_commands.h"
#include "rules/game_clock.h"
#include "rules/logic_conditions.h"
#include "rules/logic_lists.h"
#include "rules/logic_quests.h"
#include "rules/logic_rewards.h"

namespace {

// The logic record of a list entry or reference; null for anything else.
DbLogic* AsLogic(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"trigger">()) ? static_cast<DbLogic*>(record)
                                                           : nullptr;
}
DbQuest* AsQuest(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"quest">()) ? static_cast<DbQuest*>(record) : nullptr;
}
DbCost* AsCost(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"cost">()) ? static_cast<DbCost*>(record) : nullptr;
}

// The links serve invalidation: a changed record reaches its dependents through them. Adding once
// lets OnCreated run again without doubling a link.
void AddDependent(DbObject* record, DbObject* dependent) {
    if (record) AddRecordOnce(record->Dependents(), dependent);
}

void AddToFrameList(DbObject* record) {
    if (DbGame* game = CurrentGame()) AddRecordOnce(game->ObjectsOnTick, record);
}

// The events being tested, fired or costed, each pass with its own set: an
// event met again in the same pass reached itself through its sub-events or
// its condition.
enum class Pass { kTest, kFire, kCost };
// The array needs one set for each Pass value, which is also its index. Separate sets let Fire
// test the event it is firing without that test looking like a loop.
std::unordered_set<const DbEvent*>& InProgress(Pass pass) {
    static std::unordered_set<const DbEvent*> sets[3];
    return sets[static_cast<int>(pass)];
}

void NoteLoop(const DbEvent& event) {
    static std::unordered_set<int32_t> noted;
    if (!noted.insert(event.Id().Value()).second) return;
    CurrentLog->Printf(
        "DbEvent(%s) warning: the event is its own sub-event or condition; it answers false "
        "there.",
        event.Id().Text());
}

// Marks the event for the length of one pass; Entered() is false when it was
// already marked (the pass reached itself), which is noted once.
class PassMark {
public:
    PassMark(const DbEvent& event, Pass pass) : set_(InProgress(pass)), event_(&event) {
        entered_ = set_.insert(event_).second;
        if (!entered_) NoteLoop(event);
    }
    ~PassMark() {
        // Only the mark that entered may erase. A refused inner mark would otherwise remove the
        // outer one and let the loop go on.
        if (entered_) set_.erase(event_);
    }
    PassMark(const PassMark&) = delete;
    PassMark& operator=(const PassMark&) = delete;
    bool Entered() const { return entered_; }

private:
    std::unordered_set<const DbEvent*>& set_;
    const DbEvent* event_;
    bool entered_ = false;
};

bool IsFirst(const DbEvent& e) {
    return e.SubEventOp.IsText("first");
}
bool IsRandom(const DbEvent& e) {
    return e.SubEventOp.IsText("rnd");
}

// The sub-event step of the event's own test: "relaxed" needs nothing,
// "first" and "rnd" one true (holding) sub-event, any other operator all.
template <typename All, typename Any>
bool SubEventsPass(const DbEvent& e, All all, Any any) {
    if (e.SubEventOp.IsText("relaxed")) return true;
    // The two questions differ on an empty list: "first" and "rnd" fail for want of a candidate,
    // while the default operator passes.
    if (IsFirst(e) || IsRandom(e)) return any(e.SubEvents);
    return all(e.SubEvents);
}

// Fires the sub-events by the operator; `open` asks whether a sub-event is
// true (holds), `fire` fires it.
template <typename Open, typename FireOne>
void FireSubEvents(const DbEvent& e, Open open, FireOne fire) {
    // A private copy: a firing may change the list.
    const RecordArray subEvents = e.SubEvents;
    if (IsFirst(e)) {
        // Each sub-event is asked again because the condition has fired since the gate and may
        // have changed the answers. When none is open now, none fires and the event still carries
        // on.
        for (DbObject* record : subEvents) {
            DbLogic* sub = AsLogic(record);
            if (sub && open(*sub)) {
                fire(*sub);
                return;
            }
        }
        return;
    }
    if (IsRandom(e)) {
        std::vector<DbLogic*> candidates;
        for (DbObject* record : subEvents) {
            DbLogic* sub = AsLogic(record);
            if (sub && open(*sub)) candidates.push_back(sub);
        }
        // Without this return `last` would be -1. With three candidates it is 2, so the draw runs
        // over indexes 0 to 2.
        if (candidates.empty()) return;
        const int32_t last = static_cast<int32_t>(candidates.size()) - 1;
        fire(*candidates[static_cast<size_t>(RandomInt(0, last))]);
        return;
    }
    for (DbObject* record : subEvents) {
        if (DbLogic* sub = AsLogic(record)) fire(*sub);
    }
}

// Every quest of the list (a private copy: a quest step may change it).
template <typename Step>
void ForEachQuest(const RecordArray& quests, Step step) {
    const RecordArray copy = quests;
    for (DbObject* record : copy) {
        if (DbQuest* quest = AsQuest(record)) step(*quest);
    }
}

// Whether every quest of the list passes the check.
template <typename Check>
bool EveryQuest(const RecordArray& quests, Check check) {
    for (DbObject* record : quests) {
        if (DbQuest* quest = AsQuest(record); quest && !check(*quest)) return false;
    }
    return true;
}

// Two sub-events of 2,000,000,000 turns add up to 4,000,000,000 in 64 bits and come back as
// 2,147,483,647, not as a wrapped number.
int32_t HeldSum(int64_t sum) {
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The turns of the event's cost and of its sub-events that are events, with
// the event's own operation and modifier (base: none).
int32_t CostTurns(DbEvent& e, DbCharacter* character, bool base) {
    // The mark lasts only while the event is on the current path: a sub-event reached through two
    // different parents counts twice, while one that contains itself adds 0 the second time.
    PassMark mark(e, Pass::kCost);
    if (!mark.Entered()) return 0;
    int64_t turns = 0;
    if (DbCost* cost = AsCost(e.Cost)) {
        turns = base ? CostRules::ComputeAmounts(*cost, character, Atom(), nullptr).turns
                     : CostRules::ComputeAmounts(*cost, character, e.CostOp, e.CostModifier).turns;
    }
    const RecordArray subEvents = e.SubEvents;
    for (DbObject* record : subEvents) {
        // SubEventOp is not consulted: under "first", sub-events of 2, 3 and 4 turns add all 9.
        // Each sub-event applies its own CostOp and CostModifier.
        if (ObjectPtr(record).IsKind(AtomOf<"event">())) {
            turns += CostTurns(*static_cast<DbEvent*>(record), character, base);
        }
    }
    return HeldSum(turns);
}

}  // namespace

void OfferLocationEvent(DbObject* event, DbObject* player) {
    if (!ObjectPtr(event).IsKind(AtomOf<"event">())) return;
    if (!ObjectPtr(player).IsFamily(AtomOf<"character">())) return;
    auto* e = static_cast<DbEvent*>(event);
    auto* character = static_cast<DbCharacter*>(player);
    if (e->TestFor(character)) e->FireFor(character);
}

StoryHooks& GetStoryHooks() {
    static StoryHooks hooks;
    return hooks;
}

void EventRules::OnCreated(DbEvent& e) {
    if (e.IsAuto != 0) AddToFrameList(&e);
    AddDependent(e.Condition, &e);
    // Together with the condition, these are the records Evaluate reads. A new input to Evaluate
    // needs its link here too, or IsTrue would stay stale after that input changes. Cost and
    // Reward are left out because Evaluate does not read them.
    for (const RecordArray* list : {&e.SubEvents, &e.QuestsStarted, &e.QuestsEnded}) {
        for (DbObject* record : *list)
            AddDependent(record, &e);
    }
}

void EventRules::Evaluate(DbEvent& e) {
    // Cleared first, so that each early return below leaves the event false.
    e.IsTrue = 0;
    if (e.IsOnce != 0 && e.TriggeredCount != 0) return;
    if (DbLogic* condition = AsLogic(e.Condition); condition && !condition->Refresh()) return;
    if (!SubEventsPass(e, &AllRecordsTrue, &AnyRecordTrue)) return;
    if (!EveryQuest(e.QuestsStarted, [](DbQuest& q) { return QuestRules::CanStart(q); })) return;
    if (!EveryQuest(e.QuestsEnded, [](DbQuest& q) { return QuestRules::CanEnd(q); })) return;
    e.IsTrue = 1;
}

bool EventRules::TestFor(DbEvent& e, DbCharacter* ch) {
    if (!ch) return false;
    PassMark mark(e, Pass::kTest);
    if (!mark.Entered()) return false;
    if (e.IsOnce != 0 && e.TriggeredCount != 0) return false;
    const DbGame* game = CurrentGame();
    // Evaluate has no such check: the time lock closes an event for a character only. Story events
    // are exempt, and without a game record no lock applies.
    if (e.IsStory == 0 && game && GameClock::IsTimeLocked(*game)) return false;
    if (DbLogic* condition = AsLogic(e.Condition); condition && !condition->TestFor(ch)) {
        return false;
    }
    // The reward and the cost are tested here and not in Evaluate, because the game's firing
    // neither grants nor pays.
    if (DbLogic* reward = AsLogic(e.Reward); reward && !reward->TestFor(ch)) return false;
    if (DbCost* cost = AsCost(e.Cost);
        cost && !CostRules::CanAfford(*cost, ch, e.CostOp, e.CostModifier)) {
        return false;
    }
    if (!SubEventsPass(
            e, [ch](RecordArray l) { return AllRecordsHold(l, ch); },
            [ch](RecordArray l) { return AnyRecordHolds(l, ch); })) {
        return false;
    }
    return EveryQuest(e.QuestsStarted,
                      [ch](DbQuest& q) { return QuestRules::CanStartFor(q, ch); }) &&
           EveryQuest(e.QuestsEnded, [ch](DbQuest& q) { return QuestRules::CanEndFor(q, ch); });
}

bool EventRules::Fire(DbEvent& e, DbCharacter* ch) {
    // Taken before the gate. It also keeps an IsOnce event from firing inside itself, since
    // TriggeredCount does not rise until Execute, after the sub-events have fired.
    PassMark mark(e, Pass::kFire);
    if (!mark.Entered()) return false;
    const bool open = ch ? e.TestFor(ch) : e.Refresh();
    if (!open) return false;
    LogRecordAction(&e, AtomOf<"sys">(), AtomOf<"triggered">(), ch ? ch->Id() : Atom());

    if (ch) {
        if (DbLogic* condition = AsLogic(e.Condition)) condition->FireFor(ch);
        FireSubEvents(
            e, [ch](DbLogic& sub) { return sub.TestFor(ch); },
            [ch](DbLogic& sub) { sub.FireFor(ch); });
        if (DbCost* cost = AsCost(e.Cost)) CostRules::Pay(*cost, ch, e.CostOp, e.CostModifier);
        if (ObjectPtr(e.Reward).IsKind(AtomOf<"reward">())) {
            RewardRules::Grant(*static_cast<DbReward*>(e.Reward), ch, e.RewardOp, e.RewardModifier);
        }
        // Ending comes before starting, so a quest named in both lists is ended and then started.
        ForEachQuest(e.QuestsEnded, [ch](DbQuest& q) { QuestRules::EndFor(q, ch); });
        ForEachQuest(e.QuestsStarted, [ch](DbQuest& q) { QuestRules::StartFor(q, ch); });
        Execute(e, ch);
        AddJournalEntry(ch, e.STR_JournalAddText);
        ch->FireEvent(AtomOf<"EVENT">(), e.Id());
        return true;
    }

    if (DbLogic* condition = AsLogic(e.Condition)) condition->Fire();
    FireSubEvents(
        e, [](DbLogic& sub) { return sub.Refresh(); }, [](DbLogic& sub) { sub.Fire(); });
    ForEachQuest(e.QuestsEnded, [](DbQuest& q) { QuestRules::Close(q); });
    ForEachQuest(e.QuestsStarted, [](DbQuest& q) { QuestRules::Start(q); });
    Execute(e, nullptr);
    AddJournalEntryToPlayers(e.STR_JournalAddText);
    return true;
}

void EventRules::Execute(DbEvent& e, DbCharacter* ch) {
    const RecordArray triggered = e.TriggersTriggered;
    for (DbObject* record : triggered) {
        // Fire and not FireFor: these triggers are set for the whole game even when a single
        // character set off the event.
        if (DbLogic* logic = AsLogic(record)) logic->Fire();
    }
    const RecordArray untriggered = e.TriggersUnTriggered;
    for (DbObject* record : untriggered) {
        if (ObjectPtr(record).IsKind(AtomOf<"trigger">())) {
            static_cast<DbTrigger*>(record)->Untrigger();
        }
    }
    // Counted before the commands, so a command that reads the count sees this firing. The count
    // stops at INT32_MAX instead of overflowing; for IsOnce, any value but zero means spent.
    if (e.TriggeredCount < INT32_MAX) ++e.TriggeredCount;
    EventCommands::RunCommands(e, ch);
    // Comes last so that a value cached while the triggers or commands ran is dropped too. The
    // next evaluation of an IsOnce event then finds it spent.
    InvalidateTree(&e);
}

int32_t EventRules::EvaluateCosts(DbEvent& e, DbCharacter* ch) {
    return CostTurns(e, ch, false);
}

int32_t EventRules::EvaluateBaseCosts(DbEvent& e, DbCharacter* ch) {
    return CostTurns(e, ch, true);
}

bool EventRules::IsOutOfTime(DbEvent& e, DbCharacter* ch) {
    if (e.IsStory != 0) return false;
    DbGame* game = CurrentGame();
    if (!game) return false;
    if (GameClock::IsTimeLocked(*game)) return true;
    return !GameClock::HasTimeFor(*game, ch, EvaluateCosts(e, ch));
}
