// The command interpreter, the SCRIPT control flow and the BRANCH command, run
// through parsed Script nodes fired at a host.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/record_services.h"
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

// Turns an argument into the text that the LOG expectations compare. Integers print bare, but a
// value that is neither atom, invalid nor integer takes the float path, where std::to_string gives
// six decimals: a script literal 2 shows up as "2.000000", not "2".
std::string Describe(const TypedValue& value) {
    if (value.kind == kTypeAtom) return value.ToAtom().Text();
    if (value.kind == kTypeInvalid) return "<none>";
    if (value.kind == kTypeInteger) return std::to_string(value.ToInt());
    return std::to_string(value.ToFloat());
}

// A world object as the interpreter sees one: it takes the word "LOG" itself
// (recording it) and "HIDE" (hiding itself), and hands every other command to
// its host.
struct Object : RecordProxy {
    ScriptModelPart model;
    ScriptHost host;
    std::vector<std::string> log;
    std::vector<int32_t> runningAtLog;

    explicit Object(const char* name)
        : host(&model, A("Object"), A(name), "Props", SharedString(name)) {
        model.SetOwner(this, nullptr);
    }
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t table) override {
        if (word.IsText("LOG")) {
            std::string line = subWord.Text();
            for (const TypedValue& argument : arguments)
                line += " " + Describe(argument);
            log.push_back(line);
            runningAtLog.push_back(host.RunningHandlers());
            return true;
        }
        return host.RunCommand(word, subWord, arguments, table);
    }
    void SetShown(bool shown) override { host.Show(shown); }
};

std::vector<Object*> theObjects;

// One side is a std::string, so the text is compared and not the pointers. An unlisted name such
// as "NOBODY" gives nullptr, which the tests use to show that an unresolved target is passed over.
RecordProxy* ResolveByName(ScriptHost&, Atom path) {
    for (Object* object : theObjects) {
        if (object->host.OwnerName().CStr() == std::string(path.Text())) return object;
    }
    return nullptr;
}

ScriptHost* HostOf(RecordProxy* proxy) {
    return &static_cast<Object*>(proxy)->host;
}

// Turns node names into atoms in the given order and lets the host build its tables from them,
// replacing those it had. Order matters: handlers are looked up from the first table to the last.
// The nodes must have been added with AddScriptNode beforehand.
void GiveTables(ScriptHost& host, const std::vector<const char*>& nodes) {
    AtomArray ids(static_cast<int>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        ids[static_cast<int>(i)] = A(nodes[i]);
    host.BuildTables(ids);
}

class ScriptInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptingOff = 0;
        theObjects = {&self_, &other_};
        GetScriptHostServices().resolveObjectPath = &ResolveByName;
        GetScriptHostServices().hostOfProxy = &HostOf;
    }
    void TearDown() override {
        GetScriptHostServices().resolveObjectPath = nullptr;
        GetScriptHostServices().hostOfProxy = nullptr;
        theObjects.clear();
        ScriptTableCache::Clear();
    }
    // A delay of 0 runs the handler before FireEvent returns, so a test can read log and variables
    // on the next line.
    void Fire(const char* event, const char* param) {
        self_.host.FireEvent(A(event), A(param), 0.0f, -1);
    }

    Object self_{"SELF"};
    Object other_{"OTHER"};
};

TEST_F(ScriptInterpreterTest, TheFirstMatchingHandlerRunsAndLocalBranchesRestoreBranch) {
    const char* specificFirst[] = {"BEGIN ON P",   "  LOG ran = first",           "END",
                                   "BEGIN ON VAR", "  LOG ran = wild VAR BRANCH", "END"};
    const char* wildcardFirst[] = {"BEGIN ON VAR", "  LOG ran = wild VAR BRANCH", "END",
                                   "BEGIN ON P",   "  LOG ran = first",           "END"};
    const struct {
        const char* name;
        // Points at an array of strings without its length, which is why the copy below takes a
        // fixed 6 entries. Both block lists have six lines and have to stay that long.
        const char* const* blocks;
        std::vector<std::string> expected;
    } rows[] = {
        {"specific first",
         specificFirst,
         {"ran first", "ran wild X", "ran wild X", "after before"}},
        {"wildcard first",
         wildcardFirst,
         {"ran wild P", "ran wild X", "ran wild X", "after before"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<const char*> lines(row.blocks, row.blocks + 6);
        for (const char* line :
             {"BEGIN GO local", "  BRANCH ON = X", "  LOG after = VAR BRANCH", "END"})
            lines.push_back(line);
        ScriptTableCache::Clear();
        AddScriptNode("SCR_SELECT", lines);
        GiveTables(self_.host, {"SCR_SELECT"});
        self_.log.clear();
        self_.host.SetVarAtom(A("BRANCH"), A("before"));

        Fire("ON", "P");
        Fire("ON", "X");
        // An event fired from outside leaves BRANCH at the parameter that the wildcard handler
        // matched. A BRANCH command inside a handler restores it: GO local sets off ON with X,
        // which logs "ran wild X", and the next line logs "after before".
        EXPECT_EQ(self_.host.GetVarAtom(A("BRANCH")), A("X"));
        self_.host.SetVarAtom(A("BRANCH"), A("before"));
        Fire("GO", "local");
        EXPECT_EQ(self_.log, row.expected);
        EXPECT_EQ(self_.host.GetVarAtom(A("BRANCH")), A("before"));
    }
}

TEST_F(ScriptInterpreterTest, BadScriptsEndWithOneLogLine) {
    const struct {
        const char* name;
        std::vector<const char*> lines;
        // Exact number of LOG calls expected, or 0 for no check. The endless loops run two
        // commands a round, LOG and jump, so a budget of 100000 commands gives 100000 / 2 = 50000
        // log lines.
        size_t logged;
        const char* message;
    } rows[] = {
        {"jump without target",
         {"BEGIN ON x", "  LOG a = 1", "  SCRIPT jump =", "  LOG b = 1", "END"},
         1,
         "jump without a target"},
        {"jump to an unknown atom",
         {"BEGIN ON x", "  LOG a = 1", "  SCRIPT jump = foo IF 1", "  LOG b = 1", "END"},
         1,
         "jump to \"foo\""},
        {"unconditional jump to BEGIN",
         {"BEGIN ON x", "  LOG a = 1", "  SCRIPT jump = BEGIN", "END"},
         ScriptHost::kMaxCommandsPerRun / 2,
         "more than 100000 commands"},
        {"jump back by one",
         {"BEGIN ON x", "  LOG a = 1", "  SCRIPT jump = -1", "END"},
         ScriptHost::kMaxCommandsPerRun / 2,
         "more than 100000 commands"},
        {"handlers firing each other in a loop",
         {"BEGIN ON x", "  LOG a = 1", "  BRANCH ON = x", "  SCRIPT jump = BEGIN", "END"},
         0,
         "more than 100000 commands"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptTableCache::Clear();
        AddScriptNode("SCR_BAD", row.lines);
        GiveTables(self_.host, {"SCR_BAD"});
        self_.log.clear();
        ScriptLogCapture capture;
        Fire("ON", "x");
        if (row.logged > 0) {
            EXPECT_EQ(self_.log.size(), row.logged);
        }
        const std::vector<std::string> lines = capture.Lines();
        // The nesting limit may add its own single line.
        ASSERT_GE(lines.size(), 1u);
        ASSERT_LE(lines.size(), 2u);
        EXPECT_NE(lines.back().find(row.message), std::string::npos) << lines.back();
        // The next dispatch has its full budget again.
        self_.log.clear();
        Fire("ON", "x");
        EXPECT_FALSE(self_.log.empty());
    }
}

// n goes up once per handler entered, before the handler fires itself again. It therefore ends at
// the number of nested runs allowed, and the refusal of the next one is logged once, however many
// levels then unwind. The 64 in the expected text has to agree with kMaxEventDepth.
TEST_F(ScriptInterpreterTest, ASelfRecursiveBranchStopsAtTheNestingLimit) {
    AddScriptNode("SCR_DEEP",
                  {"BEGIN ON deeper", "  VAR n = VAR n + 1", "  BRANCH ON = deeper", "END"});
    GiveTables(self_.host, {"SCR_DEEP"});
    self_.host.SetVarInteger(A("n"), 0);
    ScriptLogCapture capture;
    Fire("ON", "deeper");
    EXPECT_EQ(self_.host.FindVariable(A("n")).ToInt(), ScriptHost::kMaxEventDepth);
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nested deeper than 64"), std::string::npos) << lines[0];
}

TEST_F(ScriptInterpreterTest, JumpsChooseTheNextCommand) {
    const struct {
        std::vector<const char*> arguments;
        // Index of the command to run next, for a jump standing at index 5. -1 ends the handler,
        // and a condition that fails falls through to 6. Numbers are relative and lose their
        // fraction: 2.7 gives 5 + 2 = 7, while -9 gives -4, before the start, and so -1. A jump of
        // 0 would repeat itself and ends the handler instead.
        int32_t expected;
    } rows[] = {
        {{"BEGIN"}, 0},
        {{"END"}, -1},
        {{"0"}, -1},
        {{"1"}, 6},
        {{"2"}, 7},
        {{"-1"}, 4},
        {{"2.7"}, 7},
        {{"-9"}, -1},
        {{"BEGIN", "IF", "0"}, 6},
        {{"BEGIN", "IF", "1"}, 0},
        {{"END", "IFN", "0"}, -1},
        {{"END", "IFN", "1"}, 6},
        {{"BEGIN", "UNLESS", "0"}, 0},
        {{"BEGIN", "IF", "1", "IF", "0"}, 6},
        {{"BEGIN", "IF"}, 0},
        {{}, -1},
        {{"foo"}, -1},
    };
    for (const auto& row : rows) {
        std::string line = "  SCRIPT jump =";
        for (const char* argument : row.arguments)
            line += std::string(" ") + argument;
        SCOPED_TRACE(line);
        ScriptTableCache::Clear();
        AddScriptNode("SCR_JUMP", {"BEGIN ON x", line.c_str(), "END"});
        GiveTables(self_.host, {"SCR_JUMP"});
        ScriptCommand expanded =
            self_.host.ExpandCommand(self_.host.Tables()[0]->handlers[0].commands[0]);
        // The 5 is a free number, as the handler holds one command; Jump works out 6 or 7
        // regardless of that length. The unknown word UNLESS and an IF without a value do not hold
        // the jump back, but of several conditions one failing is enough.
        EXPECT_EQ(self_.host.Jump(ScriptHost::ArgumentViews(expanded), 5), row.expected);
    }
}

TEST_F(ScriptInterpreterTest, ScriptCommandsCopyRemoveAndFlushPendingEvents) {
    AddScriptNode("SCR_CTRL",
                  {"BEGIN COPY x", "  SCRIPT var = a b", "END", "BEGIN DROP x",
                   "  SCRIPT unvar = a b c", "END", "BEGIN RUN VAR", "  SCRIPT run = VAR which",
                   "END", "BEGIN TERM VAR", "  SCRIPT terminate = VAR which VAR mark VAR param",
                   "END", "BEGIN TICK VAR", "  LOG tick = VAR BRANCH VAR $", "END"});
    GiveTables(self_.host, {"SCR_CTRL"});
    ScriptHost& host = self_.host;

    host.SetVarAtom(A("b"), A("sword"));
    Fire("COPY", "x");
    EXPECT_EQ(host.FindVariable(A("a")).kind, kTypeAtom);
    EXPECT_EQ(host.GetVarAtom(A("a")), A("sword"));
    host.Variables().Remove(A("a"));
    host.Variables().Remove(A("b"));
    // The 7 marks the old value. With b gone, "SCRIPT var = a b" overwrites a with the integer 0;
    // it neither keeps the 7 nor removes a.
    host.SetVarInteger(A("a"), 7);
    Fire("COPY", "x");
    EXPECT_EQ(host.FindVariable(A("a")).kind, kTypeInteger);
    EXPECT_EQ(host.FindVariable(A("a")).ToInt(), 0);
    host.SetVarInteger(A("b"), 2);
    Fire("DROP", "x");
    EXPECT_EQ(host.FindVariable(A("a")).kind, kTypeInvalid);
    EXPECT_EQ(host.FindVariable(A("b")).kind, kTypeInvalid);

    // Rebuilds the same three waiting events: TICK p with "$" at one, TICK q with "$" at two, and
    // BRANCH p. Their 5 seconds cannot run out, because no Update is called here. Setting "$" to
    // now at the end shows later whether an event carries its own "$" from the time it was queued.
    const auto queue = [&] {
        host.FlushPending(Atom(), Atom(), false);
        host.SetVarAtom(A("$"), A("one"));
        host.FireEvent(A("TICK"), A("p"), 5.0f, -1);
        host.SetVarAtom(A("$"), A("two"));
        host.FireEvent(A("TICK"), A("q"), 5.0f, -1);
        host.FireEvent(A("BRANCH"), A("p"), 5.0f, -1);
        host.SetVarAtom(A("$"), A("now"));
        self_.log.clear();
    };
    queue();
    // An empty selection runs whatever is waiting, in queue order and regardless of the delay.
    // BRANCH p has no handler in this table, so it leaves the queue without a log line, and "$" is
    // back at now afterwards.
    host.SetVarAtom(A("which"), Atom());
    Fire("RUN", "x");
    EXPECT_EQ(self_.log, (std::vector<std::string>{"tick p one", "tick q two"}));
    EXPECT_EQ(host.Pending().Count(), 0);
    EXPECT_EQ(host.GetVarAtom(A("$")), A("now"));

    const struct {
        const char* which;
        const char* mark;
        const char* param;
        // Events still waiting out of the three that queue() sets up. TICK alone drops both ticks
        // and leaves 1; TICK BRANCH q drops just TICK q and leaves 2. After TICK, a second word
        // other than BRANCH, or BRANCH with no parameter behind it, matches nothing and leaves 3.
        int32_t left;
    } rows[] = {
        {"TICK", nullptr, nullptr, 1}, {"TICK", "BRANCH", "q", 2},  {"TICK", "BRANCH", nullptr, 3},
        {"TICK", "OTHER", "q", 3},     {"BRANCH", "p", nullptr, 2}, {"BRANCH", nullptr, nullptr, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.which) + " " + (row.mark ? row.mark : "") + " " +
                     (row.param ? row.param : ""));
        queue();
        host.SetVarAtom(A("which"), A(row.which));
        host.Variables().Remove(A("mark"));
        host.Variables().Remove(A("param"));
        // A missing variable expands to no value, which the selection reads as
        // no argument only at the end of the list: give the words explicitly.
        if (row.mark) host.SetVarAtom(A("mark"), A(row.mark));
        if (row.param) host.SetVarAtom(A("param"), A(row.param));
        ScriptTableCache::Clear();
        std::string line = "  SCRIPT terminate = VAR which";
        if (row.mark) line += " VAR mark";
        if (row.param) line += " VAR param";
        AddScriptNode("SCR_TERM", {"BEGIN TERM VAR", line.c_str(), "END"});
        GiveTables(host, {"SCR_TERM"});
        Fire("TERM", "x");
        EXPECT_EQ(host.Pending().Count(), row.left);
        EXPECT_TRUE(self_.log.empty());
    }
}

TEST_F(ScriptInterpreterTest, BranchFormsFireWhereTheyName) {
    ScriptHost& host = self_.host;
    host.SetVarAtom(A("VISUAL"), A("SELF"));
    // Firing at OTHER sets "$" there to SELF while its handler runs. This value shows at the end
    // of each row that OTHER gets its own "$" back.
    other_.host.SetVarAtom(A("$"), A("kept"));

    const struct {
        const char* command;
        std::vector<std::string> self;
        std::vector<std::string> other;
        // Events left waiting on self. Just the "IN 2.5" row has one: IN without a number fires at
        // once, and so does IN placed after the targets of "$", where it gives no delay.
        int32_t pending;
    } rows[] = {
        {"BRANCH Open = door", {"one door mine"}, {}, 0},
        {"BRANCH Open = window", {"one any window"}, {}, 0},
        {"BRANCH Open = 2", {"one any 2.000000"}, {}, 0},
        {"BRANCH Open = door IF 1", {"one door mine"}, {}, 0},
        {"BRANCH Open = door IF 0", {}, {}, 0},
        {"BRANCH Open = door IFN 0", {"one door mine"}, {}, 0},
        {"BRANCH Open = door IFN 1", {}, {}, 0},
        {"BRANCH Open = door IF 1 IF 0", {}, {}, 0},
        {"BRANCH Open = door IF", {"one door mine"}, {}, 0},
        {"BRANCH Open = door IN 2.5", {}, {}, 1},
        {"BRANCH Open = door IN", {"one door mine"}, {}, 0},
        {"BRANCH Open = LIST", {"one any a", "one door mine"}, {}, 0},
        {"BRANCH Open =", {}, {}, 0},
        {"BRANCH Open = door $ OTHER NOBODY 5", {}, {"other door SELF"}, 0},
        {"BRANCH Open = door $ LIST named", {}, {"other door SELF"}, 0},
        {"BRANCH Open = door IN 0 $", {}, {"other door SELF"}, 0},
        {"BRANCH Open = door $ OTHER IN 1", {}, {"other door SELF"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const std::string line = std::string("  ") + row.command;
        ScriptTableCache::Clear();
        // The two Open handlers make the choice visible: the door handler logs "$", and the
        // wildcard one logs BRANCH. Door comes first in the node, since the first match wins. A
        // number has no handler of its own, so "Open = 2" ends up in the wildcard as "2.000000".
        AddScriptNode("SCR_ONE",
                      {"BEGIN Open door", "  LOG one = door VAR $", "END", "BEGIN Open VAR",
                       "  LOG one = any VAR BRANCH", "END", "BEGIN GO VAR", line.c_str(), "END"});
        AddScriptNode("SCR_OTHER", {"BEGIN Open VAR", "  LOG other = VAR BRANCH VAR $", "END"});
        GiveTables(host, {"SCR_ONE"});
        GiveTables(other_.host, {"SCR_OTHER"});
        // The "IN 2.5" row leaves an event behind that would otherwise count towards the next
        // row's pending total.
        host.FlushPending(Atom(), Atom(), false);
        other_.host.FlushPending(Atom(), Atom(), false);
        self_.log.clear();
        other_.log.clear();
        // The reply form answers the object in "$".
        host.SetVarAtom(A("$"), line.ends_with("$") ? A("OTHER") : A("mine"));
        // The named list "named" holds OTHER, the default list (a, door).
        Atom entries[] = {A("OTHER"), A("named"), A("a"), A("door")};
        const auto views = [&](int first, int count) {
            TypedValueArray list(count);
            for (int i = 0; i < count; ++i)
                list[i] = TypedValue::BindAtom(&entries[first + i]);
            return list;
        };
        // Save stores the current default list under a name, so the order counts: OTHER is set,
        // saved as named, and then replaced by a and door. "LIST" thus fires Open twice, for a and
        // for door, and "$ LIST named" reaches OTHER.
        host.RunListCommand(A("Set"), views(0, 1));
        host.RunListCommand(A("Save"), views(1, 1));
        host.RunListCommand(A("Set"), views(2, 2));
        Fire("GO", "go");
        EXPECT_EQ(self_.log, row.self);
        EXPECT_EQ(other_.log, row.other);
        EXPECT_EQ(host.Pending().Count(), row.pending);
        // A local BRANCH gives "BRANCH" back; the wildcard GO handler set it.
        EXPECT_EQ(host.GetVarAtom(A("BRANCH")), A("go"));
        EXPECT_EQ(other_.host.GetVarAtom(A("$")), A("kept"));
    }
}

// The "+" makes BRANCH resume the search behind the table whose handler is running. With ONE, TWO,
// THREE the wildcard in TWO takes the passed-on event and THREE stays silent. With TWO placed
// first ONE is not reached, as the handler in TWO passes nothing on.
TEST_F(ScriptInterpreterTest, APassedOnBranchLooksOnlyInLaterTables) {
    AddScriptNode("SCR_ONE", {"BEGIN Use x", "  LOG one = use", "  BRANCH Use = x +", "END"});
    AddScriptNode("SCR_TWO", {"BEGIN Use VAR", "  LOG two = use VAR BRANCH", "END"});
    AddScriptNode("SCR_THREE", {"BEGIN Use x", "  LOG three = use", "END"});
    const struct {
        std::vector<const char*> tables;
        std::vector<std::string> expected;
    } rows[] = {
        {{"SCR_ONE", "SCR_TWO", "SCR_THREE"}, {"one use", "two use x"}},
        {{"SCR_ONE", "SCR_THREE", "SCR_TWO"}, {"one use", "three use"}},
        {{"SCR_TWO", "SCR_ONE"}, {"two use x"}},
        {{"SCR_ONE"}, {"one use"}},
    };
    for (const auto& row : rows) {
        GiveTables(self_.host, row.tables);
        self_.log.clear();
        Fire("Use", "x");
        EXPECT_EQ(self_.log, row.expected);
    }
}

TEST_F(ScriptInterpreterTest, AHandlerThatHidesItsObjectRunsToItsEnd) {
    self_.host.Show(true);
    AddScriptNode("SCR_HIDE", {"BEGIN ON hide", "  LOG before = 1", "  VISUAL Hide =",
                               "  LOG after = 1", "  SCRIPT jump = 1", "  LOG last = 1", "END"});
    GiveTables(self_.host, {"SCR_HIDE"});
    // Only the host holds the table now.
    ScriptTableCache::Clear();
    Fire("ON", "hide");
    EXPECT_TRUE(self_.host.IsHidden());
    // Hiding empties the host's tables while the handler is still at its second command. The log
    // lines after it show that the running handler keeps its own hold on the table, and that a
    // jump still finds its target there.
    EXPECT_EQ(self_.host.Tables().Count(), 0);
    EXPECT_EQ(self_.log,
              (std::vector<std::string>{"before 1.000000", "after 1.000000", "last 1.000000"}));
    EXPECT_EQ(self_.runningAtLog, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(self_.host.RunningHandlers(), 0);
}

TEST_F(ScriptInterpreterTest, TheDispatchSendsEachWordToItsFamily) {
    AddScriptNode("SCR_WORDS", {"BEGIN ON VAR", "  VAR x = 1 + 2", "  LIST Set = a b", "END"});
    GiveTables(other_.host, {"SCR_WORDS"});
    ScriptHost& host = self_.host;
    const auto views = [](std::vector<Atom> atoms) {
        // Static, because the values refer to the atoms in store and are used after the lambda has
        // returned. A further call overwrites store, so just the latest list may be in use.
        static std::vector<Atom> store;
        store = atoms;
        TypedValueArray result(static_cast<int>(store.size()));
        for (size_t i = 0; i < store.size(); ++i)
            result[static_cast<int>(i)] = TypedValue::BindAtom(&store[i]);
        return result;
    };
    // The "$" forms below act on the object named here, so VAR$ and LIST$ reach OTHER. Their false
    // result says nothing about that work, which is why the stored values are checked after each
    // call.
    host.SetVarAtom(A("$"), A("OTHER"));
    // Families carried out here and handed to the visual pass answer as it
    // does: not taken while the model part has no visual commands.
    EXPECT_FALSE(host.RunCommand(A("VAR"), A("v"), views({A("a")}), -1));
    EXPECT_EQ(host.GetVarAtom(A("v")), A("a"));
    EXPECT_FALSE(host.RunCommand(A("VAR$"), A("w"), views({A("b")}), -1));
    EXPECT_EQ(other_.host.GetVarAtom(A("w")), A("b"));
    EXPECT_FALSE(host.RunCommand(A("LIST"), A("Set"), views({A("c"), A("d")}), -1));
    EXPECT_EQ(host.DefaultList().Count(), 2);
    EXPECT_FALSE(host.RunCommand(A("LIST$"), A("Set"), views({A("e")}), -1));
    EXPECT_EQ(other_.host.DefaultList().Count(), 1);
    // BRANCH and PLAY are always taken; the families not built yet are not.
    EXPECT_TRUE(host.RunCommand(A("BRANCH"), A("ON"), views({}), -1));
    EXPECT_TRUE(host.RunCommand(A("PLAY"), A("x"), views({}), -1));
    // Runs SCR_WORDS on OTHER: 1 + 2 leaves x at 3.0 as a float, and LIST Set replaces the single
    // entry e with a and b, so the count goes from 1 to 2.
    EXPECT_TRUE(other_.host.RunCommand(A("BRANCH"), A("ON"), views({A("any")}), -1));
    EXPECT_EQ(other_.host.FindVariable(A("x")).ToFloat(), 3.0f);
    EXPECT_EQ(other_.host.DefaultList().Count(), 2);
    for (const char* word : {"UNKNOWN", "var"})
        EXPECT_FALSE(host.RunCommand(A(word), A("x"), views({}), -1)) << word;
    // OBJECT is taken whatever its sub-word, as CLIENT is.
    EXPECT_TRUE(host.RunCommand(A("OBJECT"), A("x"), views({}), -1));
    EXPECT_TRUE(host.RunCommand(A("OBJECT"), A("Invoke"), views({}), -1));
    // CLIENT is taken whatever its sub-word.
    EXPECT_TRUE(host.RunCommand(A("CLIENT"), A("x"), views({}), -1));
    EXPECT_TRUE(host.RunCommand(A("VISUAL"), A("Summon"), views({A("OTHER"), A("NOBODY")}), -1));
    EXPECT_TRUE(other_.host.IsActive());
    // Invoke runs its arguments as a command of its own: VAR is the word, z the sub-word and q the
    // argument. It passes that command's answer back, so the result is false as for VAR above,
    // although z is set.
    EXPECT_FALSE(host.RunCommand(A("VISUAL"), A("Invoke"), views({A("VAR"), A("z"), A("q")}), -1));
    EXPECT_EQ(host.GetVarAtom(A("z")), A("q"));
    EXPECT_TRUE(host.RunCommand(A("VISUAL"), A("Show"), views({A("OTHER")}), -1));
    EXPECT_FALSE(other_.host.IsHidden());
    EXPECT_TRUE(host.RunCommand(A("VISUAL"), A("Hide"), views({A("OTHER")}), -1));
    EXPECT_TRUE(other_.host.IsHidden());
}

}  // namespace
