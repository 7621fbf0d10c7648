#include "database/record_set.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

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

}  // namespace
