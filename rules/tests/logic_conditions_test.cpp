/*
 * Tests how a condition gets its two answers: the world's value, which Refresh stores in IsTrue,
 * and the test for one character, which TestFor gives without touching that value. A condition's
 * fields are set first, and OnCreated then registers it with the game's time list and with the
 * records it depends on. From then on a new part of the day or the firing of a trigger or another
 * condition marks it dirty, and the next Refresh works the value out again. One long table covers
 * the single fields with records on the stack; the later tests use shared records to follow
 * firing, cycles and the script methods.
 */
#include "rules/logic_conditions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/record_body.h"
#include "database/routine_entry.h"
#include "database/routine_thread.h"
#include "rules/logic_triggers.h"
#include "rules/tests/logic_fixture.h"

namespace {

using logic_test::A;
using logic_test::Lines;
using logic_test::Record;

class ConditionTest : public logic_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Fetched but not yet set up for a test. Each test writes the fields it needs and calls
        // Recreate where registration matters.
        a_ = Record<DbCondition>("CND_A");
        b_ = Record<DbCondition>("CND_B");
        trigger_ = Record<DbTrigger>("TRG_A");
        ASSERT_TRUE(a_ && b_ && trigger_);
    }
    // The condition after its fields changed: registered again and dirty.
    void Recreate(DbCondition* c) { c->OnCreated(); }

    DbCondition* a_ = nullptr;
    DbCondition* b_ = nullptr;
    DbTrigger* trigger_ = nullptr;
};

// One case with its two expected answers: `world` for Refresh and `hero` for TestFor. They differ
// where a field concerns only the character, such as alignment, inventory or stats.
struct ConditionRow {
    const char* what;
    // Receives the condition under test, a second condition, a trigger that has not fired and a
    // hero, all with default fields. It changes only what the case is about.
    std::function<void(DbCondition& c, DbCondition& other, DbTrigger& t, DbCharacter& hero)> set;
    bool world;
    bool hero;
};

TEST_F(ConditionTest, EachStepDecidesTheWorldsValueAndTheCharactersTest) {
    // TimeFlags is 0 by default, which is never true. Without this call a row would fail on the
    // time and say nothing about the field it is meant to test.
    auto always = [](DbCondition& c) { c.TimeFlags = 15; };
    const ConditionRow rows[] = {
        {"no field but TimeFlags 15: the range 0..0 admits alignment 0 only",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) { always(c); }, true, true},
        {"the default range refuses alignment 0.5",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             // The default range runs from 0 to 0, so 0.5 lies outside it. The world has no
             // alignment, so its value stays true.
             always(c);
             h.Alignment = 0.5f;
         },
         true, false},
        {"alignment at the lower end passes",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             // Both ends of the range belong to it: -3 passes here and 4 passes in the next row.
             c.AlignmentMin = -3.0f;
             c.AlignmentMax = 4.0f;
             h.Alignment = -3.0f;
         },
         true, true},
        {"alignment at the upper end passes",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             c.AlignmentMin = -3.0f;
             c.AlignmentMax = 4.0f;
             h.Alignment = 4.0f;
         },
         true, true},
        {"TimeFlags 0 is never true", [&](DbCondition&, DbCondition&, DbTrigger&, DbCharacter&) {},
         false, false},
        {"TimeFlags 1 in the morrow",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) { c.TimeFlags = 1; }, true,
         true},
        {"\"nor\" over an empty list is skipped",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             always(c);
             c.SubConditionOp = A("nor");
         },
         true, true},
        {"\"and\" over one false condition",
         [&](DbCondition& c, DbCondition& other, DbTrigger&, DbCharacter&) {
             // The other condition keeps TimeFlags 0 and is therefore false, which is enough to
             // fail "and". The same entry makes "nor" true in the next row.
             always(c);
             c.SubConditionOp = A("and");
             *c.SubConditions.AppendOne() = &other;  // TimeFlags 0: false
         },
         false, false},
        {"\"nor\" over one false condition",
         [&](DbCondition& c, DbCondition& other, DbTrigger&, DbCharacter&) {
             always(c);
             c.SubConditionOp = A("nor");
             *c.SubConditions.AppendOne() = &other;
         },
         true, true},
        {"an unknown operator passes",
         [&](DbCondition& c, DbCondition& other, DbTrigger&, DbCharacter&) {
             // The false sub-condition has no effect, because an operator that is not known does
             // not use the list.
             always(c);
             c.SubConditionOp = A("xor");
             *c.SubConditions.AppendOne() = &other;
         },
         true, true},
        {"an idle trigger in OnTriggered",
         [&](DbCondition& c, DbCondition&, DbTrigger& t, DbCharacter&) {
             // OnTriggered wants the trigger to have fired. The same idle trigger passes in
             // OnUnTriggered, which wants the opposite.
             always(c);
             *c.OnTriggered.AppendOne() = &t;
         },
         false, false},
        {"an idle trigger in OnUnTriggered",
         [&](DbCondition& c, DbCondition&, DbTrigger& t, DbCharacter&) {
             always(c);
             *c.OnUnTriggered.AppendOne() = &t;
         },
         true, true},
        {"a living character in OnDead",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             *c.OnDead.AppendOne() = Record("CHA_ELDER");
             (void)h;
         },
         false, false},
        {"a crowd with a living member in OnDead",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             always(c);
             // A crowd counts as dead only when no member lives, so one living elder fails it. In
             // the next row the same elder is dead and the crowd passes.
             auto* crowd = Record<DbCrowd>("CRW_WOLVES");
             *crowd->Members.AppendOne() = Record("CHA_ELDER");
             *c.OnDead.AppendOne() = crowd;
         },
         false, false},
        {"a dead crowd and a record of another family in OnDead",
         [&](DbCondition& c, DbCondition&, DbTrigger& t, DbCharacter&) {
             // The trigger in OnDead is neither a character nor a crowd; it is passed over and
             // does not fail the condition.
             always(c);
             auto* elder = Record<DbCharacter>("CHA_ELDER");
             elder->IsDead = 1;
             auto* crowd = Record<DbCrowd>("CRW_WOLVES");
             *crowd->Members.AppendOne() = elder;
             *c.OnDead.AppendOne() = crowd;
             *c.OnDead.AppendOne() = &t;
         },
         true, true},
        {"a quest not done, and a record that is no quest",
         [&](DbCondition& c, DbCondition& other, DbTrigger&, DbCharacter&) {
             // The quest that is not done already makes the result false. The condition put among
             // QuestsActive shows that a record of another family does no harm there.
             always(c);
             *c.QuestsDone.AppendOne() = Record("QST_WELL");
             *c.QuestsActive.AppendOne() = &other;
         },
         false, false},
        {"a quest done, the hero not among its players",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             // IsDone satisfies the world, but the test for a character also needs that character
             // among the quest's Players, and the list is empty.
             always(c);
             Record<DbQuest>("QST_WELL")->IsDone = 1;
             *c.QuestsDone.AppendOne() = Record("QST_WELL");
         },
         true, false},
        {"a quest active for the hero",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             auto* quest = Record<DbQuest>("QST_WELL");
             quest->IsActive = 1;
             *quest->Players.AppendOne() = &h;
             *c.QuestsActive.AppendOne() = quest;
         },
         true, true},
        {"a character present in the hero's location",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             // Characters holds ids, not records. An id is met when that character is listed in
             // the location the hero's Location points to.
             always(c);
             auto* yard = Record<DbLocation>("LOC_YARD");
             *yard->Characters.AppendOne() = Record("CHA_ELDER");
             h.Location = yard;
             *c.Characters.AppendOne() = A("CHA_ELDER");
         },
         true, true},
        {"a hero without a location fails Characters",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             // With no Location there is no list to search, so the hero fails, while the world's
             // value does not look at Characters.
             always(c);
             *c.Characters.AppendOne() = A("CHA_ELDER");
         },
         true, false},
        {"an item carried",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             *h.Inventory.AppendOne() = Record("ITM_KEY");
             *c.Inventory.AppendOne() = A("ITM_KEY");
         },
         true, true},
        {"an item not carried",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             always(c);
             *c.Inventory.AppendOne() = A("ITM_KEY");
         },
         true, false},
        {"a FLOAT stat below its minimum",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             // Stats and StatsMin are read in pairs by index, and the minimum itself passes: 4
             // fails against 5, and 5 passes in the next row.
             h.Strength = 4.0f;
             *c.Stats.AppendOne() = A("Strength");
             *c.StatsMin.AppendOne() = 5.0f;
         },
         true, false},
        {"a FLOAT stat at its minimum",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             h.Strength = 5.0f;
             *c.Stats.AppendOne() = A("Strength");
             *c.StatsMin.AppendOne() = 5.0f;
         },
         true, true},
        {"an INTEGER stat is ignored, and so is a missing one",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             // Both names have a minimum of 100, so a row that passes shows that neither was
             // compared.
             always(c);
             *c.Stats.AppendOne() = A("PenaltyTurns");
             *c.Stats.AppendOne() = A("NoSuchStat");
             *c.StatsMin.AppendOne() = 100.0f;
             *c.StatsMin.AppendOne() = 100.0f;
         },
         true, true},
        {"a stat without its minimum fails",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter& h) {
             always(c);
             // Strength is high, but no entry in StatsMin pairs with it. A missing minimum fails
             // the test; it does not count as 0.
             h.Strength = 50.0f;
             *c.Stats.AppendOne() = A("Strength");
         },
         true, false},
        {"an ability at its minimums",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             always(c);
             // The pair is level and proficiency, and both must reach their minimums; here each is
             // exactly equal. The table is shared by the rows, so each ability row writes "Lore"
             // anew.
             logic_test::Abilities()["Lore"] = {2, 150.0f};
             *c.Abilities.AppendOne() = A("Lore");
             *c.AbilitiesMinLevel.AppendOne() = 2;
             *c.AbilitiesMinProficiency.AppendOne() = 150.0f;
         },
         true, true},
        {"an ability below its proficiency",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             always(c);
             // The level is enough; the proficiency, 149 against 150, fails on its own.
             logic_test::Abilities()["Lore"] = {2, 149.0f};
             *c.Abilities.AppendOne() = A("Lore");
             *c.AbilitiesMinLevel.AppendOne() = 2;
             *c.AbilitiesMinProficiency.AppendOne() = 150.0f;
         },
         true, false},
        {"an ability without its proficiency minimum fails",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             always(c);
             // Level 9 and proficiency 900 would pass easily. The row fails because
             // AbilitiesMinProficiency has no entry at this index.
             logic_test::Abilities()["Lore"] = {9, 900.0f};
             *c.Abilities.AppendOne() = A("Lore");
             *c.AbilitiesMinLevel.AppendOne() = 1;
         },
         true, false},
        {"IsOnce after one firing",
         [&](DbCondition& c, DbCondition&, DbTrigger&, DbCharacter&) {
             always(c);
             c.IsOnce = 1;
             // Stands for a firing that already happened. With IsOnce set, a count of 1 makes both
             // answers false.
             c.TriggeredCount = 1;
         },
         false, false},
    };
    for (const ConditionRow& row : rows) {
        SCOPED_TRACE(row.what);
        // New objects for each row, so every field the row does not set has its default.
        DbCondition c;
        c.SetId(A("CND_ROW"));
        DbCondition other;
        DbTrigger trigger;
        DbCharacter hero;
        hero.SetId(A("CHA_ROW"));
        // The fields must be filled before OnCreated, which registers the condition according to
        // what they hold.
        row.set(c, other, trigger, hero);
        c.OnCreated();
        EXPECT_EQ(c.Refresh(), row.world);
        // Asked after Refresh, so the check that follows can show that the stored value outlived
        // the character's test.
        EXPECT_EQ(c.TestFor(&hero), row.hero);
        // The test for a character leaves the world's value alone.
        EXPECT_EQ(c.IsTrue != 0, row.world);
        // These records are shared by the rows. Their flags are put back so that a dead elder or a
        // finished quest does not decide a later row.
        Record<DbCharacter>("CHA_ELDER")->IsDead = 0;
        Record<DbQuest>("QST_WELL")->IsDone = 0;
        Record<DbQuest>("QST_WELL")->IsActive = 0;
        // A row may have listed the hero, who lives on the stack and is gone at the end of this
        // pass.
        Record<DbQuest>("QST_WELL")->Players = RecordArray();
        // OnCreated may have put the condition on the game's time list, which outlives this stack
        // object.
        RemoveFromPartOfDayList(&c);
        // Test records on the stack must not stay among the dependents.
        for (const char* id : {"CHA_ELDER", "CRW_WOLVES", "QST_WELL"})
            Record(id)->Dependents().Release();
    }
    EXPECT_FALSE(a_->TestFor(nullptr));
}

TEST_F(ConditionTest, TimeFlagsOneIsTrueOnlyInTheMorrowAndDirtyAtEachChange) {
    a_->TimeFlags = 1;
    Recreate(a_);
    // Part 0 passes and other parts do not, so the value can change with the time and the
    // condition has to be on the list.
    EXPECT_GE(game_->ObjectsOnTime.IndexOf(a_), 0);
    EXPECT_TRUE(a_->Refresh());
    // The day starts at part 0, so the five steps reach parts 1, 2, 3, 0 and 1. Only the fourth,
    // back at 0, matches bit 0.
    const bool expected[] = {false, false, false, true, false};
    for (bool value : expected) {
        NextPartOfDay();
        // Checked before Refresh, which clears the mark.
        EXPECT_TRUE(a_->IsDirty());
        EXPECT_EQ(a_->Refresh(), value) << "at part " << game_->Time;
    }
    // Always-open conditions stay off the list (emptied here as by the world
    // link) and clean.
    game_->ObjectsOnTime = RecordArray();
    b_->TimeFlags = 15;
    Recreate(b_);
    EXPECT_LT(game_->ObjectsOnTime.IndexOf(b_), 0);
    // Clears the mark left by Recreate. Otherwise the final check could not tell an old mark from
    // one set by the change of time.
    b_->Refresh();
    NextPartOfDay();
    EXPECT_FALSE(b_->IsDirty());
}

TEST_F(ConditionTest, FiringCountsLogsAndAnIsOnceConditionThenFailsSilently) {
    a_->TimeFlags = 15;
    a_->IsOnce = 1;
    Recreate(a_);
    b_->TimeFlags = 15;
    b_->SubConditionOp = A("and");
    *b_->SubConditions.AppendOne() = a_;
    // Registers b_ as a dependent of a_, the link through which the firing below reaches it.
    Recreate(b_);
    EXPECT_TRUE(b_->Refresh());

    EXPECT_TRUE(a_->Fire());
    // The count is what turns an IsOnce condition false, so it must rise with the successful
    // firing.
    EXPECT_EQ(a_->TriggeredCount, 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"CND_A triggered -"});
    // The firing reached the dependent: it is evaluated again, now false.
    EXPECT_TRUE(b_->IsDirty());
    // a_ is now spent and false, so the "and" over it is false as well.
    EXPECT_FALSE(b_->Refresh());

    // Emptied so that the next checks show that refused firings write no line and leave the count
    // at 1.
    Lines().clear();
    EXPECT_FALSE(a_->Fire());
    EXPECT_FALSE(a_->FireFor(hero_));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(a_->TriggeredCount, 1);

    // For a character: gated by its test, logged with its id.
    b_->SubConditions = RecordArray();
    b_->SubConditionOp = Atom();
    // Outside the default range 0 to 0, so the firing is refused. Back at 0 it succeeds, and the
    // log holds one line, not two.
    hero_->Alignment = 1.0f;
    EXPECT_FALSE(b_->FireFor(hero_));
    hero_->Alignment = 0.0f;
    EXPECT_TRUE(b_->FireFor(hero_));
    EXPECT_EQ(Lines(), std::vector<std::string>{"CND_B triggered CHA_HERO"});
}

TEST_F(ConditionTest, AnUnTriggeredTriggerThatFiresMakesItsConditionsFalse) {
    a_->TimeFlags = 15;
    *a_->OnUnTriggered.AppendOne() = trigger_;
    Recreate(a_);
    // True while the trigger has not fired. The firing then marks a_ dirty through its dependents,
    // and the next Refresh gives false.
    EXPECT_TRUE(a_->Refresh());
    EXPECT_TRUE(trigger_->Fire());
    EXPECT_TRUE(a_->IsDirty());
    EXPECT_FALSE(a_->Refresh());
}

TEST_F(ConditionTest, ADependentsCycleWrittenInTheDataEnds) {
    // A and B are each other's sub-condition; B is also its own.
    for (DbCondition* c : {a_, b_}) {
        c->TimeFlags = 15;
        c->SubConditionOp = A("or");
    }
    *a_->SubConditions.AppendOne() = b_;
    *b_->SubConditions.AppendOne() = a_;
    *b_->SubConditions.AppendOne() = b_;
    // Both lists are complete before either condition is registered, so the dependents contain the
    // whole cycle: a_ leads to b_, and b_ to a_ and to itself.
    Recreate(a_);
    Recreate(b_);
    a_->Refresh();
    b_->Refresh();
    // Follows dependents from a_ to b_ and back. It has to stop at records already reached, or it
    // would never return.
    InvalidateTree(a_);
    EXPECT_TRUE(a_->IsDirty());
    EXPECT_TRUE(b_->IsDirty());
    // Evaluating reads the other's cached value; nothing recurses for ever.
    EXPECT_FALSE(a_->Refresh());
    EXPECT_FALSE(b_->Refresh());
    // The character's test goes round the same cycle and must also end, with false as its answer.
    EXPECT_FALSE(a_->TestFor(hero_));
    // A way out of the cycle still counts.
    a_->SubConditions = RecordArray();
    a_->SubConditionOp = Atom();
    // a_ was last stored as false and has not been refreshed since. The true answer shows that b_
    // tests a_ for the character instead of reading its stored value.
    EXPECT_TRUE(b_->TestFor(hero_));
}

// What a routine of the record keeps of its one step, which calls the record's
// script method with `arguments` arguments: the method's INTEGER result, or -7
// when the method gives none.
int32_t RoutineResult(DbObject* record, const char* method, int arguments) {
    const Atom answer = AtomTable::Intern("answer");
    RoutineEntry entry;
    entry.key = AtomTable::Intern("asks");
    // A reference into the steps array. It stays good because no further step is appended.
    RoutineStep& step = *entry.steps.AppendOne();
    step.source.scope = AtomTable::Intern("this");
    step.source.name = AtomTable::Intern(method);
    step.destination.name = answer;
    // Each argument takes two entries in argumentNames, so one argument adds an empty atom
    // followed by the variable's name.
    for (int i = 0; i < arguments; ++i) {
        *step.argumentNames.AppendOne() = Atom();
        *step.argumentNames.AppendOne() = answer;
    }
    // Names and kinds run in parallel by index: one variable, `answer`, of INTEGER type. It must
    // be defined before its starting value can be written.
    AtomArray names(1);
    names[0] = answer;
    IntArray kinds(1);
    kinds[0] = kTypeInteger;
    entry.routineVariables.Define(names, kinds);
    *entry.routineVariables.Find(answer).AsInteger() = -7;
    ScriptRoutineThread thread(record, entry);
    thread.Init(record, entry.key);
    // The routine has a single step, so one call runs the method and stores its result, if there
    // is one.
    thread.Step();
    return *entry.routineVariables.Find(answer).AsInteger();
}

TEST_F(ConditionTest, ScriptMethodTrueWithoutArgumentsLeavesTheResultAlone) {
    a_->TimeFlags = 15;
    // No argument means no result, so the -7 written beforehand is still there.
    EXPECT_EQ(RoutineResult(a_, "true", 0), -7);
    // TimeFlags 15 makes a_ true, so with an argument "true" gives 1 and "false" gives 0. Neither
    // can be mistaken for the -7.
    EXPECT_EQ(RoutineResult(a_, "true", 1), 1);
    EXPECT_EQ(RoutineResult(a_, "false", 1), 0);
}

}  // namespace
