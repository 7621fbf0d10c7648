// The variable store's lookups by name: the first own variable of the name,
// else the first bound view, however the store grew, shrank or was changed
// through its lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_variables.h"
#include "testing/atoms.h"

namespace {

using test_support::A;

Atom Name(int i) {
    return A(("var" + std::to_string(i)).c_str());
}

// The integer the name's variable holds; -1 when no variable is found.
int32_t ValueOf(ScriptVariables& variables, Atom name) {
    const TypedValue view = variables.Find(name);
    const int32_t* value = view.AsInteger();
    return value ? *value : -1;
}

TEST(ScriptVariablesTest, LookupsFindTheFirstVariableOfTheName) {
    ScriptVariables variables;
    int32_t bound[10] = {};
    // Own variables 0..39 hold 100 + i; each is looked up as the store grows.
    for (int i = 0; i < 40; ++i) {
        *variables.FindOrCreate(Name(i), kTypeInteger).AsInteger() = 100 + i;
        ASSERT_EQ(ValueOf(variables, Name(i)), 100 + i) << i;
        ASSERT_EQ(ValueOf(variables, Name(i / 2)), 100 + i / 2) << i;
        ASSERT_EQ(ValueOf(variables, Name(1000)), -1);
    }
    // Views bound under 35..44: the own variables 35..39 come first.
    for (int k = 0; k < 10; ++k) {
        bound[k] = 1000 + k;
        variables.Bind(Name(35 + k), TypedValue::BindInteger(&bound[k]), false);
    }
    variables.Bind(Name(50), TypedValue(), false);  // no kind: not bound
    struct Case {
        int name;
        int32_t value;
    } const cases[] = {
        {0, 100}, {20, 120}, {39, 139}, {40, 1005}, {44, 1009}, {45, -1}, {50, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueOf(variables, Name(c.name)), c.value) << c.name;
    // FindOrCreate answers what Find finds, and makes nothing new for it.
    EXPECT_EQ(*variables.FindOrCreate(Name(42), kTypeInteger).AsInteger(), 1007);
    EXPECT_EQ(*variables.FindOrCreate(Name(12), kTypeFloat).AsInteger(), 112);

    // A removed own variable leaves the bound view of its name; the later
    // variables moved down and are still found.
    variables.Remove(Name(37));
    EXPECT_EQ(ValueOf(variables, Name(37)), 1002);
    EXPECT_EQ(ValueOf(variables, Name(38)), 138);
    EXPECT_EQ(ValueOf(variables, Name(39)), 139);
    variables.Remove(Name(3));
    EXPECT_EQ(ValueOf(variables, Name(3)), -1);
    EXPECT_EQ(ValueOf(variables, Name(4)), 104);

    // A second variable of a name, appended through the lists, does not hide
    // the first one; a new name appended that way is found.
    ScriptValueList& values = variables.Values();
    AtomArray& names = variables.ValueNames();
    const int at = values.Count();
    values.Resize(at + 2);
    names.Resize(at + 2);
    values[at] = ScriptValue::Integer(7);
    names[at] = Name(5);
    values[at + 1] = ScriptValue::Integer(8);
    names[at + 1] = Name(60);
    EXPECT_EQ(ValueOf(variables, Name(5)), 105);
    EXPECT_EQ(ValueOf(variables, Name(60)), 8);

    // The empty name is a name like any other.
    EXPECT_EQ(ValueOf(variables, Atom()), -1);
    *variables.FindOrCreate(Atom(), kTypeInteger).AsInteger() = 9;
    EXPECT_EQ(ValueOf(variables, Atom()), 9);
    EXPECT_EQ(ValueOf(variables, Name(0)), 100);
}

}  // namespace
