/*
 * Checks how a ScriptHost fires events at once, queues them with a delay, counts them down,
 * flushes them and stops runaway handlers. A fired event runs the matching handler of the host's
 * script table, whose commands reach an EventOwner, and the tests compare the lines it writes down
 * with the expected ones. The owner reads "$" from its host for every command, so its host pointer
 * has to be set before the first event fires. The scripting switch and the table cache are shared
 * state, which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "database/db_root.h"
#include "foundation/log.h"
#include "foundation/text_document.h"
#include "foundation/wfile.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_table.h"
#include "script/tests/script_test_support.h"
#include "testing/atoms.h"
#include "testing/temp_folder.h"

namespace {

using test_support::A;

// A world object that writes down the commands its host hands it ("word sub
// arguments... $=<dollar>") and carries out a few of its own:
// "AGAIN e p" fires (e, p) at the host at once, "DROP x" drops the host's
// tables and empties the cache, "FLUSH run|terminate args..." flushes the
// host's pending events by selection, "QUEUE e p" queues (e, p) in 1 s.
struct EventOwner : RecordProxy {
    std::vector<std::string> commands;
    // Not owned, and used without a check on each command.
    ScriptHost* host = nullptr;

    // Writes the line down before carrying out the command, so the lines of events fired from
    // within come after the line that caused them. With the parameter t and "$" set to queued,
    // "SAW A = VAR BRANCH" is written as "SAW A t $=queued".
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t) override {
        std::string line = std::string(word.Text()) + " " + subWord.Text();
        for (const TypedValue& argument : arguments) {
            line += " ";
            line += argument.ToAtom().Text();
        }
        line += " $=";
        line += host->GetVarAtom(A("$")).Text();
        commands.push_back(line);
        if (word.IsText("AGAIN") && arguments.Count() >= 2) {
            // Fires before this command returns, so the new handler runs nested inside the current
            // one. The tests of the nesting limit and the command budget rest on this recursion.
            host->FireEvent(arguments[0].ToAtom(), arguments[1].ToAtom(), 0.0f, -1);
        } else if (word.IsText("DROP")) {
            // Takes the tables away while one of their handlers is still running, which is the
            // situation the last test needs.
            host->ReleaseTables();
            ScriptTableCache::Clear();
        } else if (word.IsText("FLUSH")) {
            // The sub-word "run" fires the selected events; with other sub-words they are dropped
            // unfired.
            host->FlushPendingSelection(arguments, subWord.IsText("run"));
        } else if (word.IsText("QUEUE") && arguments.Count() >= 2) {
            host->FireEvent(arguments[0].ToAtom(), arguments[1].ToAtom(), 1.0f, -1);
        }
        // Answers true for words it does nothing with as well, such as SAW and AFTER, whose only
        // purpose is the written line.
        return true;
    }
};

// Answers views that point into the storage, so the caller has to keep the storage alive and
// unchanged as long as it uses them.
TypedValueArray Words(const std::vector<const char*>& words, std::vector<Atom>& storage) {
    storage.clear();
    for (const char* word : words)
        storage.push_back(A(word));
    // The views are bound only after the storage is complete, because push_back may move the atoms
    // and leave earlier pointers dangling.
    TypedValueArray views(static_cast<int>(storage.size()));
    for (size_t i = 0; i < storage.size(); ++i)
        views[static_cast<int>(i)] = TypedValue::BindAtom(&storage[i]);
    return views;
}

class ScriptEventsTest : public ::testing::Test {
protected:
    // The handlers take any parameter and read it back through the variable BRANCH, so each line
    // shows both the event and what it was fired with. BRANCH is also the name of an event here,
    // which the flush tests need.
    void SetUp() override {
        ScriptingOff = 0;
        model_.SetOwner(&owner_, nullptr);
        owner_.host = &host_;
        // Every event gets one handler that writes down what it was fired with.
        GiveTable(
            host_, "SCR_EVENTS",
            {"BEGIN A VAR", "  SAW A = VAR BRANCH", "END", "BEGIN B VAR", "  SAW B = VAR BRANCH",
             "END", "BEGIN BRANCH VAR", "  SAW BRANCH = VAR BRANCH", "END"});
    }
    void TearDown() override {
        // The test of the switch ends with scripting off, and the tests after it must not inherit
        // that.
        ScriptingOff = 0;
        ScriptTableCache::Clear();
    }

    // Queues (event, param) with the delay and "$" set to `dollar`.
    void Queue(const char* event, const char* param, const char* dollar, float delay = 1.0f) {
        // The event captures "$" when it is queued, so the variable has to be set before
        // FireEvent. It keeps this value afterwards, until the test sets another.
        host_.SetVarAtom(A("$"), A(dollar));
        host_.FireEvent(A(event), A(param), delay, -1);
    }

    // Keeps the order of the queue, so comparisons check the order as well as the content.
    std::vector<std::string> PendingText() const {
        std::vector<std::string> text;
        for (const PendingEvent& record : host_.Pending())
            text.push_back(std::string(record.event.Text()) + " " + record.param.Text());
        return text;
    }

    ScriptModelPart model_;
    ScriptHost host_{&model_, A("Object"), A("PRP_EVENTS"), "Props", SharedString("PRP_EVENTS")};
    EventOwner owner_;
};

// Each pass takes 0.1 s. A delay of 0.25 has 0.15 and then 0.05 left and fires on the third pass,
// while 0.1 fires on the first, since reaching zero is enough. Delays of zero or less never enter
// the queue.
TEST_F(ScriptEventsTest, DelaysFireOnTheFirstPassThatRunsThemOut) {
    const struct {
        float delay;
        int pass;  // 0: at once
    } rows[] = {{-1.0f, 0}, {0.0f, 0}, {0.05f, 1}, {0.1f, 1}, {0.15f, 2}, {0.25f, 3}, {1.0f, 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.delay);
        owner_.commands.clear();
        Queue("A", "t", "queued", row.delay);
        host_.SetVarAtom(A("$"), A("later"));
        // 0 means that the event already ran inside Queue, and then the loop is skipped. -1 means
        // that it is still waiting, and it stays -1 if 12 passes do not fire it.
        int fired = owner_.commands.empty() ? -1 : 0;
        for (int pass = 1; pass <= 12 && fired < 0; ++pass) {
            host_.TickPending(0.1f);
            if (!owner_.commands.empty()) fired = pass;
        }
        EXPECT_EQ(fired, row.pass);
        ASSERT_EQ(owner_.commands.size(), 1u);
        // "$" is the one captured at queue time while the handler runs and is
        // restored afterwards.
        if (row.pass > 0) {
            // Checked for delayed events only: one fired at once has already run before "$" is
            // changed to "later".
            EXPECT_EQ(owner_.commands[0], "SAW A t $=queued");
            EXPECT_EQ(host_.GetVarAtom(A("$")), A("later"));
        }
        EXPECT_EQ(host_.Pending().Count(), 0);
    }
}

// An invalid atom matches anything, so (none, "t") finds the event by its parameter alone. Two
// invalid atoms ask whether anything is pending, which is false for an empty queue.
TEST_F(ScriptEventsTest, AQueuedEventKeepsItsFieldsAndIsFoundByIsEventPending) {
    EXPECT_FALSE(host_.IsEventPending(Atom(), Atom()));
    Queue("A", "t", "who", 0.5f);
    ASSERT_EQ(host_.Pending().Count(), 1);
    const PendingEvent& record = host_.Pending()[0];
    EXPECT_EQ(record.event, A("A"));
    EXPECT_EQ(record.param, A("t"));
    EXPECT_EQ(record.dollar, A("who"));
    EXPECT_FLOAT_EQ(record.delay, 0.5f);
    EXPECT_EQ(record.tableIndex, -1);
    const struct {
        Atom event;
        Atom param;
        bool pending;
    } rows[] = {
        {Atom(), Atom(), true}, {A("A"), Atom(), true},  {A("A"), A("t"), true},
        {Atom(), A("t"), true}, {A("B"), Atom(), false}, {A("A"), A("u"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.event.Text()) + " " + row.param.Text());
        EXPECT_EQ(host_.IsEventPending(row.event, row.param), row.pending);
    }
}

TEST_F(ScriptEventsTest, WithScriptingOffNothingIsQueuedOrRun) {
    ScriptingOff = 1;
    Queue("A", "t", "x", 0.5f);
    host_.FireEvent(A("A"), A("now"), 0.0f, -1);
    EXPECT_EQ(host_.Pending().Count(), 0);
    EXPECT_TRUE(owner_.commands.empty());
    // The refused event does not even set its parameter variable, so the switch is tested before
    // FireEvent changes any state.
    EXPECT_EQ(host_.FindVariable(A("BRANCH")).kind, kTypeInvalid);

    // An event queued before the switch went off does not run while it is off.
    ScriptingOff = 0;
    // The delay equals the step of the pass below, so the event would be due in it and only the
    // switch holds it back.
    Queue("A", "t", "x", 0.1f);
    ScriptingOff = 1;
    host_.TickPending(0.1f);
    EXPECT_TRUE(owner_.commands.empty());
}

// The events fire in the order they were queued and not by the time left: B with 3 s comes before
// the second A with 0.2 s. Each one sees its own "$", and the AFTER line shows that the flushing
// handler has "mine" back.
TEST_F(ScriptEventsTest, RunFiresTheSelectedPendingEventsAtOnceEachWithItsDollar) {
    GiveTable(host_, "SCR_RUN",
              {"BEGIN A VAR", "  SAW A = VAR BRANCH", "END", "BEGIN B VAR", "  SAW B = VAR BRANCH",
               "END", "BEGIN BRANCH VAR", "  SAW BRANCH = VAR BRANCH", "END", "BEGIN GO all",
               "  FLUSH run = ", "  AFTER run = ", "END"});
    Queue("A", "p", "one");
    Queue("B", "q", "two", 3.0f);
    Queue("A", "r", "three", 0.2f);
    host_.SetVarAtom(A("$"), A("mine"));
    host_.FireEvent(A("GO"), A("all"), 0.0f, -1);
    const std::vector<std::string> expected = {
        "FLUSH run $=mine", "SAW A p $=one", "SAW B q $=two", "SAW A r $=three", "AFTER run $=mine",
    };
    EXPECT_EQ(owner_.commands, expected);
    EXPECT_EQ(host_.Pending().Count(), 0);
}

// No arguments select everything, and a single word selects all events of that name. "BRANCH"
// before a last word introduces the parameter, so "A BRANCH q" takes only "A q", and "BRANCH p"
// takes the event BRANCH with p but leaves "A p" and "B p". Other forms, such as "A p" or "BRANCH"
// alone, take nothing.
TEST_F(ScriptEventsTest, RunAndTerminateTakeOnlyTheEventsTheirArgumentsSelect) {
    const struct {
        std::vector<const char*> arguments;
        std::vector<std::string> left;
    } rows[] = {
        {{}, {}},
        {{"A"}, {"B p", "BRANCH p", "BRANCH q"}},
        {{"B"}, {"A p", "A q", "BRANCH p", "BRANCH q"}},
        {{"A", "BRANCH", "q"}, {"A p", "B p", "BRANCH p", "BRANCH q"}},
        {{"BRANCH", "p"}, {"A p", "A q", "B p", "BRANCH q"}},
        {{"BRANCH"}, {"A p", "A q", "B p", "BRANCH p", "BRANCH q"}},
        {{"A", "BRANCH"}, {"A p", "A q", "B p", "BRANCH p", "BRANCH q"}},
        {{"A", "p"}, {"A p", "A q", "B p", "BRANCH p", "BRANCH q"}},
        {{"C"}, {"A p", "A q", "B p", "BRANCH p", "BRANCH q"}},
    };
    for (const bool fire : {true, false}) {
        for (const auto& row : rows) {
            std::string name = fire ? "run" : "terminate";
            for (const char* word : row.arguments)
                name += std::string(" ") + word;
            SCOPED_TRACE(name);
            // Empties the queue of what the previous row left, without firing it, so that each row
            // starts from the same five events.
            host_.FlushPending(Atom(), Atom(), false);
            owner_.commands.clear();
            Queue("A", "p", "d");
            Queue("A", "q", "d");
            Queue("B", "p", "d");
            Queue("BRANCH", "p", "d");
            Queue("BRANCH", "q", "d");
            std::vector<Atom> storage;
            host_.FlushPendingSelection(Words(row.arguments, storage), fire);
            EXPECT_EQ(PendingText(), row.left);
            // Each event that is taken writes one line when fired: "A" leaves 3 of the 5, so 2
            // lines are expected for run and none for terminate.
            const size_t taken = 5 - row.left.size();
            EXPECT_EQ(owner_.commands.size(), fire ? taken : 0u);
        }
    }
}

// A's handler queues (B, new) while the host is working through its queue. The new event must
// neither be lost nor be handled in the same pass, which would show as a delay of 0.9 in place of
// 1.0.
TEST_F(ScriptEventsTest, EventsQueuedWhileFlushingStayQueuedBehindTheOthers) {
    GiveTable(host_, "SCR_REQUEUE", {"BEGIN A VAR", "  QUEUE again = B new", "END"});
    Queue("A", "p", "d", 0.1f);
    Queue("B", "keep", "d", 5.0f);
    host_.TickPending(0.1f);
    EXPECT_EQ(PendingText(), (std::vector<std::string>{"B keep", "B new"}));
    // The event queued during the pass has not been counted down in it.
    EXPECT_FLOAT_EQ(host_.Pending()[1].delay, 1.0f);

    Queue("A", "p", "d");
    std::vector<Atom> storage;
    // The same holds for a flush: A is taken out and fired, and the B event it queues joins the
    // end behind the two already there.
    host_.FlushPendingSelection(Words({"A"}, storage), true);
    EXPECT_EQ(PendingText(), (std::vector<std::string>{"B keep", "B new", "B new"}));
}

TEST_F(ScriptEventsTest, DeactivationDropsEveryPendingEventUnfired) {
    host_.Activate(true);
    ASSERT_TRUE(host_.IsActive());
    Queue("A", "p", "d", 0.1f);
    Queue("B", "q", "d", 2.0f);
    host_.Activate(false);
    EXPECT_EQ(host_.Pending().Count(), 0);
    // This step would make A due, so the empty record shows that the event is gone and not merely
    // delayed.
    host_.TickPending(0.1f);
    EXPECT_TRUE(owner_.commands.empty());
}

// The three updates while hidden would be enough to use up the 0.2 s. After Show the event still
// needs two updates, so the hidden ones did not count.
TEST_F(ScriptEventsTest, AHiddenHostKeepsItsEventsUntilShownAndCountsDownOnlyThen) {
    ASSERT_TRUE(host_.IsHidden());
    Queue("A", "p", "d", 0.2f);
    host_.Update(0);
    host_.Update(0);
    host_.Update(0);
    EXPECT_EQ(host_.Pending().Count(), 1);
    host_.Show(true);
    ASSERT_FALSE(host_.IsHidden());
    EXPECT_EQ(host_.Pending().Count(), 1);
    GiveTable(host_, "SCR_SHOWN", {"BEGIN A VAR", "  SAW A = VAR BRANCH", "END"});
    host_.Update(0);
    EXPECT_TRUE(owner_.commands.empty());
    host_.Update(0);
    EXPECT_EQ(owner_.commands, (std::vector<std::string>{"SAW A p $=d"}));
}

// Each nested run writes exactly one line before firing again, so the number of lines equals the
// depth reached. The firing beyond the limit is refused and logged.
TEST_F(ScriptEventsTest, AHandlerFiringItsOwnEventStopsAtTheNestingLimitWithOneLogLine) {
    GiveTable(host_, "SCR_SELF", {"BEGIN ON again", "  AGAIN now = ON again", "END"});
    ScriptLogCapture log;
    host_.FireEvent(A("ON"), A("again"), 0.0f, -1);
    EXPECT_EQ(owner_.commands.size(), static_cast<size_t>(ScriptHost::kMaxEventDepth));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nested deeper than 64"), std::string::npos);
    EXPECT_NE(lines[0].find("PRP_EVENTS"), std::string::npos);

    // The limit counts nesting, not firings: the next event runs again.
    owner_.commands.clear();
    // Reaches the full depth once more, which works only if the depth falls back to zero after the
    // refused event.
    host_.FireEvent(A("ON"), A("again"), 0.0f, -1);
    EXPECT_EQ(owner_.commands.size(), static_cast<size_t>(ScriptHost::kMaxEventDepth));
}

// The lines of both owners add up to one limit, so the depth is counted across hosts. With a count
// for each host, the sum would be higher.
TEST_F(ScriptEventsTest, TwoHostsFiringEachOtherStopAtTheNestingLimit) {
    ScriptModelPart otherModel;
    ScriptHost other(&otherModel, A("Object"), A("PRP_OTHER"), "Props", SharedString("PRP_OTHER"));
    // Each host's "PING" command fires at the other host.
    struct Ping : EventOwner {
        ScriptHost* target = nullptr;
        bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                        int32_t tableIndex) override {
            // The base writes the line first, so each firing is counted before the next one
            // starts.
            EventOwner::RunCommand(word, subWord, arguments, tableIndex);
            target->FireEvent(A("PING"), A("x"), 0.0f, -1);
            return true;
        }
    };
    Ping mine;
    Ping theirs;
    mine.host = &host_;
    mine.target = &other;
    theirs.host = &other;
    theirs.target = &host_;
    // Puts this owner in place of the fixture's, so the commands of host_ are written to mine and
    // not to owner_.
    model_.SetOwner(&mine, nullptr);
    otherModel.SetOwner(&theirs, nullptr);
    GiveTable(host_, "SCR_PING_A", {"BEGIN PING x", "  P a = ", "END"});
    GiveTable(other, "SCR_PING_B", {"BEGIN PING x", "  P b = ", "END"});
    ScriptLogCapture log;
    host_.FireEvent(A("PING"), A("x"), 0.0f, -1);
    EXPECT_EQ(mine.commands.size() + theirs.commands.size(),
              static_cast<size_t>(ScriptHost::kMaxEventDepth));
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Each handler fires itself twice, so the commands double with each level: 2, 4, 8 and so on. The
// nesting limit alone would not end this in any useful time, and the budget for the whole dispatch
// has to.
TEST_F(ScriptEventsTest, HandlersFiringThemselvesTwiceStopAtTheCommandBudget) {
    GiveTable(host_, "SCR_TWICE",
              {"BEGIN ON twice", "  AGAIN one = ON twice", "  AGAIN two = ON twice", "END"});
    ScriptLogCapture log;
    host_.FireEvent(A("ON"), A("twice"), 0.0f, -1);
    EXPECT_EQ(owner_.commands.size(), static_cast<size_t>(ScriptHost::kMaxCommandsPerRun));
    const std::vector<std::string> lines = log.Lines();
    size_t budgetLines = 0;
    // Each comparison adds 1 or 0, which counts the lines about the budget.
    for (const std::string& line : lines)
        budgetLines += line.find("commands in one dispatch") != std::string::npos;
    EXPECT_EQ(budgetLines, 1u);
    // The handlers at the nesting limit refuse many events; the runaway is
    // reported once.
    EXPECT_EQ(lines.size(), 2u);
}

// DROP releases the host's tables and empties the cache in the middle of a handler. The AFTER line
// can only be written if the run keeps its own hold on the table. The numbers appear as FLOAT
// text, and "$" is empty because nothing has set it.
TEST_F(ScriptEventsTest, TheRunningHandlersTableOutlivesDroppingTheTables) {
    GiveTable(host_, "SCR_DROP",
              {"BEGIN ON drop", "  BEFORE x = 1", "  DROP x = 2", "  AFTER x = 3", "END"});
    host_.FireEvent(A("ON"), A("drop"), 0.0f, -1);
    EXPECT_EQ(owner_.commands,
              (std::vector<std::string>{
                  "BEFORE x 1.000000 $=", "DROP x 2.000000 $=", "AFTER x 3.000000 $="}));
    EXPECT_EQ(host_.Tables().Count(), 0);
    EXPECT_EQ(ScriptTableCache::Count(), 0);
}

}  // namespace
