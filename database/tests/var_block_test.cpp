/*
 * Checks how VarBlock stores variables and gives access to them. The tests build parallel name and
 * kind lists, pass them to Define, and then work through the views that Find and Views return. A
 * view carries a kind and an address, so a write through it changes the block itself. Later tests
 * copy blocks, define them again or feed them bad kinds, and compare what the views then show.
 */
#include "database/var_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// Parallel name and kind lists.
void MakeLists(const std::vector<std::pair<std::string, int32_t>>& vars, AtomArray& names,
               IntArray& kinds) {
    // Both handles get the same length, so element i of one belongs to element i of the other;
    // whatever the caller's handles held before is replaced.
    names = AtomArray(static_cast<int>(vars.size()));
    kinds = IntArray(static_cast<int>(vars.size()));
    for (size_t i = 0; i < vars.size(); ++i) {
        names[static_cast<int>(i)] = A(vars[i].first.c_str());
        kinds[static_cast<int>(i)] = vars[i].second;
    }
}

TEST(VarBlockTest, EachVariableHasItsOwnElement) {
    AtomArray names;
    IntArray kinds;
    MakeLists({{"a", kTypeInteger}, {"b", kTypeInteger}, {"c", kTypeFloat}}, names, kinds);
    VarBlock block;
    block.Define(names, kinds);

    const TypedValue b = block.Find(A("b"));
    ASSERT_EQ(b.kind, kTypeInteger);
    EXPECT_EQ(*b.AsInteger(), 0);
    *b.AsInteger() = 5;
    // A fresh Find must reach the element written through the earlier view, and the neighbour of
    // the same kind must still be 0.
    EXPECT_EQ(*block.Find(A("a")).AsInteger(), 0);
    EXPECT_EQ(*block.Find(A("b")).AsInteger(), 5);
    ASSERT_EQ(block.Find(A("c")).kind, kTypeFloat);
    EXPECT_EQ(*block.Find(A("c")).AsFloat(), 0.0f);

    const TypedValue missing = block.Find(A("zz"));
    EXPECT_EQ(missing.kind, kTypeInvalid);
    EXPECT_EQ(missing.address, nullptr);
}

TEST(VarBlockTest, EveryKindStartsAtItsDefault) {
    AtomArray names;
    IntArray kinds;
    MakeLists({{"i", kTypeInteger},
               {"f", kTypeFloat},
               {"a", kTypeAtom},
               {"r", kTypeReference},
               {"is", kTypeIntegers},
               {"fs", kTypeFloats},
               {"as", kTypeAtoms},
               {"rs", kTypeReferences}},
              names, kinds);
    VarBlock block;
    block.Define(names, kinds);
    EXPECT_EQ(*block.Find(A("a")).AsAtom(), Atom());
    EXPECT_EQ(*block.Find(A("r")).AsReference(), nullptr);
    EXPECT_TRUE(block.Find(A("rs")).AsReferences()->IsNull());
    // ToBool is false for zero, an empty atom, a null reference and a null array, so one loop
    // covers all eight kinds; for the arrays it also shows that the handle is still null.
    for (int i = 0; i < block.Count(); ++i)
        EXPECT_FALSE(block.Views()[i].ToBool());
}

TEST(VarBlockTest, ViewsOfOneDefinitionStayValidAcrossGranules) {
    // Forty integers span three granules of the pool; every view taken during
    // the definition must still point at its own live element afterwards.
    std::vector<std::pair<std::string, int32_t>> vars;
    for (int i = 0; i < 40; ++i)
        vars.emplace_back("v" + std::to_string(i), kTypeInteger);
    vars.emplace_back("r", kTypeReference);
    AtomArray names;
    IntArray kinds;
    MakeLists(vars, names, kinds);
    VarBlock block;
    block.Define(names, kinds);
    // Distinct values are written by index and read back by name, so v39 must give 117. Two
    // variables sharing an element, or views out of definition order, would break a match.
    for (int i = 0; i < 40; ++i)
        *block.Views()[i].AsInteger() = i * 3;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(*block.Find(names[i]).AsInteger(), i * 3);
    }
}

TEST(VarBlockTest, InstantiatedBlocksShareNoValues) {
    AtomArray names;
    IntArray kinds;
    MakeLists({{"x", kTypeInteger}, {"list", kTypeAtoms}}, names, kinds);
    VarBlock templateBlock;
    templateBlock.Define(names, kinds);
    *templateBlock.Find(A("x")).AsInteger() = 42;

    VarBlock one = templateBlock;
    VarBlock two = templateBlock;
    one.Instantiate();
    two.Instantiate();
    *one.Find(A("x")).AsInteger() = 7;
    one.Find(A("list")).AsAtoms()->Resize(1);
    // Nothing wrote to this x after Instantiate, so 0 rules out both the template's 42 and the 7
    // given to the other copy.
    EXPECT_EQ(*two.Find(A("x")).AsInteger(), 0);
    EXPECT_TRUE(two.Find(A("list")).AsAtoms()->IsNull());
    EXPECT_EQ(*templateBlock.Find(A("x")).AsInteger(), 42);
}

TEST(VarBlockTest, RedefiningACopyLeavesTheOriginalsViewsAlone) {
    AtomArray names;
    IntArray kinds;
    MakeLists({{"x", kTypeInteger}}, names, kinds);
    VarBlock original;
    original.Define(names, kinds);
    *original.Find(A("x")).AsInteger() = 9;
    VarBlock copy = original;

    std::vector<std::pair<std::string, int32_t>> many;
    for (int i = 0; i < 50; ++i)
        many.emplace_back("m" + std::to_string(i), kTypeInteger);
    AtomArray moreNames;
    IntArray moreKinds;
    MakeLists(many, moreNames, moreKinds);
    // Fifty new integers would overwrite or move the element holding 9 if the copy still wrote
    // into the original's pool.
    copy.Define(moreNames, moreKinds);  // grows its pool well past a granule
    EXPECT_EQ(*original.Find(A("x")).AsInteger(), 9);
}

TEST(VarBlockTest, BadKindsGiveInvalidViewsAndKeepTheOthers) {
    AtomArray names;
    IntArray kinds;
    // One kind lies above the valid range and one below it; c comes after both, so its check shows
    // that a bad kind does not end the definition.
    MakeLists({{"a", kTypeInteger}, {"bad", 9}, {"neg", -4}, {"c", kTypeFloat}}, names, kinds);
    VarBlock block;
    block.Define(names, kinds);
    EXPECT_EQ(block.Find(A("bad")).kind, kTypeInvalid);
    EXPECT_EQ(block.Find(A("bad")).address, nullptr);
    EXPECT_EQ(block.Find(A("neg")).kind, kTypeInvalid);
    EXPECT_EQ(block.Find(A("a")).kind, kTypeInteger);
    EXPECT_EQ(block.Find(A("c")).kind, kTypeFloat);

    // More names than kinds: the names without a kind are INVALID.
    AtomArray three;
    IntArray one;
    MakeLists({{"p", kTypeAtom}, {"q", kTypeAtom}, {"s", kTypeAtom}}, three, one);
    one.Resize(1);
    VarBlock uneven;
    uneven.Define(three, one);
    EXPECT_EQ(uneven.Find(A("p")).kind, kTypeAtom);
    EXPECT_EQ(uneven.Find(A("s")).kind, kTypeInvalid);
}

TEST(VarBlockTest, MemorySizeCountsThePools) {
    VarBlock empty;
    EXPECT_EQ(empty.MemorySize(), 76);

    AtomArray names;
    IntArray kinds;
    MakeLists({{"a", kTypeInteger}, {"b", kTypeInteger}, {"r", kTypeReference}}, names, kinds);
    VarBlock block;
    block.Define(names, kinds);
    // Exact allocations of 2 and 1 elements record 0 granules: 20 bytes each.
    EXPECT_EQ(block.MemorySize(), 44 + 20 + 4 + 4 + 20 + 4 * 4);
}

}  // namespace
