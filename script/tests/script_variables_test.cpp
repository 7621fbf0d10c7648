// The variable store's lookups by name: the first own variable of the name,
// else the first bound view, however the store grew, shrank or was changed
// through its lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "database/archive.h"
#include "foundation/memory_stream.h"
#include "script/script_variables.h"
#include "testing/atoms.h"

namespace {

using test_support::A;

// An archive that reads back what a writer put into `written` (after its
// FinishWrite); `opened` tells whether OpenRead took it.
struct ReadBack {
    explicit ReadBack(const MemoryStream& written) {
        stored.AssignBytes(written.Bytes());
        opened = reader.OpenRead(stored);
    }
    MemoryStream stored;
    Archive reader;
    bool opened = false;
};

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
    ReadBack back(stream);
    ASSERT_TRUE(back.opened);
    ASSERT_TRUE(copy.Load(back.reader));
    EXPECT_EQ(ValueOf(copy, Name(1)), 11);
    EXPECT_EQ(ValueOf(copy, Name(2)), 21);
    EXPECT_EQ(copy.Find(Name(3)).kind, kTypeInvalid);
    EXPECT_EQ(copy.ValueNames().Count(), 2);
}

std::vector<uint8_t> BytesOf(const MemoryStream& stream) {
    const auto& bytes = stream.Bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A record {name, 0, kind} whose contents are the words.
void WriteVariableRecord(Archive& writer, Atom name, int32_t kind,
                         std::initializer_list<int32_t> words) {
    ArchiveRecord record;
    record.id = name;
    record.extra = kind;
    writer.BeginRecord(record);
    for (const int32_t word : words)
        writer.WriteInt32(word);
    writer.EndRecord(record);
}

// A record {name, 0, kind} holding the view's value, as a store saves it.
void WriteValueRecord(Archive& writer, Atom name, const TypedValue& view) {
    ArchiveRecord record;
    record.id = name;
    record.extra = view.kind;
    writer.BeginRecord(record);
    view.Write(writer);
    writer.EndRecord(record);
}

// The record without a name that a store's Save writes around its value
// records, holding what `records` writes.
void WriteOuterRecord(Archive& writer, const std::function<void()>& records) {
    ArchiveRecord outer;
    outer.id = Atom();
    writer.BeginRecord(outer);
    records();
    writer.EndRecord(outer);
}

int32_t WordOf(float value) {
    int32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

TEST(ScriptVariablesTest, LoadPutsEachStoredValueIntoTheVariableOfItsName) {
    ScriptVariables variables;
    *variables.FindOrCreate(Name(1), kTypeFloat).AsFloat() = 0.5f;
    int32_t member = 0;
    Atom atomMember;
    variables.Bind(Name(2), TypedValue::BindInteger(&member), false);
    variables.Bind(Name(3), TypedValue::BindAtom(&atomMember), false);

    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    WriteOuterRecord(writer, [&] {
        WriteVariableRecord(writer, Name(1), kTypeInteger, {3});  // into the FLOAT, converted
        WriteVariableRecord(writer, Name(2), kTypeInteger, {9});  // into the bound member
        WriteVariableRecord(writer, Name(3), kTypeAtom, {writer.AtomIndex(A("gate"))});
        WriteVariableRecord(writer, Name(4), kTypeFloat, {WordOf(2.5f)});  // a new FLOAT
        WriteVariableRecord(writer, Name(5), kTypeReference, {-1});        // a new ATOM, none
        WriteVariableRecord(writer, Name(6), kTypeInteger, {7, 8});  // the bytes after it skipped
        WriteVariableRecord(writer, Name(7), kTypeAtom, {writer.AtomIndex(A("door"))});
    });
    ASSERT_TRUE(writer.FinishWrite());

    ReadBack back(stream);
    ASSERT_TRUE(back.opened);
    ASSERT_TRUE(variables.Load(back.reader));
    EXPECT_EQ(back.reader.BytesLeft(), 0);
    EXPECT_EQ(*variables.Find(Name(1)).AsFloat(), 3.0f);
    EXPECT_EQ(member, 9);
    EXPECT_EQ(atomMember, A("gate"));
    EXPECT_EQ(*variables.Find(Name(4)).AsFloat(), 2.5f);
    EXPECT_EQ(*variables.Find(Name(5)).AsAtom(), Atom());
    EXPECT_EQ(ValueOf(variables, Name(6)), 7);
    EXPECT_EQ(*variables.Find(Name(7)).AsAtom(), A("door"));
    // The new variables in the order of their records.
    const AtomArray& names = variables.ValueNames();
    EXPECT_EQ(std::vector<Atom>(names.begin(), names.end()),
              (std::vector<Atom>{Name(1), Name(4), Name(5), Name(6), Name(7)}));
}

TEST(ScriptVariablesTest, LoadFailsAtAValueThatDoesNotRead) {
    // An atom index outside the table, and a record too short for its word
    // (the read runs on past it, out of the body).
    for (const bool badAtom : {true, false}) {
        SCOPED_TRACE(badAtom);
        MemoryStream stream;
        Archive writer;
        writer.BeginWrite(stream);
        WriteOuterRecord(writer, [&] {
            WriteVariableRecord(writer, Name(1), kTypeInteger, {4});
            if (badAtom) {
                WriteVariableRecord(writer, Name(2), kTypeAtom, {1000});
            } else {
                WriteVariableRecord(writer, Name(2), kTypeInteger, {});
            }
        });
        ASSERT_TRUE(writer.FinishWrite());

        ReadBack back(stream);
        ASSERT_TRUE(back.opened);
        ScriptVariables variables;
        EXPECT_FALSE(variables.Load(back.reader));
        EXPECT_EQ(ValueOf(variables, Name(1)), 4);  // the records before stay read
    }
}

TEST(ScriptVariablesTest, StoresSavedOneAfterAnotherGiveTheBytesOfTheRecordWrites) {
    // Two stores after a word of another writer, the second with a REFERENCE
    // (not a word-sized kind) among its saved variables.
    int32_t member = 5;
    DbObject* target = nullptr;
    ScriptVariables first;
    *first.FindOrCreate(Name(1), kTypeAtom).AsAtom() = A("gate");
    first.Bind(Name(2), TypedValue::BindInteger(&member), true);
    first.MarkSaved(Names({1}), true);
    ScriptVariables second;
    *second.FindOrCreate(Name(3), kTypeFloat).AsFloat() = 1.5f;
    second.Bind(Name(4), TypedValue::BindReference(&target), true);
    second.Bind(Name(5), TypedValue::BindInteger(&member), true);
    second.MarkSaved(Names({3}), true);

    MemoryStream saved;
    Archive writer;
    writer.BeginWrite(saved);
    writer.WriteInt32(77);
    ASSERT_TRUE(first.Save(writer));
    ASSERT_TRUE(second.Save(writer));
    ASSERT_TRUE(writer.FinishWrite());

    MemoryStream expected;
    Archive records;
    records.BeginWrite(expected);
    records.WriteInt32(77);
    for (const std::vector<std::pair<int, TypedValue>>& store :
         {std::vector<std::pair<int, TypedValue>>{{2, first.Find(Name(2))},
                                                  {1, first.Find(Name(1))}},
          std::vector<std::pair<int, TypedValue>>{
              {4, second.Find(Name(4))}, {5, second.Find(Name(5))}, {3, second.Find(Name(3))}}}) {
        WriteOuterRecord(records, [&] {
            for (const auto& [number, view] : store)
                WriteValueRecord(records, Name(number), view);
        });
    }
    ASSERT_TRUE(records.FinishWrite());
    EXPECT_EQ(BytesOf(saved), BytesOf(expected));
}

// The store against a plain model of its rules: the same four lists searched
// from the front. A long random run of every operation (repeated names, the
// empty name, views without a kind, removals, saved-name changes, reserves,
// growth through several index sizes, tables bound at once, and in some
// runs the lists handed out
// and changed through them) must give the same answers, lists and saved bytes.
class ScriptVariablesModel {
public:
    // What a lookup finds: an own variable, a bound view or nothing.
    struct Found {
        int own = -1;
        int bound = -1;
    };

    Found Find(Atom name) const {
        Found found;
        found.own = IndexOf(ownNames, name);
        if (found.own < 0) found.bound = IndexOf(boundNames, name);
        return found;
    }
    Found FindOrCreate(Atom name, int32_t kind) {
        Found found = Find(name);
        if (found.own >= 0) return found;
        if (found.bound >= 0 && bound[found.bound].kind != kTypeInvalid) return found;
        ScriptValue value = ScriptValue::Integer(0);
        if (kind == kTypeFloat) value = ScriptValue::Float(0.0f);
        if (kind == kTypeAtom || kind == kTypeReference) value = ScriptValue::FromAtom(Atom());
        ownNames.push_back(name);
        own.push_back(value);
        return {static_cast<int>(own.size()) - 1, -1};
    }
    void Remove(Atom name) {
        const int at = IndexOf(ownNames, name);
        if (at < 0) return;
        ownNames.erase(ownNames.begin() + at);
        own.erase(own.begin() + at);
        const int savedAt = IndexOf(saved, name);
        if (savedAt >= 0) saved.erase(saved.begin() + savedAt);
    }
    void Bind(Atom name, const TypedValue& view, bool save) {
        if (view.kind == kTypeInvalid) return;
        const int at = IndexOf(boundNames, name);
        if (at >= 0) {
            bound[at] = view;
        } else {
            boundNames.push_back(name);
            bound.push_back(view);
        }
        if (save && IndexOf(saved, name) < 0) saved.push_back(name);
    }
    void MarkSaved(const std::vector<Atom>& names, bool on) {
        for (Atom name : names) {
            const int at = IndexOf(saved, name);
            if (on && at < 0) saved.push_back(name);
            if (!on && at >= 0) saved.erase(saved.begin() + at);
        }
    }

    static int IndexOf(const std::vector<Atom>& names, Atom name) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<Atom> ownNames;
    std::vector<ScriptValue> own;
    std::vector<Atom> boundNames;
    std::vector<TypedValue> bound;
    std::vector<Atom> saved;
};

// The view shows what the model found: the bound view itself, or an own
// variable of the same kind and value.
::testing::AssertionResult SameVariable(const TypedValue& view, const ScriptVariablesModel& model,
                                        ScriptVariablesModel::Found found) {
    if (found.own >= 0) {
        ScriptValue expected = model.own[found.own];
        const TypedValue wanted = expected.View();
        if (view.kind != wanted.kind || !view.address) {
            return ::testing::AssertionFailure() << "own " << found.own << ": kind " << view.kind;
        }
        const bool same = std::memcmp(view.address, wanted.address, 4) == 0;
        if (!same) return ::testing::AssertionFailure() << "own " << found.own << ": other value";
        return ::testing::AssertionSuccess();
    }
    const TypedValue wanted = found.bound >= 0 ? model.bound[found.bound] : TypedValue();
    if (view.kind != wanted.kind || view.address != wanted.address) {
        return ::testing::AssertionFailure()
               << "bound " << found.bound << ": kind " << view.kind << " for " << wanted.kind;
    }
    return ::testing::AssertionSuccess();
}

// The bytes Save writes for the model's saved names.
std::vector<uint8_t> ModelSaveBytes(const ScriptVariablesModel& model) {
    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    WriteOuterRecord(writer, [&] {
        for (Atom name : model.saved) {
            const ScriptVariablesModel::Found found = model.Find(name);
            ScriptValue own;
            TypedValue view;
            if (found.own >= 0) {
                own = model.own[found.own];
                view = own.View();
            } else if (found.bound >= 0) {
                view = model.bound[found.bound];
            }
            if (view.kind != kTypeInvalid && view.address) WriteValueRecord(writer, name, view);
        }
    });
    writer.FinishWrite();
    return BytesOf(stream);
}

std::vector<uint8_t> StoreSaveBytes(ScriptVariables& variables) {
    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    EXPECT_TRUE(variables.Save(writer));
    writer.FinishWrite();
    return BytesOf(stream);
}

TEST(ScriptVariablesTest, ARandomRunAnswersAsThePlainListsDo) {
    // The members bound views point at; the views of kind 0 are never bound.
    int32_t integers[16] = {};
    float reals[16] = {};
    Atom atoms[16];
    DbObject* records[16] = {};
    auto randomView = [&](std::mt19937& random) {
        const int at = static_cast<int>(random() % 16);
        switch (random() % 5) {
            case 0:
                return TypedValue(kTypeInvalid, &integers[at]);
            case 1:
                return TypedValue::BindInteger(&integers[at]);
            case 2:
                return TypedValue::BindFloat(&reals[at]);
            case 3:
                return TypedValue::BindAtom(&atoms[at]);
            default:
                return TypedValue::BindReference(&records[at]);
        }
    };

    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Few names give many repeats; many grow the index several times.
        const int nameCount = seed % 3 == 0 ? 6 : seed % 3 == 1 ? 60 : 400;
        std::vector<Atom> names;
        for (int i = 0; i < nameCount; ++i)
            names.push_back(Name(i));
        auto randomName = [&] {
            return random() % 20 == 0 ? Atom() : names[random() % names.size()];
        };
        // Half of the runs hand the lists out at some point and change them.
        const int handOutAt = seed % 2 == 0 ? static_cast<int>(random() % 3000) : -1;
        bool handedOut = false;

        ScriptVariables variables;
        ScriptVariablesModel model;
        int32_t serial = 1;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(step);
            if (step == handOutAt) {
                variables.Values();
                handedOut = true;
            }
            const Atom name = randomName();
            const uint32_t op = random() % 100;
            if (op < 25) {
                const TypedValue view = randomView(random);
                const bool save = random() % 4 == 0;
                variables.Bind(name, view, save);
                model.Bind(name, view, save);
            } else if (op < 30) {
                // A table of rows, its names maybe repeated or empty.
                ScriptVariableRow rows[6];
                const int count = static_cast<int>(random() % 7);
                for (int i = 0; i < count; ++i) {
                    rows[i] = {i == 0 ? name : randomName(), randomView(random)};
                    model.Bind(rows[i].name, rows[i].view, false);
                }
                variables.BindAll(rows, count);
            } else if (op < 50) {
                const int32_t kind = static_cast<int32_t>(random() % 6);
                const TypedValue view = variables.FindOrCreate(name, kind);
                const ScriptVariablesModel::Found found = model.FindOrCreate(name, kind);
                ASSERT_TRUE(SameVariable(view, model, found));
                // A fresh value of its own, so that a later answer from the
                // wrong variable shows.
                if (found.own >= 0) {
                    ScriptValue& value = model.own[found.own];
                    const int32_t word = serial++;
                    if (value.type == kTypeFloat) {
                        value.real = static_cast<float>(word);
                        *view.AsFloat() = value.real;
                    } else if (value.type == kTypeAtom) {
                        value.atom = Atom(word);
                        *view.AsAtom() = value.atom;
                    } else {
                        value.integer = word;
                        *view.AsInteger() = word;
                    }
                }
            } else if (op < 80) {
                ASSERT_TRUE(SameVariable(variables.Find(name), model, model.Find(name)));
            } else if (op < 85) {
                variables.Remove(name);
                model.Remove(name);
            } else if (op < 93) {
                std::vector<Atom> listed;
                AtomArray array;
                for (int n = static_cast<int>(random() % 4); n > 0; --n) {
                    listed.push_back(randomName());
                    *array.AppendOne() = listed.back();
                }
                const bool on = random() % 2 == 0;
                variables.MarkSaved(array, on);
                model.MarkSaved(listed, on);
            } else if (op < 95) {
                variables.Reserve(static_cast<int32_t>(random() % 40),
                                  static_cast<int32_t>(random() % 80));
            } else if (handedOut) {
                // Changes through the lists: a variable appended (its name
                // maybe taken already), a view's kind cleared, a name changed.
                const uint32_t change = random() % 3;
                if (change == 0) {
                    ScriptValueList& values = variables.Values();
                    AtomArray& valueNames = variables.ValueNames();
                    const int at = values.Count();
                    values.Resize(at + 1);
                    valueNames.Resize(at + 1);
                    values[at] = ScriptValue::Integer(serial);
                    valueNames[at] = name;
                    model.own.push_back(ScriptValue::Integer(serial++));
                    model.ownNames.push_back(name);
                } else if (!model.bound.empty()) {
                    const int at = static_cast<int>(random() % model.bound.size());
                    if (change == 1) {
                        variables.Bound()[at] = TypedValue();
                        model.bound[at] = TypedValue();
                    } else {
                        variables.BoundNames()[at] = name;
                        model.boundNames[at] = name;
                    }
                }
            }
            if (step % 250 == 0 || step == 2999) {
                for (Atom each : names)
                    ASSERT_TRUE(SameVariable(variables.Find(each), model, model.Find(each)));
                ASSERT_TRUE(SameVariable(variables.Find(Atom()), model, model.Find(Atom())));
                ASSERT_EQ(
                    std::vector<Atom>(variables.SavedNames().begin(), variables.SavedNames().end()),
                    model.saved);
            }
        }
        EXPECT_EQ(StoreSaveBytes(variables), ModelSaveBytes(model));

        // The lists as handed out.
        const AtomArray& valueNames = variables.ValueNames();
        ASSERT_EQ(std::vector<Atom>(valueNames.begin(), valueNames.end()), model.ownNames);
        const ScriptValueList& values = variables.Values();
        for (size_t i = 0; i < model.own.size(); ++i) {
            EXPECT_EQ(values[static_cast<int>(i)].type, model.own[i].type) << i;
            EXPECT_EQ(values[static_cast<int>(i)].atom, model.own[i].atom) << i;
            EXPECT_EQ(values[static_cast<int>(i)].integer, model.own[i].integer) << i;
        }
        const AtomArray& boundNames = variables.BoundNames();
        ASSERT_EQ(std::vector<Atom>(boundNames.begin(), boundNames.end()), model.boundNames);
        const TypedValueArray& bound = variables.Bound();
        ASSERT_EQ(bound.Count(), static_cast<int>(model.bound.size()));
        for (size_t i = 0; i < model.bound.size(); ++i) {
            EXPECT_EQ(bound[static_cast<int>(i)].kind, model.bound[i].kind) << i;
            EXPECT_EQ(bound[static_cast<int>(i)].address, model.bound[i].address) << i;
        }
    }
}

// The members a batch's views point at.
struct BatchMembers {
    int32_t integers[8] = {};
    float reals[8] = {};
    Atom atoms[8];
    DbObject* records[8] = {};
};

// A random sequence of steps over a few names (repeated, set and bound
// under the same name, views of kind 0, saved binds), the same names,
// operations and kinds for the same seed; the views point into `members`
// and the values depend on `salt`.
std::vector<ScriptVariableStep> RandomSteps(uint32_t seed, BatchMembers& members, int32_t salt) {
    std::mt19937 random(seed);
    // Up to more steps than a batch holds.
    const int count = static_cast<int>(random() % 120) + 1;
    const int names = static_cast<int>(random() % 30) + 1;
    std::vector<ScriptVariableStep> steps;
    for (int i = 0; i < count; ++i) {
        ScriptVariableStep step;
        step.name = Name(static_cast<int>(random() % names));
        const uint32_t op = random() % 3;
        const int at = static_cast<int>(random() % 8);
        if (op == 2) {
            step.op = ScriptVariableStep::kSet;
            switch (random() % 3) {
                case 0:
                    step.value = ScriptValue::Integer(salt + i);
                    break;
                case 1:
                    step.value = ScriptValue::Float(static_cast<float>(salt + i) + 0.5f);
                    break;
                default:
                    step.value = ScriptValue::FromAtom(Atom(salt + i));
                    break;
            }
        } else {
            step.op = op == 1 ? ScriptVariableStep::kBindSaved : ScriptVariableStep::kBind;
            switch (random() % 5) {
                case 0:
                    step.view = TypedValue(kTypeInvalid, &members.integers[at]);
                    break;
                case 1:
                    step.view = TypedValue::BindInteger(&members.integers[at]);
                    break;
                case 2:
                    step.view = TypedValue::BindFloat(&members.reals[at]);
                    break;
                case 3:
                    step.view = TypedValue::BindAtom(&members.atoms[at]);
                    break;
                default:
                    step.view = TypedValue::BindReference(&members.records[at]);
                    break;
            }
        }
        steps.push_back(step);
    }
    return steps;
}

// One step into a batch through the call it stands for.
void AddToBatch(ScriptVariableBatch& batch, const ScriptVariableStep& step) {
    if (step.op != ScriptVariableStep::kSet) {
        batch.Bind(step.name, step.view, step.op == ScriptVariableStep::kBindSaved);
    } else if (step.value.type == kTypeInteger) {
        batch.SetInteger(step.name, step.value.integer);
    } else if (step.value.type == kTypeFloat) {
        batch.SetFloat(step.name, step.value.real);
    } else {
        batch.SetAtom(step.name, step.value.atom);
    }
}

// The steps through a batch.
void ApplyBatched(ScriptVariables& variables, const std::vector<ScriptVariableStep>& steps) {
    ScriptVariableBatch batch(variables);
    for (const ScriptVariableStep& step : steps)
        AddToBatch(batch, step);
}

// The steps as a batch keeps them: each one's key and word.
struct KeyedSteps {
    std::vector<uint64_t> keys;
    std::vector<uint64_t> words;
};

KeyedSteps Keyed(const std::vector<ScriptVariableStep>& steps) {
    KeyedSteps keyed;
    for (const ScriptVariableStep& step : steps) {
        keyed.keys.push_back(step.Key());
        if (step.op != ScriptVariableStep::kSet) {
            keyed.words.push_back(ScriptVariableStep::WordOfAddress(step.view.address));
        } else if (step.value.type == kTypeFloat) {
            keyed.words.push_back(ScriptVariableStep::WordOfFloat(step.value.real));
        } else if (step.value.type == kTypeAtom) {
            keyed.words.push_back(ScriptVariableStep::WordOfAtom(step.value.atom));
        } else {
            keyed.words.push_back(ScriptVariableStep::WordOfInteger(step.value.integer));
        }
    }
    return keyed;
}

// The steps by the calls they stand for, one after another.
void ApplyOneByOne(ScriptVariables& variables, const std::vector<ScriptVariableStep>& steps) {
    for (const ScriptVariableStep& step : steps) {
        if (step.op == ScriptVariableStep::kSet) {
            ScriptVariables::AssignValue(variables.FindOrCreate(step.name, step.value.type),
                                         step.value);
        } else {
            variables.Bind(step.name, step.view, step.op == ScriptVariableStep::kBindSaved);
        }
    }
}

// Both stores answer alike for every name: the same kind, the same view of
// the members or an own variable of the same value, the same saved names
// and saved bytes.
void ExpectSameStores(ScriptVariables& got, ScriptVariables& want, int names,
                      const BatchMembers& members) {
    const auto* first = reinterpret_cast<const unsigned char*>(&members);
    const auto* last = first + sizeof(members);
    auto isMember = [&](const void* address) {
        const auto* at = static_cast<const unsigned char*>(address);
        return at >= first && at < last;
    };
    for (int i = 0; i < names; ++i) {
        const TypedValue a = got.Find(Name(i));
        const TypedValue b = want.Find(Name(i));
        ASSERT_EQ(a.kind, b.kind) << i;
        if (isMember(a.address) || isMember(b.address)) {
            EXPECT_EQ(a.address, b.address) << i;
        } else if (a.address && b.address) {
            EXPECT_EQ(std::memcmp(a.address, b.address, 4), 0) << i;
        } else {
            EXPECT_EQ(a.address, b.address) << i;
        }
    }
    EXPECT_EQ(std::vector<Atom>(got.SavedNames().begin(), got.SavedNames().end()),
              std::vector<Atom>(want.SavedNames().begin(), want.SavedNames().end()));
    EXPECT_EQ(StoreSaveBytes(got), StoreSaveBytes(want));
}

// The lists as handed out are the same.
void ExpectSameLists(ScriptVariables& got, ScriptVariables& want) {
    ASSERT_EQ(std::vector<Atom>(got.ValueNames().begin(), got.ValueNames().end()),
              std::vector<Atom>(want.ValueNames().begin(), want.ValueNames().end()));
    for (int i = 0; i < got.Values().Count(); ++i) {
        EXPECT_EQ(got.Values()[i].type, want.Values()[i].type) << i;
        EXPECT_EQ(got.Values()[i].atom, want.Values()[i].atom) << i;
        EXPECT_EQ(got.Values()[i].integer, want.Values()[i].integer) << i;
    }
    ASSERT_EQ(std::vector<Atom>(got.BoundNames().begin(), got.BoundNames().end()),
              std::vector<Atom>(want.BoundNames().begin(), want.BoundNames().end()));
    for (int i = 0; i < got.Bound().Count(); ++i) {
        EXPECT_EQ(got.Bound()[i].kind, want.Bound()[i].kind) << i;
        EXPECT_EQ(got.Bound()[i].address, want.Bound()[i].address) << i;
    }
}

TEST(ScriptVariablesTest, ABatchGivesWhatItsStepsGiveOneByOne) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        // The same sequence twice on fresh stores (the second takes what the
        // first one left to copy), on other members with other values; then
        // on a store that holds a variable already.
        for (int32_t round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            BatchMembers batched;
            BatchMembers single;
            const int32_t salt = 1000 * (round + 1);
            const std::vector<ScriptVariableStep> steps = RandomSteps(seed, batched, salt);
            const std::vector<ScriptVariableStep> same = RandomSteps(seed, single, salt);
            ScriptVariables got;
            ScriptVariables want;
            if (round == 2) {
                got.FindOrCreate(Name(0), kTypeFloat);
                want.FindOrCreate(Name(0), kTypeFloat);
            }
            const KeyedSteps keyed = Keyed(steps);
            got.Apply(keyed.keys.data(), keyed.words.data(), static_cast<int32_t>(steps.size()));
            ApplyOneByOne(want, same);
            // What went through the views.
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(batched.integers[i], single.integers[i]) << i;
                EXPECT_EQ(batched.reals[i], single.reals[i]) << i;
                EXPECT_EQ(batched.atoms[i], single.atoms[i]) << i;
            }
            // The views point at other members: the stores are compared
            // through views of the same members (given through a batch).
            std::vector<ScriptVariableStep> again = RandomSteps(seed, single, salt);
            ScriptVariables check;
            if (round == 2) check.FindOrCreate(Name(0), kTypeFloat);
            ApplyBatched(check, again);
            ExpectSameStores(check, want, 40, single);
            // Both grow and shrink alike from there.
            std::mt19937 random(seed);
            for (int i = 0; i < 60; ++i) {
                const Atom name = Name(static_cast<int>(random() % 40));
                if (random() % 8 == 0) {
                    check.Remove(name);
                    want.Remove(name);
                } else if (random() % 2 == 0) {
                    ScriptVariables::AssignValue(check.FindOrCreate(name, kTypeInteger),
                                                 ScriptValue::Integer(i));
                    ScriptVariables::AssignValue(want.FindOrCreate(name, kTypeInteger),
                                                 ScriptValue::Integer(i));
                } else {
                    const bool saved = random() % 3 == 0;
                    check.Bind(name, TypedValue::BindInteger(&single.integers[i % 8]), saved);
                    want.Bind(name, TypedValue::BindInteger(&single.integers[i % 8]), saved);
                }
            }
            ExpectSameStores(check, want, 40, single);
            ExpectSameLists(check, want);
            // The store given the same sequence before is untouched by what
            // the other did to its variables.
            ScriptVariables plain;
            if (round == 2) plain.FindOrCreate(Name(0), kTypeFloat);
            ApplyOneByOne(plain, steps);
            ExpectSameLists(got, plain);
        }
    }
}

// Fresh stores given the same sequence share what it makes of them (the
// names, the saved names, the index) until each changes. Stores of more
// sequences than are kept at once, three of each: the first of each goes
// through one kind of change and then random ones (binds, sets, removals,
// saved marks, lists handed out), then the second; each answers as a store
// given the same calls one by one. Then the third ones, which took the
// sequence alongside them, and stores given a sequence afterwards go
// through every kind of change and still answer alike.
TEST(ScriptVariablesTest, StoresSharingASequenceChangeAsStoresBuiltStepByStep) {
    BatchMembers members;
    constexpr int kSequences = 24;
    constexpr int kCopies = 3;
    constexpr int kChanges = 6;
    std::vector<KeyedSteps> sequences;
    std::vector<std::unique_ptr<ScriptVariables>> shared;
    std::vector<std::unique_ptr<ScriptVariables>> plain;
    for (uint32_t seed = 1; seed <= kSequences; ++seed) {
        const std::vector<ScriptVariableStep> steps = RandomSteps(seed, members, 500);
        sequences.push_back(Keyed(steps));
        const KeyedSteps& keyed = sequences.back();
        for (int copy = 0; copy < kCopies; ++copy) {
            shared.push_back(std::make_unique<ScriptVariables>());
            shared.back()->Apply(keyed.keys.data(), keyed.words.data(),
                                 static_cast<int32_t>(keyed.keys.size()));
            plain.push_back(std::make_unique<ScriptVariables>());
            ApplyOneByOne(*plain.back(), steps);
        }
    }
    for (size_t i = 0; i < shared.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameStores(*shared[i], *plain[i], 40, members);
    }
    // The names 0 to 44 (the sequences use up to 30).
    AtomArray all;
    for (int i = 0; i < 45; ++i)
        *all.AppendOne() = Name(i);
    // One change of the given kind to both stores, the same on each.
    const auto change = [&](int kind, int32_t number, Atom name, Atom other, ScriptVariables& got,
                            ScriptVariables& want) {
        switch (kind) {
            case 0: {
                const auto type = static_cast<int32_t>(number % 3 + 1);
                ScriptVariables::AssignValue(got.FindOrCreate(name, type),
                                             ScriptValue::Integer(number));
                ScriptVariables::AssignValue(want.FindOrCreate(name, type),
                                             ScriptValue::Integer(number));
                break;
            }
            case 1: {
                const bool saved = number % 2 == 0;
                const TypedValue view =
                    number % 3 == 0 ? TypedValue::BindAtom(&members.atoms[number % 8])
                                    : TypedValue::BindInteger(&members.integers[number % 8]);
                got.Bind(name, view, saved);
                want.Bind(name, view, saved);
                break;
            }
            case 2:
                got.Remove(name);
                want.Remove(name);
                break;
            case 3:
            case 4: {
                // A few names, or all of them.
                AtomArray names;
                if (number % 2 == 0) {
                    names = all;
                } else {
                    *names.AppendOne() = name;
                    *names.AppendOne() = other;
                }
                got.MarkSaved(names, kind == 3);
                want.MarkSaved(names, kind == 3);
                break;
            }
            default:
                ExpectSameLists(got, want);
                break;
        }
        ExpectSameStores(got, want, 45, members);
    };
    // The first copies, then the second ones: a kind of change each, then
    // random ones.
    std::mt19937 random(77);
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        for (int i = 0; i < kSequences; ++i) {
            SCOPED_TRACE(i);
            const size_t at = static_cast<size_t>(kCopies * i + copy);
            const auto name = static_cast<int>(random() % 40);
            const auto other = static_cast<int>(random() % 40);
            change((i + copy) % kChanges, i, Name(name), Name(other), *shared[at], *plain[at]);
        }
        for (int i = 0; i < 300; ++i) {
            SCOPED_TRACE(i);
            const size_t at = kCopies * (random() % kSequences) + static_cast<size_t>(copy);
            const auto kind = static_cast<int>(random() % kChanges);
            const auto name = static_cast<int>(random() % 40);
            const auto other = static_cast<int>(random() % 40);
            change(kind, i, Name(name), Name(other), *shared[at], *plain[at]);
        }
    }
    // Every kind of change over every name, on a store that still shares
    // what its sequence made.
    const auto everyChange = [&](ScriptVariables& got, ScriptVariables& want) {
        for (int kind : {3, 4, 0, 1, 4, 2, 3, 5}) {
            for (int i = 0; i < 45; ++i) {
                SCOPED_TRACE(i);
                change(kind, i, Name(i), Name(44 - i), got, want);
            }
        }
    };
    for (int i = 0; i < kSequences; ++i) {
        SCOPED_TRACE(i);
        const size_t at = static_cast<size_t>(kCopies * i + 2);
        everyChange(*shared[at], *plain[at]);
    }
    // Stores that each take a sequence and make one change, and then a
    // store given the sequence after them: it takes what it took before.
    for (uint32_t seed = 1; seed <= kSequences; ++seed) {
        SCOPED_TRACE(seed);
        const KeyedSteps& keyed = sequences[seed - 1];
        for (int kind = 0; kind < kChanges; ++kind) {
            for (int i = 0; i < 45; ++i) {
                SCOPED_TRACE(i);
                ScriptVariables got;
                got.Apply(keyed.keys.data(), keyed.words.data(),
                          static_cast<int32_t>(keyed.keys.size()));
                ScriptVariables want;
                ApplyOneByOne(want, RandomSteps(seed, members, 500));
                change(kind, i, Name(i), Name(44 - i), got, want);
            }
        }
        ScriptVariables got;
        got.Apply(keyed.keys.data(), keyed.words.data(), static_cast<int32_t>(keyed.keys.size()));
        ScriptVariables want;
        ApplyOneByOne(want, RandomSteps(seed, members, 500));
        ExpectSameStores(got, want, 45, members);
        everyChange(got, want);
    }
}

// Steps given as tables of keys with their words (runs of random length,
// some crossing the batch's capacity) and one by one in between give what
// the steps give one by one, on a fresh store and when the same sequence
// comes again.
TEST(ScriptVariablesTest, KeyTablesInABatchGiveWhatTheirStepsGive) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        for (int32_t round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            BatchMembers batched;
            BatchMembers single;
            const int32_t salt = 100 * (round + 1);
            const std::vector<ScriptVariableStep> steps = RandomSteps(seed, batched, salt);
            const std::vector<ScriptVariableStep> same = RandomSteps(seed, single, salt);
            const KeyedSteps keyed = Keyed(steps);
            ScriptVariables got;
            {
                ScriptVariableBatch batch(got);
                std::mt19937 random(seed + 7);
                size_t at = 0;
                while (at < steps.size()) {
                    const size_t run = std::min<size_t>(random() % 70 + 1, steps.size() - at);
                    if (random() % 3 == 0) {
                        // One step through the plain calls.
                        AddToBatch(batch, steps[at]);
                        ++at;
                        continue;
                    }
                    uint64_t* out = batch.AppendKeys(&keyed.keys[at], static_cast<int32_t>(run));
                    for (size_t i = 0; i < run; ++i)
                        out[i] = keyed.words[at + i];
                    at += run;
                }
            }
            ScriptVariables want;
            ApplyOneByOne(want, same);
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(batched.integers[i], single.integers[i]) << i;
                EXPECT_EQ(batched.reals[i], single.reals[i]) << i;
                EXPECT_EQ(batched.atoms[i], single.atoms[i]) << i;
            }
            ScriptVariables plain;
            ApplyOneByOne(plain, steps);
            ExpectSameLists(got, plain);
        }
    }
}

}  // namespace
