#include "foundation/dynarray.h"

#include "foundation/wstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<int> Contents(const DynArray<int>& a) {
    return std::vector<int>(a.begin(), a.end());
}

DynArray<int> Filled(std::initializer_list<int> values) {
    DynArray<int> a;
    for (int v : values)
        a.Append(v);
    return a;
}

TEST(MemRealloc, AllocatesCopiesAndFrees) {
    EXPECT_EQ(MemRealloc(nullptr, 0, 0), nullptr);

    auto* block = static_cast<char*>(MemRealloc(nullptr, 0, 4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);

    // Growing keeps the old bytes; shrinking keeps the leading ones.
    block = static_cast<char*>(MemRealloc(block, 4, 8));
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    block = static_cast<char*>(MemRealloc(block, 8, 2));
    EXPECT_EQ(std::memcmp(block, "ab", 2), 0);

    EXPECT_EQ(MemRealloc(block, 2, 0), nullptr);  // freed: the leak checker would see it otherwise
}

TEST(DynArray, AppendGrowsToTwiceCapacityPlusOne) {
    struct Row {
        int appends;
        int capacity;
    };
    const Row rows[] = {{1, 1}, {2, 3}, {3, 3}, {4, 7}, {7, 7}, {8, 15}, {16, 31}};
    for (const Row& row : rows) {
        DynArray<int> a;
        for (int i = 0; i < row.appends; ++i)
            EXPECT_EQ(*a.Add(i * 10), i * 10);
        EXPECT_EQ(a.Count(), row.appends);
        EXPECT_EQ(a.Capacity(), row.capacity) << row.appends << " appends";
        for (int i = 0; i < row.appends; ++i)
            EXPECT_EQ(a[i], i * 10);
    }
}

TEST(DynArray, InsertPlacesValueAndGrowsByOne) {
    DynArray<int> a;
    a.Insert(0, 5);  // into an empty array: an Append
    EXPECT_EQ(a.Capacity(), 1);
    a.Insert(1, 6);  // at count: appends
    a.Insert(0, 4);  // at 0: every element moves up
    a.Insert(2, 9);  // in the middle
    EXPECT_EQ(Contents(a), (std::vector<int>{4, 5, 9, 6}));
    EXPECT_EQ(a.Capacity(), 4);  // grew one element at a time after the first
}

TEST(DynArray, SetCapacityResizeAndClear) {
    DynArray<int> a = Filled({1, 2, 3, 4, 5});
    a.SetCapacity(2);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2}));
    EXPECT_EQ(a.Capacity(), 2);

    a.Resize(6);  // exact growth; new elements are zero
    EXPECT_EQ(a.Capacity(), 6);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 0, 0, 0, 0}));
    a.Resize(3);  // shrinking keeps the storage
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Capacity(), 6);
    a.Resize(-4);
    EXPECT_EQ(a.Count(), 0);

    a.Append(7);
    a.Clear(false);  // keeps the storage for reuse
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 6);
    EXPECT_NE(a.Data(), nullptr);
    a.Clear(true);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Data(), nullptr);

    DynArray<int> b = Filled({1, 2, 3});
    b.SetCapacityClamped(-3);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.Data(), nullptr);
}

TEST(DynArray, RemoveKeepsOrderOrSwapsLast) {
    DynArray<int> a = Filled({1, 2, 3, 4});
    a.RemoveAt(1);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 3, 4}));
    a.RemoveSwapLast(0);
    EXPECT_EQ(Contents(a), (std::vector<int>{4, 3}));
    a.RemoveSwapLast(1);
    EXPECT_EQ(Contents(a), (std::vector<int>{4}));
    EXPECT_EQ(a.PopLast(), 4);
    EXPECT_TRUE(a.IsEmpty());
}

// Owning elements move with the storage and are destroyed when dropped; the
// sanitizer build reports any double free or leak.
TEST(DynArray, OwningElementsSurviveGrowthAndAreFreed) {
    DynArray<WString> names;
    names.Append(WString("alpha"));
    for (int i = 0; i < 6; ++i)
        names.Append(names[0]);  // the source lives in the storage that moves
    names.Insert(0, names[names.Count() - 1]);
    EXPECT_EQ(names.Count(), 8);
    for (const WString& name : names)
        EXPECT_TRUE(name == "alpha");

    names.Resize(10);  // new elements are empty strings
    EXPECT_FALSE(names[9].HasBuffer());
    names.SetCapacity(3);
    names.RemoveAt(0);
    EXPECT_EQ(names.Count(), 2);

    DynArray<WString> copy;
    copy.CopyFrom(names);
    names.Clear(true);
    EXPECT_TRUE(copy[1] == "alpha");
}

}  // namespace
