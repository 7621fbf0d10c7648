/*
 * Runs script routines on records tick by tick and checks which step ran in which tick. The
 * helpers build steps, entries and tables in memory, a test hangs a table on a record and starts a
 * routine by its key, and Tick then drives the global scheduler. What ran is read back from a log
 * of marks, from the scheduler's thread count or from the routine's own variables. The scheduler,
 * the registry and the log are shared by the whole process, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "database/base_records.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/routine_thread.h"
#include "testing/temp_folder.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// The tick the test is in and the steps the "mark" method saw: {tick, step}.
int g_tick = 0;
// Pairs stand in running order: {{1, 0}, {4, 2}} means step 0 ran in tick 1 and step 2 in tick 4.
std::vector<std::pair<int, int>> g_marks;

// A record with one more script method, "mark", that notes the step it runs in.
// "vanish" stops every routine of the record, the calling one included.
class MarkedRecord : public DbObject {
public:
    // Names other than these two go on to DbObject, which is how "wait" and "end" in the programs
    // below still resolve on this record.
    ScriptMethod FindScriptMethod(Atom name) override {
        if (name.IsText("mark")) return &Mark;
        if (name.IsText("vanish")) return &Vanish;
        return DbObject::FindScriptMethod(name);
    }
    static bool Mark(ScriptRoutineThread* thread, DbObject*, const TypedValueArray&) {
        g_marks.emplace_back(g_tick, thread->StepIndex());
        return true;
    }
    // Runs inside a step of a thread it stops, so the scheduler must keep that thread usable until
    // this call has returned.
    static bool Vanish(ScriptRoutineThread*, DbObject* record, const TypedValueArray&) {
        GetRoutineScheduler().StopRecord(record);
        return true;
    }
};

// Steps: a script method of the thread's record with arguments from the
// routine's own block, and a variable of the routine's own block.
RoutineStep Method(const char* name, std::initializer_list<const char*> arguments = {}) {
    RoutineStep step;
    step.source.scope = A("this");
    step.source.name = A(name);
    // An argument takes two entries, a scope and then a name. The empty scope stands for the
    // routine's own block, so Method("wait", {"three"}) stores an empty atom followed by "three".
    for (const char* argument : arguments) {
        *step.argumentNames.AppendOne() = Atom();
        *step.argumentNames.AppendOne() = A(argument);
    }
    return step;
}

RoutineStep Variable(const char* name, int32_t jumpTarget = 0, const char* destination = nullptr) {
    RoutineStep step;
    step.source.name = A(name);
    step.jumpTarget = jumpTarget;
    if (destination) step.destination.name = A(destination);
    return step;
}

// A routine entry with an INTEGER variable per name/value pair and a FLOAT
// variable "half" (0.5) in its own block.
RoutineEntry Routine(const char* key, std::vector<RoutineStep> steps, int32_t budget = -1,
                     std::initializer_list<std::pair<const char*, int32_t>> integers = {}) {
    RoutineEntry entry;
    entry.key = A(key);
    entry.budget = budget;
    for (RoutineStep& step : steps)
        *entry.steps.AppendOne() = step;
    // Parallel arrays: kinds[i] is the kind of names[i], so both must grow together. "half" is
    // added to each entry, so callers should not pass an integer of that name.
    AtomArray names;
    IntArray kinds;
    for (const auto& [name, value] : integers) {
        *names.AppendOne() = A(name);
        *kinds.AppendOne() = kTypeInteger;
    }
    *names.AppendOne() = A("half");
    *kinds.AppendOne() = kTypeFloat;
    // The whole layout is defined before a value is set, because the Find calls below are
    // dereferenced unchecked and need the name present with the matching kind.
    entry.routineVariables.Define(names, kinds);
    for (const auto& [name, value] : integers)
        *entry.routineVariables.Find(A(name)).AsInteger() = value;
    *entry.routineVariables.Find(A("half")).AsFloat() = 0.5f;
    return entry;
}

RoutineTable Table(std::initializer_list<RoutineEntry> entries) {
    RoutineTable table;
    for (const RoutineEntry& entry : entries)
        *table.AppendOne() = entry;
    return table;
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What DbInit does, without its log file in the working folder.
        DbRegistry::Reset();
        // Both globals outlive a test. Without this reset, the expected pairs, which count ticks
        // from 1, would depend on the tests run before.
        g_tick = 0;
        g_marks.clear();
    }
    void TearDown() override {
        // Threads point at their records, so they go before the registry's records do, and before
        // marked_, which is destroyed with the fixture after TearDown.
        GetRoutineScheduler().Clear();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }

    // Runs `ticks` game ticks.
    static void Tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            // Counted up before the round, so marks of the first round carry tick 1.
            ++g_tick;
            GetRoutineScheduler().Advance(1, 1);
        }
    }

    // Registers prop definitions for the ids through a base file.
    void Define(std::initializer_list<const char*> ids) {
        const test_support::TempFolder folder("routine_test");
        const std::string path = folder.File("duskwold.hxf");
        // Sized up front, since the definitions array keeps pointers to these elements and a
        // growing vector would move them.
        std::vector<DbGenericGenerator> templates(ids.size());
        DefinitionArray definitions;
        int i = 0;
        for (const char* id : ids) {
            templates[i].SetId(A(id));
            templates[i].Type = A("prop");
            *definitions.AppendOne() = &templates[i++];
        }
        // A failed ASSERT leaves only this helper, not the calling test, so callers still check
        // the records they look up.
        ASSERT_TRUE(WriteBaseRecords(path.c_str(), definitions));
        ASSERT_TRUE(LoadBaseRecords(path.c_str()));
    }

    MarkedRecord marked_;
};

TEST_F(RoutineTest, WaitResumesInTheThirdTickAfter) {
    SetRoutineTable(&marked_,
                    Table({Routine("r", {Method("mark"), Method("wait", {"three"}), Method("mark")},
                                   -1, {{"three", 3}})}));
    ASSERT_NE(GetRoutineScheduler().Start(&marked_, A("r")), nullptr);
    // Tick 1 runs step 0 and the wait of 3. Ticks 2 and 3 pass without a step, and tick 4 goes on
    // with step 2.
    Tick(3);
    EXPECT_EQ(g_marks, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(GetRoutineScheduler().Count(), 1);
    Tick();
    EXPECT_EQ(g_marks, (std::vector<std::pair<int, int>>{{1, 0}, {4, 2}}));
    // Past its last step the routine has ended.
    EXPECT_EQ(GetRoutineScheduler().Count(), 0);
}

TEST_F(RoutineTest, BudgetLimitsStepsPerTick) {
    SetRoutineTable(
        &marked_,
        Table({Routine(
            "r", {Method("mark"), Method("mark"), Method("mark"), Method("mark"), Method("mark")},
            2)}));
    // Five steps at two a tick take three ticks: steps 0 and 1, then 2 and 3, then 4 alone.
    GetRoutineScheduler().Start(&marked_, A("r"));
    Tick(3);
    EXPECT_EQ(g_marks, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 4}}));
}

TEST_F(RoutineTest, TrueValueJumpsPastTheTarget) {
    struct Case {
        const char* condition;
        std::vector<int> steps;
    };
    // Step 2 is the condition and leaves no mark. When it is true, the routine goes on at target +
    // 1, so target 5 leads to step 6 and skips 3 to 5. Zero falls through to step 3.
    const Case cases[] = {
        {"yes", {0, 1, 6, 7}},
        {"no", {0, 1, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        g_marks.clear();
        SetRoutineTable(
            &marked_, Table({Routine(
                          "r",
                          {Method("mark"), Method("mark"), Variable(c.condition, 5), Method("mark"),
                           Method("mark"), Method("mark"), Method("mark"), Method("mark")},
                          -1, {{"yes", 1}, {"no", 0}})}));
        GetRoutineScheduler().Start(&marked_, A("r"));
        Tick();
        // The tick count runs on between cases, so only the step numbers are compared.
        std::vector<int> steps;
        for (const auto& mark : g_marks)
            steps.push_back(mark.second);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(GetRoutineScheduler().Count(), 0);
    }
}

TEST_F(RoutineTest, JumpOutsideTheProgramEndsTheRoutine) {
    // The next step would be target + 1, here -6 or 100, and the program has only steps 0 and 1.
    for (const int32_t target : {-7, 99}) {
        SetRoutineTable(
            &marked_,
            Table({Routine("r", {Variable("yes", target), Method("mark")}, -1, {{"yes", 1}})}));
        GetRoutineScheduler().Start(&marked_, A("r"));
        Tick();
        EXPECT_TRUE(g_marks.empty());
        EXPECT_EQ(GetRoutineScheduler().Count(), 0);
    }
}

TEST_F(RoutineTest, ValueOfAnotherKindResetsTheDestination) {
    // "count" starts at 9 so that a 0 afterwards shows the FLOAT step wrote to it, while the
    // INTEGER step copies its 7 unchanged.
    RoutineEntry entry = Routine("r", {Variable("half", 0, "count"), Variable("seven", 0, "copy")},
                                 -1, {{"count", 9}, {"seven", 7}, {"copy", 0}});
    SetRoutineTable(&marked_, Table({entry}));
    GetRoutineScheduler().Start(&marked_, A("r"));
    Tick();
    // The routine block is shared with the entry, so its values are visible here.
    EXPECT_EQ(*entry.routineVariables.Find(A("count")).AsInteger(), 0);
    EXPECT_EQ(*entry.routineVariables.Find(A("copy")).AsInteger(), 7);
}

TEST_F(RoutineTest, EndOnItsOwnRecordEndsTheRoutineAtOnce) {
    SetRoutineTable(&marked_, Table({Routine("r", {Method("end"), Method("mark")}),
                                     Routine("s", {Method("end", {"other"}), Method("mark")})}));
    GetRoutineScheduler().Start(&marked_, A("r"));
    GetRoutineScheduler().Start(&marked_, A("s"));
    Tick();
    // "r" was ended by its first step, "s" by running past its last one.
    EXPECT_EQ(GetRoutineScheduler().Count(), 0);
    // "end" naming another routine does not end the caller.
    EXPECT_EQ(g_marks, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(RoutineTest, StoppingTheRunningThreadFinishesItsStepFirst) {
    MarkedRecord other;
    SetRoutineTable(
        &other,
        Table({Routine("r", {Method("mark"), Method("wait", {"long"})}, -1, {{"long", 100}})}));
    SetRoutineTable(&marked_, Table({Routine("r", {Method("vanish"), Method("mark")})}));
    // Started first, so the round comes to this thread after the one that stops itself. Its mark
    // shows that the round was not cut short.
    GetRoutineScheduler().Start(&other, A("r"));
    GetRoutineScheduler().Start(&marked_, A("r"));
    Tick();
    // The stopped thread ran no further step; the round went on below it.
    EXPECT_EQ(g_marks, (std::vector<std::pair<int, int>>{{1, 0}}));
    ASSERT_EQ(GetRoutineScheduler().Count(), 1);
    EXPECT_EQ(GetRoutineScheduler().At(0)->Record(), &other);
    // `other` is a local and dies before TearDown runs, so its waiting thread has to go here.
    GetRoutineScheduler().Clear();
}

// A jump to -1 starts the program again at step 0.
TEST_F(RoutineTest, UnbudgetedLoopWithoutWaitGoesOnNextTick) {
    SetRoutineTable(&marked_,
                    Table({Routine("r", {Method("mark"), Variable("yes", -1)}, -1, {{"yes", 1}})}));
    GetRoutineScheduler().Start(&marked_, A("r"));
    Tick();
    // Every second step is a mark. With a limit of 10, say, the tick would run steps 0, 1, 0, 1
    // and so on, leaving 5 marks, and the thread stays for the next tick.
    EXPECT_EQ(static_cast<int>(g_marks.size()), kMaxRoutineStepsPerTick / 2);
    EXPECT_EQ(GetRoutineScheduler().Count(), 1);
}

TEST_F(RoutineTest, StartingAMissingRoutineAddsNothing) {
    EXPECT_EQ(GetRoutineScheduler().Start(&marked_, A("nothing")), nullptr);
    // A reference that holds no thread answers false.
    RoutineRef none;
    EXPECT_FALSE(none.Resume(1));
    EXPECT_EQ(GetRoutineScheduler().Count(), 0);
}

TEST_F(RoutineTest, ResumeHandsTheValueToTheNextStep) {
    Define({"PRP_Bell"});
    DbObject* bell = DbFindOrCreate(ObjectHandle(A("PRP_Bell"), 0));
    ASSERT_NE(bell, nullptr);
    RoutineStep waiting = Method("wait", {"long"});
    // The destination belongs to the waiting step itself, and the value given to Resume ends up
    // there.
    waiting.destination.name = A("result");
    RoutineEntry entry =
        Routine("ring", {waiting, Variable("nothing")}, -1, {{"long", 100}, {"result", 0}});
    SetRoutineTable(bell, Table({entry}));
    RoutineThread* thread = GetRoutineScheduler().Start(bell, A("ring"));
    ASSERT_NE(thread, nullptr);
    Tick();
    RoutineRef ref(thread);
    // A reference is good for one resume: success unsets it, so the second call answers false.
    EXPECT_TRUE(ref.Resume(7));
    EXPECT_FALSE(ref.IsSet());
    EXPECT_FALSE(ref.Resume(7));
    // Left alone, the wait begun in tick 1 would last until tick 101, so the 7 found after tick 2
    // can only come from Resume.
    Tick();
    EXPECT_EQ(*entry.routineVariables.Find(A("result")).AsInteger(), 7);
}

TEST_F(RoutineTest, RemovingARecordDeletesOnlyItsThreads) {
    Define({"PRP_A", "PRP_B"});
    DbObject* a = DbFindOrCreate(ObjectHandle(A("PRP_A"), 0));
    DbObject* b = DbFindOrCreate(ObjectHandle(A("PRP_B"), 0));
    ASSERT_TRUE(a && b);
    const RoutineTable idle =
        Table({Routine("idle", {Method("wait", {"long"})}, -1, {{"long", 1000}}),
               Routine("watch", {Method("wait", {"long"})}, -1, {{"long", 1000}})});
    SetRoutineTable(a, idle);
    SetRoutineTable(b, idle);
    RoutineScheduler& scheduler = GetRoutineScheduler();
    // B's own routine waits through A's "wait": its thread holds A.
    RoutineStep waitOnA = Method("wait", {"long"});
    // Scope "PRP_A" in place of "this" calls the method on A, while the thread still belongs to B.
    waitOnA.source.scope = A("PRP_A");
    SetRoutineTable(b, Table({Routine("idle", {waitOnA}, -1, {{"long", 1000}})}));
    scheduler.Start(a, A("idle"));
    scheduler.Start(b, A("idle"));
    scheduler.Start(a, A("watch"));
    RoutineRef toA(scheduler.Find(a, A("watch")));
    // B's thread lists A among its touched records only once its step has run, so a tick must come
    // before the check.
    Tick();
    ASSERT_EQ(scheduler.Count(), 3);
    const auto* onB = static_cast<ScriptRoutineThread*>(scheduler.Find(b, A("idle")));
    ASSERT_EQ(onB->TouchedRecords().IndexOf(a), 0);

    DbDestroyObject(A("PRP_A"), 0);
    DbFlushDestroyQueue();
    ASSERT_EQ(scheduler.Count(), 1);
    // Of three threads, A's two are gone. The same pointer shows that B's thread was kept, not
    // replaced.
    EXPECT_EQ(scheduler.At(0), onB);
    // B's thread let A go.
    EXPECT_EQ(onB->TouchedRecords().IndexOf(a), -1);
    // The thread behind this reference was deleted with A, and the reference reports that instead
    // of reaching for it.
    EXPECT_FALSE(toA.Resume(1));
    // B's wait of 1000 goes on even though the record whose "wait" it called no longer exists.
    Tick(2);
    EXPECT_EQ(scheduler.Count(), 1);
}

}  // namespace
