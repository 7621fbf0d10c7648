// The variable store's lookups by name: the first own variable of the name,
// else the first bound view, however the store grew, shrank or was changed
// through its lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/archive.h"
#include "foundation/memory_stream.h"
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

// The saved names as their numbers (Name(i) -> i; any other name -> -1).
std::vector<int> SavedNumbers(const ScriptVariables& variables) {
    std::vector<int> numbers;
    for (Atom name : variables.SavedNames()) {
        int number = -1;
        for (int i = 0; i < 200 && number < 0; ++i) {
            if (Name(i) == name) number = i;
        }
        numbers.push_back(number);
    }
    return numbers;
}

AtomArray Names(std::initializer_list<int> numbers) {
    AtomArray names;
    for (int i : numbers)
        *names.AppendOne() = Name(i);
    return names;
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

// A name asked for and not found is remembered as missing until it gets a
// variable: each way a variable comes (made, bound, read from a slot, made
// while the index is being rebuilt) must end that answer, whatever other
// names were asked for meanwhile.
TEST(ScriptVariablesTest, AMissingNameIsFoundOnceItGetsAVariable) {
    ScriptVariables variables;
    // Enough names that most presence bits are set and misses reach the index.
    for (int i = 0; i < 60; ++i)
        *variables.FindOrCreate(Name(i), kTypeInteger).AsInteger() = i;
    int32_t bound = 77;
    // Each step asks for eight missing names (as many as are remembered),
    // then gives one of them a variable and looks for it again.
    auto askMissing = [&](int from) {
        for (int i = from; i < from + 8; ++i)
            ASSERT_EQ(ValueOf(variables, Name(i)), -1) << i;
    };
    askMissing(100);
    *variables.FindOrCreate(Name(105), kTypeInteger).AsInteger() = 5;
    EXPECT_EQ(ValueOf(variables, Name(105)), 5);
    askMissing(146);
    variables.Bind(Name(150), TypedValue::BindInteger(&bound), false);
    EXPECT_EQ(ValueOf(variables, Name(150)), 77);
    // A saved name without a variable is still missing, and found once made.
    askMissing(180);
    variables.MarkSaved(Names({185}), true);
    EXPECT_EQ(ValueOf(variables, Name(185)), -1);
    *variables.FindOrCreate(Name(185), kTypeInteger).AsInteger() = 85;
    EXPECT_EQ(ValueOf(variables, Name(185)), 85);
    // Removing a variable makes the index again; asked again, still missing,
    // then made once more.
    variables.Remove(Name(7));
    EXPECT_EQ(ValueOf(variables, Name(7)), -1);
    EXPECT_EQ(ValueOf(variables, Name(7)), -1);
    *variables.FindOrCreate(Name(7), kTypeInteger).AsInteger() = 17;
    EXPECT_EQ(ValueOf(variables, Name(7)), 17);
    // Growing past the index's room makes it again: every earlier answer holds.
    askMissing(300);
    for (int i = 60; i < 100; ++i)
        *variables.FindOrCreate(Name(i), kTypeInteger).AsInteger() = i;
    for (int i = 8; i < 100; ++i)
        ASSERT_EQ(ValueOf(variables, Name(i)), i) << i;
    EXPECT_EQ(ValueOf(variables, Name(105)), 5);
    // Through the handed-out lists a new name is found at once.
    askMissing(205);
    AtomArray& names = variables.ValueNames();
    ScriptValueList& values = variables.Values();
    const int at = values.Count();
    values.Resize(at + 1);
    names.Resize(at + 1);
    values[at] = ScriptValue::Integer(210);
    names[at] = Name(210);
    EXPECT_EQ(ValueOf(variables, Name(210)), 210);
}

TEST(ScriptVariablesTest, SavedNamesStayUniqueInTheOrderFirstSaved) {
    ScriptVariables variables;
    int32_t members[2][100] = {};
    // Binding twice replaces the first bound view and saves the name once.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 100; ++i) {
            members[round][i] = 1000 * round + i;
            variables.Bind(Name(i), TypedValue::BindInteger(&members[round][i]), i % 2 == 0);
        }
    }
    EXPECT_EQ(variables.BoundNames().Count(), 100);
    EXPECT_EQ(ValueOf(variables, Name(7)), 1007);
    std::vector<int> expected;
    for (int i = 0; i < 100; i += 2)
        expected.push_back(i);
    EXPECT_EQ(SavedNumbers(variables), expected);

    // Off: listed names (repeated, unsaved or unknown ones too) leave, the
    // others keep their order; on: new names go to the end, saved ones stay.
    variables.MarkSaved(Names({4, 4, 5, 150, 0, 98}), false);
    expected = {};
    for (int i = 2; i < 98; i += 2) {
        if (i != 4) expected.push_back(i);
    }
    EXPECT_EQ(SavedNumbers(variables), expected);
    variables.MarkSaved(Names({6, 4, 151, 4}), true);
    expected.push_back(4);
    expected.push_back(151);
    EXPECT_EQ(SavedNumbers(variables), expected);

    // An own saved variable removed leaves the saved names; the marks follow
    // the index made again.
    *variables.FindOrCreate(Name(160), kTypeInteger).AsInteger() = 5;
    variables.MarkSaved(Names({160}), true);
    variables.Remove(Name(160));
    EXPECT_EQ(SavedNumbers(variables), expected);
    variables.MarkSaved(Names({160, 2}), true);
    expected.push_back(160);
    EXPECT_EQ(SavedNumbers(variables), expected);
    variables.MarkSaved(Names({2}), false);
    expected.erase(expected.begin());
    EXPECT_EQ(SavedNumbers(variables), expected);
}

TEST(ScriptVariablesTest, SaveWritesTheFirstVariableOfEachSavedName) {
    ScriptVariables variables;
    int32_t member = 21;
    int32_t hidden = 99;
    *variables.FindOrCreate(Name(1), kTypeInteger).AsInteger() = 11;
    variables.Bind(Name(1), TypedValue::BindInteger(&hidden), true);  // the own one wins
    variables.Bind(Name(2), TypedValue::BindInteger(&member), true);
    variables.MarkSaved(Names({3, 1}), true);  // 3 has no variable: no record
    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    ASSERT_TRUE(variables.Save(writer));
    ASSERT_TRUE(writer.FinishWrite());

    ScriptVariables copy;
    MemoryStream stored;
    stored.AssignBytes(stream.Bytes());
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(stored));
    ASSERT_TRUE(copy.Load(reader));
    EXPECT_EQ(ValueOf(copy, Name(1)), 11);
    EXPECT_EQ(ValueOf(copy, Name(2)), 21);
    EXPECT_EQ(copy.Find(Name(3)).kind, kTypeInvalid);
    EXPECT_EQ(copy.ValueNames().Count(), 2);
}

}  // namespace
