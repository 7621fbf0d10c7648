/*
 * Runs one-line scripts through the real table parser and compares the outcome as text. A line is
 * wrapped in a handler, parsed, expanded on a host, turned into argument views, and then given to
 * a VAR or LIST handler or straight to the evaluator. The `$` forms act on a second host, reached
 * through process-wide service hooks and a global pointer that the fixture sets before each test
 * and clears after it. They find that host only once the variable `$` holds the atom "target".
 */
#include "script/script_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "database/record_services.h"
#include "foundation/random.h"
#include "foundation/text_document.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_table.h"
#include "script/tests/script_test_support.h"
#include "testing/atoms.h"

namespace {

using test_support::A;

// The kind is part of the text, so INTEGER 3 and FLOAT 3 count as different results. %g keeps six
// significant digits: 2147483648 reads as 2.14748e+09.
std::string Describe(const ScriptValue& value) {
    char text[64];
    switch (value.type) {
        case kTypeInteger:
            std::snprintf(text, sizeof text, "INTEGER %d", value.integer);
            return text;
        case kTypeFloat:
            // Handled apart because the text printf gives for a NaN varies between platforms and
            // may carry a sign.
            if (std::isnan(value.real)) return "FLOAT nan";
            std::snprintf(text, sizeof text, "FLOAT %g", static_cast<double>(value.real));
            return text;
        case kTypeAtom:
            return std::string("ATOM ") + value.atom.Text();
        default:
            return "NONE";
    }
}

// An empty list gives an empty string, while a list holding one valueless entry gives "NONE", so
// the two can be told apart.
std::string Describe(const ScriptValueList& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0) text += ", ";
        text += Describe(list[i]);
    }
    return text;
}

// A world object that records the commands sent to it and owns a host.
struct TargetObject : RecordProxy {
    ScriptModelPart model;
    // Takes the address of the model declared above it; with this order the host is also destroyed
    // before the model.
    ScriptHost host{&model, A("Object"), A("PRP_TARGET"), "Props", SharedString("PRP_TARGET")};
    std::vector<std::string> commands;

    TargetObject() { model.SetOwner(this, nullptr); }
    // Turns the arguments into text at once, so nothing of the views is kept after the call. An
    // argument without a value is recorded as NONE.
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t) override {
        std::string line = std::string(word.Text()) + " " + subWord.Text();
        for (int i = 0; i < arguments.Count(); ++i)
            line += " " + Describe(ScriptValue::FromView(arguments[i]));
        commands.push_back(line);
        return false;
    }
};

// The service hooks are plain functions and can't reach the fixture's members, so the current
// target is published here.
TargetObject* theTarget = nullptr;

// Resolves one name only. Another atom, such as "nobody", gives null, which is how the tests get a
// `$` that leads to no object.
RecordProxy* ResolveTestPath(ScriptHost&, Atom path) {
    return path.IsText("target") ? theTarget : nullptr;
}

ScriptHost* HostOfTestProxy(RecordProxy* proxy) {
    // The second test matters when both pointers are null: they would compare equal, and the
    // host's address would be taken through a null pointer.
    return proxy == theTarget && theTarget ? &theTarget->host : nullptr;
}

// Runs script lines ("VAR x = 1 + 2") on a host: each is parsed as the
// script tables parse it, expanded as when it runs, and handed to the
// assignment or list handler its keyword names.
class ScriptExpressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.SetOwner(&owner_, nullptr);
        theTarget = &target_;
        GetScriptHostServices().resolveObjectPath = &ResolveTestPath;
        GetScriptHostServices().hostOfProxy = &HostOfTestProxy;
    }
    void TearDown() override {
        // The hooks outlive the fixture, so they are reset before target_ is destroyed; otherwise
        // a later test could be handed a dead object.
        GetScriptHostServices().resolveObjectPath = nullptr;
        GetScriptHostServices().hostOfProxy = nullptr;
        theTarget = nullptr;
    }

    // Returns the command by value, so the caller can use it after the table and document made
    // here are gone.
    static ScriptCommand Parse(const std::string& line) {
        SharedStringArray text(3);
        text[0] = "BEGIN ON VAR";
        text[1] = SharedString(line.c_str());
        text[2] = "END";
        TextDocument document;
        document.Parse(text, kCombineAppend);
        const ScriptTableRef table = ScriptTable::Parse(A("SCR_EXPR"), document);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which doesn't
        // compile in a function that returns one.
        EXPECT_EQ(table->handlers.Count(), 1);
        EXPECT_EQ(table->handlers[0].commands.Count(), 1) << line;
        return table->handlers[0].commands[0];
    }

    void Run(ScriptHost& host, const std::string& line) {
        // The expanded command stays in a local until the handler returns, so the views taken from
        // it remain usable throughout the call.
        ScriptCommand expanded = host.ExpandCommand(Parse(line));
        const TypedValueArray views = ScriptHost::ArgumentViews(expanded);
        if (expanded.keyword.IsText("VAR")) {
            host.RunVarCommand(expanded.subWord, views);
        } else if (expanded.keyword.IsText("VAR$")) {
            // The sending host gets this command and passes it on itself, unlike LIST$ below,
            // where the other host is looked up here.
            host.RunVarDollarCommand(expanded.subWord, views);
        } else if (expanded.keyword.IsText("LIST")) {
            host.RunListCommand(expanded.subWord, views);
        } else if (expanded.keyword.IsText("LIST$")) {
            // Without a `$` object the command is dropped. Otherwise the plain list command runs
            // on the other host, with arguments already expanded on the sending one.
            if (ScriptHost* other = host.DollarHost())
                other->RunListCommand(expanded.subWord, views);
        }
    }
    void Run(const std::string& line) { Run(host_, line); }

    // The value of the expression after "VAR x =".
    ScriptValue Evaluate(const std::string& expression) {
        ScriptCommand expanded = host_.ExpandCommand(Parse("VAR x = " + expression));
        const TypedValueArray views = ScriptHost::ArgumentViews(expanded);
        // A marker value: if the evaluator left its result untouched, the test would show INTEGER
        // 12345 and not pass for NONE.
        ScriptValue result = ScriptValue::Integer(12345);
        EvaluateExpression(result, views, 0, &host_);
        return result;
    }

    // "default: ... | name: ..." for every list of the host.
    static std::string Lists(ScriptHost& host) {
        std::string text = "default: " + Describe(host.DefaultList());
        // Names and lists are parallel arrays, so one index serves both.
        for (int i = 0; i < host.Lists().Count(); ++i)
            text +=
                std::string(" | ") + host.ListNames()[i].Text() + ": " + Describe(host.Lists()[i]);
        return text;
    }

    ScriptModelPart model_;
    ScriptHost host_{&model_, A("Object"), A("PRP_TEST"), "Props", SharedString("PRP_TEST")};
    RecordProxy owner_;
    TargetObject target_;
};

TEST_F(ScriptExpressionTest, ExpressionsGiveTheirValueAndKind) {
    host_.SetVarInteger(A("n"), 3);
    host_.SetVarAtom(A("name"), A("shield"));
    *host_.DefaultList().AppendOne() = ScriptValue::FromAtom(A("d"));
    // Set without arguments empties the list, so the entry added above is gone.
    host_.RunListCommand(A("Set"), TypedValueArray());
    Run("LIST Set = north south");
    // Save stores a copy: "path" keeps north and south while the default list becomes a b c, so
    // the rows below can expect lengths 2 and 3.
    Run("LIST Save = path");
    Run("LIST Set = a b c");
    // Differs from the host's own n of 3, so a row reading VAR$ n shows which object answered.
    target_.host.SetVarInteger(A("n"), 8);
    target_.host.DefaultList() = ScriptValuesFromViews(TypedValueArray(), 0);
    *target_.host.DefaultList().AppendOne() = ScriptValue::Float(1.0f);
    host_.SetVarAtom(A("$"), A("target"));

    // Some rows worked out: 1 + 2 * 3 is (1 + 2) * 3 = 9. 6 NAND 3 is 6 and not 3, binary 110
    // without 011, giving 4. 5 POW 2 + 1 skips the unknown operator with its operand and adds 1 to
    // 5, giving 6. VAR n IN 1 3.9 3 compares as integers because n is one, so 3.9 counts as 3 and
    // position 2 is found first.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        // Operands alone keep their kind.
        {"5", "FLOAT 5"},
        {"-5", "FLOAT -5"},
        {"sword", "ATOM sword"},
        {"VAR n", "INTEGER 3"},
        {"VAR$ n", "INTEGER 8"},
        {"VAR missing", "NONE"},
        {"X.99999999999", "ATOM X.99999999999"},
        {"@@", "ATOM @@"},
        {".", "ATOM ."},
        {"< door_ VAR n >", "ATOM door_3"},
        {"< < x >", "ATOM x"},
        {"> 5", "FLOAT 5"},
        {"< lost 5", "NONE"},
        {"VAR", "ATOM VAR"},
        {"VAR$", "ATOM VAR$"},
        // Arithmetic: left to right, no precedence, always FLOAT.
        {"1 + 2 * 3", "FLOAT 9"},
        {"VAR n + 0", "FLOAT 3"},
        {"5 - 7", "FLOAT -2"},
        {"3 MORE 2", "FLOAT 1"},
        {"3 LESS 2", "FLOAT 0"},
        {"2 == 2", "FLOAT 1"},
        {"sword == shield", "FLOAT 1"},
        {"7 AND 3", "FLOAT 3"},
        {"6 NAND 3", "FLOAT 4"},
        {"2.9 OR 0", "FLOAT 2"},
        {"6 XOR 3", "FLOAT 5"},
        {"-1.5 AND -1", "FLOAT -1"},
        // Beyond the int32 range the bitwise operators saturate.
        {"1e10 OR 0", "FLOAT 2.14748e+09"},
        {"1e10 AND 1", "FLOAT 1"},
        {"-1e10 OR 0", "FLOAT -2.14748e+09"},
        {"0 / 0 AND 1", "FLOAT 0"},
        {"5 / 0", "FLOAT inf"},
        {"-5 / 0", "FLOAT -inf"},
        {"0 / 0", "FLOAT nan"},
        {"5 POW 2 + 1", "FLOAT 6"},
        {"5 +", "FLOAT 5"},
        {"VAR missing + 1", "NONE"},
        // Membership: the 1-based position, compared in the operand's kind.
        {"5 IN 1 2 5", "INTEGER 3"},
        {"5 IN", "INTEGER 0"},
        {"7 IN 1 2", "INTEGER 0"},
        {"VAR name IN sword shield", "INTEGER 2"},
        {"VAR n IN 1 3.9 3", "INTEGER 2"},
        {"VAR missing IN 1 2", "INTEGER 0"},
        {"south IN LIST path", "INTEGER 2"},
        {"c IN LIST", "INTEGER 3"},
        {"1 IN LIST$", "INTEGER 1"},
        // Selection: the entry with its own kind, or no value.
        {"2 FROM a b c", "ATOM b"},
        {"2.9 FROM a b c", "ATOM b"},
        {"VAR n FROM a b c", "ATOM c"},
        {"0 FROM a b c", "NONE"},
        {"4 FROM a b c", "NONE"},
        {"1e10 FROM a b c", "NONE"},
        {"2 FROM", "NONE"},
        {"BEGIN FROM a b c", "ATOM a"},
        {"END FROM a b c", "ATOM c"},
        {"RAND FROM a", "ATOM a"},
        {"other FROM a b", "NONE"},
        {"1 FROM 7 b", "FLOAT 7"},
        {"2 FROM VAR missing VAR missing", "NONE"},
        {"1 FROM LIST path", "ATOM north"},
        {"1 FROM LIST nothing", "NONE"},
        // List lengths.
        {"LIST", "INTEGER 3"},
        {"LIST path", "INTEGER 2"},
        {"LIST missing", "INTEGER 0"},
        {"LIST$", "INTEGER 1"},
        {"LIST$ path", "INTEGER 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Describe(Evaluate(c.expression)), c.expected);
    }
}

TEST_F(ScriptExpressionTest, NothingToEvaluateGivesNoValue) {
    // Starts with a value, so NONE proves that the call cleared the result.
    ScriptValue result = ScriptValue::Float(1.0f);
    EvaluateExpression(result, TypedValueArray(), 0, &host_);
    EXPECT_EQ(Describe(result), "NONE");
    TypedValueArray one(1);
    float five = 5.0f;
    one[0] = TypedValue::BindFloat(&five);
    // With one argument the only valid start is 0; these lie before it, just past the end and
    // further beyond.
    for (int32_t start : {-1, 1, 2}) {
        SCOPED_TRACE(start);
        result = ScriptValue::Float(1.0f);
        EvaluateExpression(result, one, start, &host_);
        EXPECT_EQ(Describe(result), "NONE");
    }
    // Without a host the list forms are empty.
    Atom list = A("LIST");
    one[0] = TypedValue::BindAtom(&list);
    EvaluateExpression(result, one, 0, nullptr);
    EXPECT_EQ(Describe(result), "INTEGER 0");
}

TEST_F(ScriptExpressionTest, RandomValuesStayWithinTheirRange) {
    // A fixed seed makes the draws repeatable from run to run.
    SeedRandom(7);
    std::set<std::string> picked;
    std::set<float> drawn;
    for (int i = 0; i < 200; ++i) {
        const ScriptValue value = Evaluate("10 RAND 20");
        ASSERT_EQ(value.type, kTypeFloat);
        EXPECT_GE(value.real, 10.0f);
        EXPECT_LE(value.real, 20.0f);
        drawn.insert(value.real);
        picked.insert(Describe(Evaluate("RAND FROM a b c")));
    }
    // Whole numbers from 10 to 20 would give at most 11 different results, so this shows that
    // fractions are drawn too.
    EXPECT_GT(drawn.size(), 100u);
    EXPECT_EQ(picked, (std::set<std::string>{"ATOM a", "ATOM b", "ATOM c"}));
}

TEST_F(ScriptExpressionTest, AssignmentsCreateResetAndConvertVariables) {
    host_.SetVarInteger(A("n"), 3);
    // An existing variable keeps its kind: assigning 2.9 leaves INTEGER 2, while the new variable
    // f takes the kind of its expression.
    host_.SetVarInteger(A("whole"), 7);
    // Assigning no value sets an existing variable to zero but creates no new one, as "absent"
    // shows.
    host_.SetVarInteger(A("cleared"), 9);
    int32_t bound = 1;
    // Ties the name to a C++ integer. The sum 41 + 1 is FLOAT 42, and is converted and written
    // into that integer.
    host_.BindVariable(A("member"), TypedValue::BindInteger(&bound), false);
    Run("VAR f = 5");
    Run("VAR copy = VAR n");
    Run("VAR sum = VAR n + 0");
    Run("VAR whole = 2.9");
    Run("VAR cleared = VAR missing");
    Run("VAR absent = VAR missing");
    Run("VAR word = sword");
    Run("VAR member = 41 + 1");
    Run("VAR count = LIST");
    Run("VAR hit = 5 IN 1 2 5");
    Run("VAR door = < door_ VAR n >");

    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"f", "FLOAT 5"},       {"copy", "INTEGER 3"},    {"sum", "FLOAT 3"},
        {"whole", "INTEGER 2"}, {"cleared", "INTEGER 0"}, {"absent", "NONE"},
        {"word", "ATOM sword"}, {"member", "INTEGER 42"}, {"count", "INTEGER 0"},
        {"hit", "INTEGER 3"},   {"door", "ATOM door_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(ScriptValue::FromView(host_.FindVariable(A(c.name)))), c.expected);
    }
    EXPECT_EQ(bound, 42);
    // The assignment must not also create a stored variable of the same name beside the bound one.
    EXPECT_EQ(host_.Variables().ValueNames().IndexOf(A("member")), -1);
}

TEST_F(ScriptExpressionTest, DollarAssignmentsGoToTheDollarObject) {
    host_.SetVarInteger(A("n"), 3);
    // `$` isn't set yet, so the assignment reaches no object.
    Run("VAR$ x = VAR n + 1");
    EXPECT_TRUE(target_.commands.empty());
    host_.SetVarAtom(A("$"), A("target"));
    // VAR n is read on the sending host, so the target receives the finished value 3 + 1 = 4.
    Run("VAR$ x = VAR n + 1");
    // A missing value is still sent, as NONE; the receiver is told of it.
    Run("VAR$ y = VAR missing");
    host_.SetVarAtom(A("$"), A("nobody"));
    Run("VAR$ z = 1");
    EXPECT_EQ(target_.commands, (std::vector<std::string>{"VAR x FLOAT 4", "VAR y NONE"}));
}

TEST_F(ScriptExpressionTest, ListCommandsEditTheDefaultList) {
    host_.SetVarInteger(A("n"), 3);
    host_.SetVarFloat(A("f"), 3.7f);
    // Positions are 1-based and deletions happen one after another: Delete = 1 1 on 1 2 3 removes
    // 1, then the 2 that moved up, leaving 3. Positions outside the list change nothing. Saving an
    // empty list removes the slot, so the later Load of "temp" finds nothing and z stays. Set and
    // Load copy: editing the default list afterwards leaves "temp" as it was.
    const struct {
        std::vector<const char*> lines;
        const char* expected;
    } cases[] = {
        {{"LIST Set = 1 2 3", "LIST Delete = 2"}, "default: FLOAT 1, FLOAT 3"},
        {{"LIST Set = 1 2 3", "LIST Delete = 1 1"}, "default: FLOAT 3"},
        {{"LIST Set = a b c", "LIST Delete = 0 4 -1 VAR missing"},
         "default: ATOM a, ATOM b, ATOM c"},
        {{"LIST Set = a b c", "LIST Delete = x"}, "default: ATOM b, ATOM c"},
        {{"LIST Set = a b c", "LIST Index = 3 x"}, "default: ATOM a, ATOM b, ATOM x"},
        {{"LIST Set = a b c", "LIST Index = 0 x", "LIST Index = 4 x", "LIST Index = 1"},
         "default: ATOM a, ATOM b, ATOM c"},
        {{"LIST Set = c", "LIST Prepend = a b"}, "default: ATOM a, ATOM b, ATOM c"},
        {{"LIST Set = c", "LIST Append = a b"}, "default: ATOM c, ATOM a, ATOM b"},
        {{"LIST Set = 1 VAR missing VAR n"}, "default: FLOAT 1, NONE, INTEGER 3"},
        {{"LIST Set = < door_ VAR n > < door_ VAR f >"}, "default: ATOM door_3, ATOM door_3"},
        {{"LIST Set = a b", "LIST Save = temp", "LIST Set =", "LIST Save = temp", "LIST Set = z",
          "LIST Load = temp"},
         "default: ATOM z"},
        {{"LIST Set = a", "LIST Save = t", "LIST Set = b", "LIST Save = t", "LIST Set ="},
         "default:  | t: ATOM b"},
        {{"LIST Set = a b", "LIST Save = temp", "LIST Set = LIST temp", "LIST Append = c"},
         "default: ATOM a, ATOM b, ATOM c | temp: ATOM a, ATOM b"},
        {{"LIST Set = a b", "LIST Save = temp", "LIST Set = z", "LIST Load = temp",
          "LIST Index = 1 y"},
         "default: ATOM y, ATOM b | temp: ATOM a, ATOM b"},
        {{"LIST Set = a b", "LIST Append = LIST"}, "default: ATOM a, ATOM b, ATOM a, ATOM b"},
        {{"LIST Set = a", "LIST Set = LIST missing"}, "default: "},
        {{"LIST Set = a", "LIST Load =", "LIST Load = missing", "LIST Shuffle = b"},
         "default: ATOM a"},
        {{"LIST Set = a", "LIST Set = LIST$"}, "default: ATOM t"},
        {{"LIST$ Set = r s"}, "default: "},
    };
    for (const auto& c : cases) {
        ScriptModelPart model;
        // Each row gets a new host, because saved lists would otherwise carry over and appear in
        // the next row's text.
        ScriptHost host(&model, A("Object"), A("PRP_LIST"), "Props", SharedString("PRP_LIST"));
        host.SetVarInteger(A("n"), 3);
        host.SetVarFloat(A("f"), 3.7f);
        host.SetVarAtom(A("$"), A("target"));
        // The target is shared by the rows, so its list is put back to the single entry t each
        // time.
        target_.host.DefaultList() = ScriptValuesFromViews(TypedValueArray(), 0);
        *target_.host.DefaultList().AppendOne() = ScriptValue::FromAtom(A("t"));
        std::string trace;
        for (const char* line : c.lines) {
            trace += std::string(line) + "; ";
            Run(host, line);
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(Lists(host), c.expected);
    }
    *target_.host.DefaultList().AppendOne() = ScriptValue::FromAtom(A("u"));
    // host_ has no `$` here, so the target keeps r s from the last row and the u just added.
    Run("LIST$ Set = r s");
    EXPECT_EQ(Describe(target_.host.DefaultList()), "ATOM r, ATOM s, ATOM u");
    host_.SetVarAtom(A("$"), A("target"));
    Run("LIST$ Set = r s");
    EXPECT_EQ(Describe(target_.host.DefaultList()), "ATOM r, ATOM s");
}

TEST_F(ScriptExpressionTest, ListsBuiltByCommandsSurviveASaveSlot) {
    host_.SetVarInteger(A("n"), 3);
    Run("LIST Set = a 2 VAR n VAR missing");
    Run("LIST Save = first");
    Run("LIST Set = b");
    Run("LIST Save = second");
    Run("LIST Set = LIST first");
    // Removes a from the default list only; "first" must still hold it after loading.
    Run("LIST Delete = 1");
    Run("VAR kept = VAR n * 2");
    AtomArray saved(1);
    saved[0] = A("kept");
    // Variables are saved only when marked, so "kept" needs this before the save while the lists
    // need nothing.
    host_.Variables().MarkSaved(saved, true);
    const std::string before = Lists(host_);

    ScriptModelPart model;
    ScriptHost copy(&model, A("Object"), A("PRP_TEST"), "Props", SharedString("PRP_TEST"));
    ASSERT_TRUE(SaveAndLoad(host_, copy));
    EXPECT_EQ(Lists(copy), before);
    // Comparing with a written-out text as well keeps two equally wrong hosts from passing.
    EXPECT_EQ(before,
              "default: FLOAT 2, INTEGER 3, NONE | first: ATOM a, FLOAT 2, INTEGER 3, NONE | "
              "second: ATOM b");
    EXPECT_EQ(Describe(ScriptValue::FromView(copy.FindVariable(A("kept")))), "FLOAT 6");
}

}  // namespace
