#include "database/record_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "database/db_root.h"

namespace {

constexpr int kPool = 120;

class RecordListsTest : public ::testing::Test {
protected:
    DbObject* R(int i) { return &pool_[i]; }

    // The list's entries as pool indexes (-1 for an entry outside the pool).
    std::vector<int> Indexes(const RecordArray& list) {
        std::vector<int> out;
        for (DbObject* record : list) {
            const long at = record - pool_.get();
            out.push_back(at >= 0 && at < kPool ? static_cast<int>(at) : -1);
        }
        return out;
    }

    static std::vector<int> Range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i)
            out.push_back(i);
        return out;
    }

    std::unique_ptr<DbObject[]> pool_{new DbObject[kPool]};
};

// The same adds, with and without the sets, give the same list: every record
// once, in the order of its first add, and the same answers.
TEST_F(RecordListsTest, AppendsEachRecordOnceInTheOrderOfItsFirstAdd) {
    std::vector<int> adds = Range(0, 80);
    for (int again : {5, 40, 79, 0})
        adds.push_back(again);
    for (int i = 80; i < 90; ++i)
        adds.push_back(i);
    adds.push_back(40);
    adds.push_back(89);

    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "in a scope" : "without a scope");
        std::unique_ptr<RecordListIndexScope> scope;
        if (scoped) scope = std::make_unique<RecordListIndexScope>();
        RecordArray list;
        std::vector<bool> answers;
        for (int i : adds)
            answers.push_back(AppendRecordOnce(list, R(i)));
        EXPECT_FALSE(AppendRecordOnce(list, nullptr));
        EXPECT_EQ(Indexes(list), Range(0, 90));
        std::vector<bool> expected(adds.size(), true);
        for (size_t k = 80; k < 84; ++k)
            expected[k] = false;
        expected[adds.size() - 2] = false;
        expected[adds.size() - 1] = false;
        EXPECT_EQ(answers, expected);
        for (int i = 0; i < kPool; ++i)
            EXPECT_EQ(ListHoldsRecord(list, R(i)), i < 90) << i;
        EXPECT_EQ(RecordListIndexCount(), scoped ? 1 : 0);
    }
    EXPECT_EQ(RecordListIndexCount(), 0);
}

// Changes made to a list by other code between two adds: the set is read
// again, so the answers follow the list.
TEST_F(RecordListsTest, ChangesMadeBehindTheSetAreSeen) {
    struct Case {
        const char* name;
        void (*change)(RecordArray& list, DbObject* pool);
        int add;                   // the record added after the change
        bool appended;             // whether it is appended
        std::vector<int> holding;  // records the list must hold after the add
        std::vector<int> missing;  // records it must not hold
    };
    const Case cases[] = {
        {"an entry removed, then added again",
         [](RecordArray& list, DbObject*) { list.RemoveRange(10, 1); },
         10,
         true,
         {10, 11},
         {}},
        {"the first entry removed and another appended in its stead",
         [](RecordArray& list, DbObject* pool) {
             list.RemoveRange(0, 1);
             *list.AppendOne() = &pool[100];
         },
         0,
         true,
         {0, 100},
         {}},
        {"the last entry replaced",
         [](RecordArray& list, DbObject* pool) { list[list.Count() - 1] = &pool[101]; },
         49,
         true,
         {49, 101},
         {}},
        {"the list emptied",
         [](RecordArray& list, DbObject*) { list = RecordArray(); },
         7,
         true,
         {7},
         {0, 8}},
        {"the list replaced by another of the same length",
         [](RecordArray& list, DbObject* pool) {
             RecordArray other(50);
             for (int i = 0; i < 50; ++i)
                 other[i] = &pool[119 - i];
             list = other;
         },
         5,
         true,
         {5, 119, 70},
         {0, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordListIndexScope scope;
        RecordArray list;
        for (int i = 0; i < 50; ++i)
            AppendRecordOnce(list, R(i));
        c.change(list, pool_.get());
        EXPECT_EQ(AppendRecordOnce(list, R(c.add)), c.appended);
        EXPECT_EQ(list[list.Count() - 1], R(c.add));
        EXPECT_FALSE(AppendRecordOnce(list, R(c.add)));
        for (int i : c.holding)
            EXPECT_TRUE(ListHoldsRecord(list, R(i))) << i;
        for (int i : c.missing)
            EXPECT_FALSE(ListHoldsRecord(list, R(i))) << i;
        // No entry twice.
        std::vector<int> seen = Indexes(list);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    }
}

// A copy that shares the list's block keeps its entries.
TEST_F(RecordListsTest, ACopySharingTheBlockIsLeftAlone) {
    const RecordListIndexScope scope;
    RecordArray list;
    for (int i = 0; i < 40; ++i)
        AppendRecordOnce(list, R(i));
    const RecordArray copy = list;
    EXPECT_TRUE(AppendRecordOnce(list, R(40)));
    EXPECT_EQ(Indexes(copy), Range(0, 40));
    EXPECT_EQ(Indexes(list), Range(0, 41));
    EXPECT_FALSE(list.SharesWith(copy));
}

// The sets live while the outermost scope is open, and deleting a record
// drops them (its lists' memory may serve a new record's lists).
TEST_F(RecordListsTest, SetsLiveInTheOutermostScopeUntilARecordIsDeleted) {
    RecordArray list;
    {
        const RecordListIndexScope outer;
        {
            const RecordListIndexScope inner;
            for (int i = 0; i < 40; ++i)
                AppendRecordOnce(list, R(i));
        }
        EXPECT_EQ(RecordListIndexCount(), 1);
        delete new DbObject();
        EXPECT_EQ(RecordListIndexCount(), 0);
        EXPECT_FALSE(AppendRecordOnce(list, R(39)));
        EXPECT_TRUE(AppendRecordOnce(list, R(40)));
        EXPECT_EQ(RecordListIndexCount(), 1);
    }
    EXPECT_EQ(RecordListIndexCount(), 0);
    EXPECT_EQ(Indexes(list), Range(0, 41));
}

}  // namespace
