#include "database/record_set.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "database/db_root.h"
#include "foundation/random.h"

namespace {

// Addresses inside one array stand for records: the set only compares them.
DbObject* Fake(std::vector<char>& storage, size_t i) {
    return reinterpret_cast<DbObject*>(storage.data() + 16 * i);
}

TEST(RecordSet, AnswersAsAHashSetThroughGrowthAndKeepsTheOrderOfAdding) {
    std::vector<char> storage(16 * 5000);
    const uint32_t state = RandomState();
    SeedRandom(7);
    RecordSet set;
    std::unordered_set<const DbObject*> model;
    std::vector<DbObject*> order;
    for (int step = 0; step < 6000; ++step) {
        DbObject* record = Fake(storage, static_cast<size_t>(Random() % 5000));
        const bool added = model.insert(record).second;
        EXPECT_EQ(set.insert(record), added);
        if (added) order.push_back(record);
        DbObject* probe = Fake(storage, static_cast<size_t>(Random() % 5000));
        ASSERT_EQ(set.count(probe), model.count(probe)) << "step " << step;
    }
    EXPECT_EQ(set.size(), model.size());
    EXPECT_EQ(std::vector<DbObject*>(set.begin(), set.end()), order);
    SetRandomState(state);
}

TEST(RecordSet, HoldsNoNullAndTakesARangeOnce) {
    std::vector<char> storage(16 * 4);
    std::vector<DbObject*> list = {Fake(storage, 1), nullptr, Fake(storage, 2), Fake(storage, 1)};
    const RecordSet set(list.begin(), list.end());
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(nullptr), 0u);
    EXPECT_EQ(set.count(Fake(storage, 1)), 1u);
    EXPECT_EQ(set.count(Fake(storage, 3)), 0u);
    const RecordSet none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.count(Fake(storage, 1)), 0u);
}

// Cleared, the set holds nothing and answers as a fresh one while it fills
// again: no slot of a former member stays taken, and none cuts the probe chain
// of a record added after the clear.
TEST(RecordSet, ClearedItAnswersAsAFreshSetWhileItFillsAgain) {
    constexpr size_t kRecords = 3000;
    std::vector<char> storage(16 * kRecords);
    const uint32_t state = RandomState();
    SeedRandom(11);
    RecordSet set;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unordered_set<const DbObject*> model;
        std::vector<DbObject*> order;
        for (int step = 0; step < 1500; ++step) {
            DbObject* record = Fake(storage, static_cast<size_t>(Random() % kRecords));
            const bool added = model.insert(record).second;
            ASSERT_EQ(set.insert(record), added);
            if (added) order.push_back(record);
        }
        for (size_t i = 0; i < kRecords; ++i)
            ASSERT_EQ(set.count(Fake(storage, i)), model.count(Fake(storage, i))) << i;
        EXPECT_EQ(std::vector<DbObject*>(set.begin(), set.end()), order);
        set.clear();
        EXPECT_TRUE(set.empty());
        for (size_t i = 0; i < kRecords; ++i)
            ASSERT_EQ(set.count(Fake(storage, i)), 0u) << i;
    }
    SetRandomState(state);
}

// The elements in the set leave the list, wherever and however often they
// stand in it; the others keep their order. A list that loses nothing keeps
// the block it shares with another handle.
TEST(RecordSet, RemoveRecordsInKeepsTheOthersInOrder) {
    struct Case {
        std::vector<int> list;
        std::vector<int> going;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {{1, 2, 3}, {}, {1, 2, 3}},     {{1, 2, 3}, {4}, {1, 2, 3}},
        {{1, 2, 3}, {1}, {2, 3}},       {{1, 2, 3}, {3}, {1, 2}},
        {{1, 2, 1, 3, 1}, {1}, {2, 3}}, {{4, 1, 2, 4, 3}, {4, 2}, {1, 3}},
        {{1, 2}, {1, 2}, {}},           {{}, {1}, {}},
    };
    std::vector<char> storage(16 * 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.list) + " less " +
                     ::testing::PrintToString(c.going));
        RecordArray list(static_cast<int>(c.list.size()));
        for (size_t i = 0; i < c.list.size(); ++i)
            list[static_cast<int>(i)] = Fake(storage, static_cast<size_t>(c.list[i]));
        RecordSet going;
        for (int g : c.going)
            going.insert(Fake(storage, static_cast<size_t>(g)));
        const RecordArray other = list;
        RemoveRecordsIn(list, going);
        std::vector<DbObject*> kept;
        for (int k : c.kept)
            kept.push_back(Fake(storage, static_cast<size_t>(k)));
        EXPECT_EQ(std::vector<DbObject*>(list.begin(), list.end()), kept);
        if (c.kept.size() == c.list.size() && !c.list.empty()) {
            EXPECT_TRUE(list.SharesWith(other));
        }
    }
}

}  // namespace
