#include "foundation/shared_array.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/atom.h"
#include "foundation/shared_string.h"

namespace {

TEST(SharedArray, GranuleRuleKeepsOrMovesTheStorage) {
    // Each row resizes the same array in turn.
    struct Row {
        int count;
        int capacity;
        int granules;
        bool samePlace;  // the storage stayed where the previous step left it
    };
    const Row rows[] = {
        {10, 20, 1, true},   // ceil(10/16) = 1 = stored granules
        {16, 20, 1, true},   // still one granule
        {17, 32, 2, false},  // two granules: whole granules
        {40, 48, 3, false}, {33, 48, 3, true},
    };
    IntArray a;
    a.ResetSize(20);
    EXPECT_EQ(a.Capacity(), 20);
    EXPECT_EQ(a.Granules(), 1);
    for (const Row& r : rows) {
        const int32_t* before = a.Data();
        a.Resize(r.count);
        EXPECT_EQ(a.Count(), r.count);
        EXPECT_EQ(a.Capacity(), r.capacity) << r.count;
        EXPECT_EQ(a.Granules(), r.granules) << r.count;
        EXPECT_EQ(a.Data() == before, r.samePlace) << r.count;
    }
}

TEST(SharedArray, ResetSizeForOverwriteSizesAsResetSize) {
    for (const int n : {0, 1, 8096, 8097, 100000}) {
        PageBuffer exact;
        exact.ResetSize(n);
        PageBuffer unfilled;
        unfilled.ResetSizeForOverwrite(n);
        EXPECT_EQ(unfilled.Count(), exact.Count()) << n;
        EXPECT_EQ(unfilled.Capacity(), exact.Capacity()) << n;
        EXPECT_EQ(unfilled.Granules(), exact.Granules()) << n;
        for (int i = 0; i < n; ++i)
            unfilled[i] = static_cast<uint8_t>(i);
        unfilled.Resize(n + 1);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(unfilled[i], static_cast<uint8_t>(i)) << n;
    }
    // Elements that are not trivial are still value-initialised.
    AtomArray atoms;
    atoms.ResetSizeForOverwrite(3);
    ASSERT_EQ(atoms.Count(), 3);
    for (const Atom atom : atoms)
        EXPECT_FALSE(atom.IsValid());
}

TEST(SharedArray, ResetSizeToTheStoragesSizeGivesAFreshExactAllocation) {
    // Whatever storage the array had, ResetSize(n) leaves n default elements
    // in an exact allocation of n (granules one below whole), releasing what
    // the old elements held; storage of exactly n slots is used again.
    const struct {
        int before;  // ResetSize and filled, then Resize to `grown` (-1: none)
        int grown;
        int n;
        bool samePlace;  // storage of n slots, used again
    } cases[] = {
        {5, -1, 5, true},    // an exact allocation of n
        {20, 32, 32, true},  // whole granules of n slots
        {20, 10, 20, true},  // n slots, fewer of them counted (each still holds)
        {20, -1, 21, false}, {20, -1, 3, false}, {20, 32, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        SharedArray<SharedString, 16> list;
        const SharedString held("held");
        list.ResetSize(c.before);
        for (SharedString& text : list)
            text = held;
        if (c.grown >= 0) list.Resize(c.grown);
        for (SharedString& text : list)
            text = held;
        const SharedArray<SharedString, 16> sharer = list;
        const SharedString* before = list.Data();
        list.ResetSize(c.n);
        EXPECT_EQ(list.Count(), c.n);
        EXPECT_EQ(list.Capacity(), c.n);
        EXPECT_EQ(list.Granules(), (c.n + 15) / 16 - 1);
        if (c.samePlace) {
            EXPECT_EQ(list.Data(), before);
        }
        for (const SharedString& text : list)
            EXPECT_EQ(text.Length(), 0);
        // Every slot let go of the text, counted or not.
        EXPECT_EQ(held.RefCount(), 1);
        EXPECT_EQ(sharer.Count(), c.n);  // the block is shared, not detached
        // And the granule rule goes on from there: one element more than an
        // exact allocation of whole granules needs whole granules.
        list.Resize(c.n + 1);
        EXPECT_EQ(list.Granules(), (c.n + 16) / 16);
    }
}

TEST(SharedArray, ResizeForOverwriteFollowsTheGranuleRuleAndKeepsElements) {
    // The same steps as Resize takes, on an array of bytes and one of atoms.
    const int steps[] = {5, 8096, 8097, 3 * 8096 + 1, 100, 0, 7};
    PageBuffer plain;
    PageBuffer unfilled;
    AtomArray atoms;
    AtomArray atomsUnfilled;
    for (const int n : steps) {
        SCOPED_TRACE(n);
        const int kept = unfilled.Count() < n ? unfilled.Count() : n;
        plain.Resize(n);
        unfilled.ResizeForOverwrite(n);
        EXPECT_EQ(unfilled.Count(), plain.Count());
        EXPECT_EQ(unfilled.Capacity(), plain.Capacity());
        EXPECT_EQ(unfilled.Granules(), plain.Granules());
        for (int i = 0; i < kept; ++i)
            ASSERT_EQ(unfilled[i], static_cast<uint8_t>(i * 3)) << i;
        for (int i = 0; i < n; ++i)
            unfilled[i] = static_cast<uint8_t>(i * 3);

        const int atomCount = n % 40;
        atoms.Resize(atomCount);
        atomsUnfilled.ResizeForOverwrite(atomCount);
        EXPECT_EQ(atomsUnfilled.Capacity(), atoms.Capacity());
        // Elements that are not trivial are still value-initialised.
        for (int i = 0; i < atomCount; ++i)
            EXPECT_EQ(atomsUnfilled[i], atoms[i]) << i;
    }
}

TEST(SharedArray, PoolReusesFreedBlocksOfTheirSizeClass) {
    // The pool's own functions, on a pool of the test's own: sanitizer builds
    // give SharedArray blocks from the global allocator, but the pool is the
    // same code in every build.
    namespace detail = block_pool;
    detail::Pool pool;
    // Blocks of one size class follow each other in a slab, a class apart.
    char* a = static_cast<char*>(detail::PoolAllocate(pool, 40));
    char* b = static_cast<char*>(detail::PoolAllocate(pool, 48));
    EXPECT_EQ(b, a + 48);
    std::memset(a, 0x11, 40);
    std::memset(b, 0x22, 48);
    // A freed block comes back for the next block of its class only, last
    // freed first.
    detail::PoolFree(pool, a, 40);
    detail::PoolFree(pool, b, 33);
    char* small = static_cast<char*>(detail::PoolAllocate(pool, 16));
    EXPECT_NE(small, a);
    EXPECT_NE(small, b);
    EXPECT_EQ(detail::PoolAllocate(pool, 48), b);
    EXPECT_EQ(detail::PoolAllocate(pool, 35), a);
    EXPECT_EQ(detail::PoolAllocate(pool, 35), b + 48 + 16);
    // Larger blocks come from the global allocator and are not kept.
    void* large = detail::PoolAllocate(pool, detail::kPooledBytes + 1);
    std::memset(large, 0x33, detail::kPooledBytes + 1);
    detail::PoolFree(pool, large, detail::kPooledBytes + 1);
    for (const std::vector<void*>& stack : pool.free)
        EXPECT_TRUE(stack.empty());
    // A full slab gives way to a new one; blocks never straddle two slabs.
    const size_t largest = detail::kPooledBytes;
    std::vector<char*> blocks;
    for (size_t i = 0; i < 2 * detail::kPoolSlab / largest; ++i) {
        blocks.push_back(static_cast<char*>(detail::PoolAllocate(pool, largest)));
        std::memset(blocks.back(), static_cast<int>(i), largest);
    }
    EXPECT_EQ(pool.slabs.size(), 3u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t j = 0; j < largest; ++j)
            ASSERT_EQ(blocks[i][j], static_cast<char>(i)) << i;
    }
}

TEST(SharedArray, PoolSlabsLieOnBoundariesOfTheirSize) {
    // Each slab is one aligned run that the system can back by one large
    // page: a slab off its boundary would spread a world's blocks over two
    // pages of each size and lose what the large pages are for.
    namespace detail = block_pool;
    detail::Pool pool;
    for (size_t i = 0; i < 3 * detail::kPoolSlab / detail::kPooledBytes; ++i) {
        const auto block = reinterpret_cast<uintptr_t>(
            detail::PoolAllocate(pool, i % 2 == 0 ? detail::kPooledBytes : 16));
        ASSERT_FALSE(pool.slabs.empty());
        const auto slab = reinterpret_cast<uintptr_t>(pool.slabs.back());
        EXPECT_GE(block, slab) << i;
        EXPECT_LT(block, slab + detail::kPoolSlab) << i;
    }
    ASSERT_EQ(pool.slabs.size(), 2u);
    for (const void* slab : pool.slabs)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slab) % detail::kPoolSlab, 0u);
}

TEST(SharedArray, AppendGrowingGivesWhatAppendOneGivesMovingTheElementsRarely) {
    // The same steps on two lists, one appended by doubling and one a granule
    // at a time: counts, granules and elements agree after every step, also
    // through shrinks in place, removals and appends after them, while the
    // doubling list's elements move only a few times.
    IntArray growing;
    IntArray plain;
    int moves = 0;
    const auto append = [&](int32_t value) {
        const int32_t* before = growing.Data();
        *growing.AppendGrowing() = value;
        *plain.AppendOne() = value;
        if (before != nullptr && growing.Data() != before) ++moves;
    };
    const auto same = [&](int step) {
        ASSERT_EQ(growing.Count(), plain.Count()) << step;
        ASSERT_EQ(growing.Granules(), plain.Granules()) << step;
        for (int i = 0; i < plain.Count(); ++i)
            ASSERT_EQ(growing[i], plain[i]) << step << " at " << i;
    };
    for (int i = 0; i < 10000; ++i) {
        append(i * 7);
        if (i % 997 == 0) same(i);
    }
    same(10000);
    EXPECT_LE(moves, 20);
    const struct {
        int removeAt;
        int removeCount;
        int resizeTo;
        int appends;
    } steps[] = {
        {9990, 10, -1, 3}, {0, 1, -1, 40}, {5000, 17, 4000, 100}, {-1, 0, 3, 30}, {-1, 0, 0, 5}};
    int step = 0;
    for (const auto& s : steps) {
        if (s.removeAt >= 0) {
            growing.RemoveRange(s.removeAt, s.removeCount);
            plain.RemoveRange(s.removeAt, s.removeCount);
        }
        if (s.resizeTo >= 0) {
            growing.Resize(s.resizeTo);
            plain.Resize(s.resizeTo);
        }
        same(++step * 100000);
        for (int i = 0; i < s.appends; ++i)
            append(-i);
        same(step * 100000 + 1);
    }
}

TEST(SharedArray, ResizeKeepsElementsAndDefaultsNewSlots) {
    AtomArray atoms(5);
    for (int i = 0; i < 5; ++i)
        atoms[i] = Atom(i + 100);
    EXPECT_EQ(atoms.Granules(), 0);
    atoms.Resize(6);
    ASSERT_EQ(atoms.Capacity(), 16);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(atoms[i], i + 100);
    for (int i = 5; i < 16; ++i)
        EXPECT_EQ(atoms.Data()[i], -1) << i;
}

TEST(SharedArray, ShrinkThenGrowReexposesOldValues) {
    IntArray a(20);
    for (int i = 0; i < 20; ++i)
        a[i] = i * 7;
    a.Resize(10);
    a.Resize(16);
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(a[i], i * 7);
}

TEST(SharedArray, EmptyHandleAndResizeZero) {
    IntArray a;
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.IndexOf(3), -1);
    a.Resize(0);  // even Resize(0) gives the empty handle a block
    EXPECT_FALSE(a.IsNull());
    EXPECT_EQ(a.Count(), 0);
}

TEST(SharedArray, SharingHandlesSeeChangesUntilMadeUnique) {
    IntArray a(4);
    for (int i = 0; i < 4; ++i)
        a[i] = i;
    IntArray b = a;
    EXPECT_EQ(a.RefCount(), 2);

    a.Resize(30);
    EXPECT_EQ(b.Count(), 30);
    const int32_t values[2] = {41, 42};
    a.CopyIn(values, 2, 1);
    EXPECT_EQ(b[1], 41);
    EXPECT_EQ(b[2], 42);

    b.MakeUnique();
    EXPECT_FALSE(b.SharesWith(a));
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(b.Count(), 30);
    EXPECT_EQ(b.Capacity(), 30);  // an exact allocation
    EXPECT_EQ(b[2], 42);
    b[2] = 9;
    b.Resize(3);
    EXPECT_EQ(a[2], 42);
    EXPECT_EQ(a.Count(), 30);

    IntArray c = a;
    c.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_FALSE(a.IsNull());
}

TEST(SharedArray, MakeUniqueOnSharedEmptyBlockGivesNullHandle) {
    IntArray a;
    a.Resize(0);
    IntArray b = a;
    b.MakeUnique();
    EXPECT_TRUE(b.IsNull());
    EXPECT_FALSE(a.IsNull());
    EXPECT_EQ(a.RefCount(), 1);
}

TEST(SharedArray, CopyInOutAndFromAreClipped) {
    IntArray a(4);
    const int32_t src[6] = {1, 2, 3, 4, 5, 6};
    a.CopyIn(src, 6, 2);  // only two fit
    EXPECT_EQ(a[2], 1);
    EXPECT_EQ(a[3], 2);
    a.CopyIn(src, 1, 4);   // at the count: nothing
    a.CopyIn(src, -1, 0);  // the whole count
    int32_t out[6] = {0, 0, 0, 0, 0, 0};
    a.CopyOut(out, 10, 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(out[3], 0);

    IntArray big(6);
    big.CopyIn(src, -1);
    IntArray small(2);
    small.CopyFrom(big);
    EXPECT_EQ(small.Count(), 2);
    EXPECT_EQ(small[1], 2);
}

TEST(SharedArray, RemoveRangeAddUniqueAndAppendAll) {
    struct Row {
        int start, n;
        int expectCount;
        int expectSecond;  // element 1 afterwards
    };
    const Row rows[] = {
        {1, 2, 3, 3},  // middle: 0 3 4
        {2, 3, 2, 1},  // reaches the end: truncates to start
        {5, 1, 5, 1},  // at the count: nothing
        {7, 2, 5, 1},  // past the count: nothing
    };
    for (const Row& r : rows) {
        IntArray a(5);
        for (int i = 0; i < 5; ++i)
            a[i] = i;
        EXPECT_TRUE(a.RemoveRange(r.start, r.n));
        EXPECT_EQ(a.Count(), r.expectCount) << r.start;
        EXPECT_EQ(a[1], r.expectSecond) << r.start;
    }

    IntArray a;
    EXPECT_EQ(a.AddUnique(5), 0);
    EXPECT_EQ(a.AddUnique(6), 1);
    EXPECT_EQ(a.AddUnique(5), 0);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.AddUnique(a[1]), 1);  // a value living in the array itself

    IntArray b = a;  // appending an array to itself through a shared handle
    a.AppendAll(b);
    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a[2], 5);
    EXPECT_EQ(a[3], 6);
}

// Counts live objects so the test can see every constructed slot destroyed once.
struct Tracked {
    static int live;
    int value = 0;
    Tracked() { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

TEST(SharedArray, ClassElementsAreDestroyedExactlyOnce) {
    {
        SharedArray<Tracked, 8> a(3);
        EXPECT_EQ(Tracked::live, 3);
        a.Resize(9);  // 16 slots
        EXPECT_EQ(Tracked::live, 16);
        SharedArray<Tracked, 8> b = a;
        b.MakeUnique();  // exact copy of 9
        EXPECT_EQ(Tracked::live, 25);
        a.RemoveRange(0, 4);
        a.Clear();
        EXPECT_EQ(Tracked::live, 9);
        b.ResetSize(2);
        EXPECT_EQ(Tracked::live, 2);
    }
    EXPECT_EQ(Tracked::live, 0);

    // String handles held in an array keep their blocks' reference counts right.
    SharedString s("held");
    {
        SharedStringArray list(2);
        list[0] = s;
        list[1] = s;
        EXPECT_EQ(s.RefCount(), 3);
        list.Resize(40);  // reallocation copies, then frees the old slots
        EXPECT_EQ(s.RefCount(), 3);
        list.RemoveRange(0, 1);
        list.Resize(1);
        EXPECT_EQ(s.RefCount(), 2);
    }
    EXPECT_EQ(s.RefCount(), 1);
}

// Arrays of several element sizes and a pooled vector grow side by side, one
// element at a time, past the pool's largest block: every granule
// reallocation gives storage back to a size class that the next array's
// storage is taken from. A block given back under the wrong size would be
// handed to two arrays at once, and their values would overwrite each other.
TEST(SharedArray, GrownStorageIsNeverSharedByTwoArrays) {
    constexpr int kArrays = 24;
    constexpr int kCount = 700;  // 700 pairs: past the largest pooled block
    std::vector<IntArray> ints(kArrays);
    std::vector<IntPairArray> pairs(kArrays);
    std::vector<std::vector<int64_t, PoolAllocator<int64_t>>> wide(kArrays);
    for (int n = 0; n < kCount; ++n) {
        for (int a = 0; a < kArrays; ++a) {
            *ints[a].AppendOne() = a * 100000 + n;
            *pairs[a].AppendOne() = IntPair(a, n);
            wide[a].push_back(int64_t{a} << 32 | n);
        }
        // Some arrays start over now and then, giving their storage back.
        if (n % 97 == 96) {
            ints[n % kArrays] = IntArray();
            pairs[(n + 5) % kArrays].ResetSize(0);
        }
    }
    int wrong = 0;
    for (int a = 0; a < kArrays; ++a) {
        const int intBase = kCount - ints[a].Count();
        for (int i = 0; i < ints[a].Count(); ++i)
            wrong += ints[a][i] != a * 100000 + intBase + i;
        const int pairBase = kCount - pairs[a].Count();
        for (int i = 0; i < pairs[a].Count(); ++i)
            wrong += !(pairs[a][i] == IntPair(a, pairBase + i));
        ASSERT_EQ(wide[a].size(), static_cast<size_t>(kCount));
        for (int i = 0; i < kCount; ++i)
            wrong += wide[a][static_cast<size_t>(i)] != (int64_t{a} << 32 | i);
    }
    EXPECT_EQ(wrong, 0);
}

// Pooled objects of two sizes, deleted through their base: the virtual
// destructor hands each one's own size to the pool. A block given back under
// the base's size would later be handed to a larger object and to another
// object at once, and their contents would overwrite each other.
struct PooledBase {
    POOL_ALLOCATED_OBJECT()
    explicit PooledBase(int v) : value(v) {}
    virtual ~PooledBase() = default;
    virtual bool Intact() const { return true; }
    int value;
};
struct PooledLarge : PooledBase {
    explicit PooledLarge(int v) : PooledBase(v) {
        for (int& word : words)
            word = v;
    }
    bool Intact() const override {
        for (int word : words)
            if (word != value) return false;
        return true;
    }
    int words[200];
};

TEST(SharedArray, PooledObjectsGoBackUnderTheirOwnSize) {
    std::vector<PooledBase*> objects;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 300; ++i) {
            const int v = round * 1000 + i;
            objects.push_back(i % 3 == 0 ? new PooledBase(v) : new PooledLarge(v));
        }
        // Every other object goes; the next round takes their blocks.
        std::vector<PooledBase*> kept;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (i % 2 == 0) {
                delete objects[i];
            } else {
                kept.push_back(objects[i]);
            }
        }
        objects = kept;
    }
    PooledBase* failed = new (std::nothrow) PooledLarge(-7);
    ASSERT_NE(failed, nullptr);
    objects.push_back(failed);
    int broken = 0;
    for (PooledBase* object : objects)
        broken += !object->Intact();
    EXPECT_EQ(broken, 0);
    for (PooledBase* object : objects)
        delete object;
}

// A million single appends. Every granule reallocation moves the handles it
// keeps: each string stays held by exactly one handle, never copied, and every
// value arrives in its place. The array is the instance of the atom text table
// (granule 4096), which grows this way as atoms are interned.
TEST(SharedArray, MillionSingleAppendsKeepTheirValues) {
    constexpr int kCount = 1000000;
    SharedArray<SharedString, 4096> list;
    for (int i = 0; i < kCount; ++i)
        *list.AppendOne() = SharedString::FromInt(i);
    ASSERT_EQ(list.Count(), kCount);
    EXPECT_EQ(list.Granules(), (kCount + 4095) / 4096);
    EXPECT_EQ(list.Capacity(), list.Granules() * 4096);
    int wrong = 0;
    int shared = 0;
    for (int i = 0; i < kCount; ++i) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d", i);
        if (std::strcmp(list[i].CStr(), expected) != 0) ++wrong;
        if (list[i].RefCount() != 1) ++shared;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shared, 0);
}

TEST(SharedString, ConstructionAndEmptyForms) {
    SharedString none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_STREQ(none.CStr(), "");
    EXPECT_TRUE(none.IsEmpty());

    const char* const empties[] = {"", nullptr};
    for (const char* text : empties) {
        SharedString s(text);
        EXPECT_FALSE(s.IsNull());
        EXPECT_EQ(s.Count(), 1);
        EXPECT_EQ(s.Length(), 0);
        EXPECT_TRUE(s.IsEmpty());
    }

    SharedString word("word");
    EXPECT_EQ(word.Count(), 5);
    EXPECT_EQ(word.Length(), 4);
    EXPECT_EQ(SharedString::ConstructSized(0).IsNull(), true);
}

TEST(SharedString, AssignTextFromItsOwnBlock) {
    SharedString s("hello world");
    s.AssignText(s.CStr() + 6, 3);
    EXPECT_STREQ(s.CStr(), "wor");
    EXPECT_EQ(s.Count(), 4);
    s.AssignText(s.CStr());
    EXPECT_STREQ(s.CStr(), "wor");
    s = nullptr;
    EXPECT_EQ(s.Count(), 1);
}

TEST(SharedString, ConcatAppendFind) {
    SharedString none;
    EXPECT_STREQ(none.Concat("x").CStr(), "x");
    SharedString s("ab");
    SharedString shared = s;
    s.Append("cd");
    EXPECT_STREQ(s.CStr(), "abcd");
    EXPECT_EQ(s.Count(), 5);
    EXPECT_STREQ(shared.CStr(), "ab");  // Append builds a new string
    s.Append(s.CStr());
    EXPECT_STREQ(s.CStr(), "abcdabcd");
    EXPECT_EQ(s.Find('c'), 2);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(none.Find('a'), -1);
}

TEST(SharedString, EqualsIsExactAndNullEqualsOnlyTheEmptyHandle) {
    struct Row {
        SharedString string;
        const char* text;
        bool equal;
    };
    const Row rows[] = {
        {SharedString("END"), "END", true},   {SharedString("END"), "end", false},
        {SharedString("END"), "ENDS", false}, {SharedString(""), "", true},
        {SharedString(""), nullptr, false},   {SharedString(), nullptr, true},
        {SharedString(), "", true},           {SharedString("x"), nullptr, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.string.Equals(r.text), r.equal)
            << '"' << r.string.CStr() << "\" vs " << (r.text ? r.text : "null");
    }
}

TEST(SharedString, SubstringsAndTails) {
    const SharedString src("abcdef");
    struct Row {
        int start, n;
        const char* expect;
    };
    const Row subs[] = {
        {1, 3, "bcd"}, {4, 10, "ef"}, {6, 2, ""}, {9, 2, ""}, {2, 0, ""}, {-1, 2, ""},
    };
    for (const Row& r : subs) {
        SharedString s = SharedString::FromSubstring(src, r.start, r.n);
        EXPECT_STREQ(s.CStr(), r.expect) << r.start << "," << r.n;
        EXPECT_EQ(s.Count(), static_cast<int>(std::strlen(r.expect)) + 1);
    }
    EXPECT_STREQ(SharedString::FromSubstring(SharedString(), 0, 3).CStr(), "");
    EXPECT_STREQ(src.Tail(2).CStr(), "cdef");
    SharedString atEnd = src.Tail(6);
    EXPECT_EQ(atEnd.Count(), 1);
    EXPECT_STREQ(atEnd.CStr(), "");
}

TEST(SharedString, CollapseBlanks) {
    struct Row {
        const char* text;
        const char* expect;
    };
    const Row rows[] = {
        {" \t  two \t\n words \r ", "two words"},
        {"   \t ", ""},
        {"a", "a"},
        {"\x01x\x1f\x20y", "x y"},
        {"\xe9t\xe9 \xa0", "\xe9t\xe9 \xa0"},  // high bytes are text
    };
    for (const Row& r : rows) {
        SharedString s(r.text);
        const int count = s.Count();
        s.CollapseBlanks();
        EXPECT_STREQ(s.CStr(), r.expect) << r.text;
        EXPECT_EQ(s.Count(), count);  // the count stays, the NUL moves
    }
}

TEST(SharedString, LengthStaysInsideABlockWithoutNul) {
    SharedString s = SharedString::ConstructSized(3);
    s.CopyIn("xyz", 3);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.Tail(1).Length(), 2);
}

}  // namespace
