#include "database/schema_fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/db_item.h"
#include "database/db_world.h"

namespace {

// What a walk over records with fetching ahead did, event by event: "at i",
// "ahead i s" (the record of index i at stage s), "visit i".
struct Walk {
    std::vector<std::string> events;
    std::vector<const SchemaFields*> fields;
};

// Records of two classes, every third index without one.
std::vector<std::unique_ptr<DbObject>> MakeRecords(int32_t count) {
    std::vector<std::unique_ptr<DbObject>> records;
    for (int32_t i = 0; i < count; ++i) {
        if (i % 3 == 2) {
            records.emplace_back();
        } else if (i % 2 == 0) {
            records.push_back(std::make_unique<DbWeapon>());
        } else {
            records.push_back(std::make_unique<DbLocation>());
        }
    }
    return records;
}

template <bool withFields, int32_t stages>
bool RunWalk(const std::vector<std::unique_ptr<DbObject>>& records, int32_t stopAt, Walk& walk) {
    const auto indexOf = [&records](const DbObject* record) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].get() == record) return static_cast<int>(i);
        }
        return -1;
    };
    int32_t visits = 0;
    return VisitRecordsFetchingAhead<withFields, stages>(
        static_cast<int32_t>(records.size()),
        [&](int32_t i) {
            walk.events.push_back("at " + std::to_string(i));
            return records[static_cast<size_t>(i)].get();
        },
        [&](DbObject* record, int32_t stage, const SchemaFields* fields, int32_t index) {
            EXPECT_EQ(index, indexOf(record));
            walk.events.push_back("ahead " + std::to_string(index) + " " + std::to_string(stage));
            walk.fields.push_back(fields);
        },
        [&](DbObject* record) {
            const int32_t i = visits++;
            walk.events.push_back("visit " + std::to_string(i));
            EXPECT_EQ(record, records[static_cast<size_t>(i)].get());
            return i != stopAt;
        });
}

// The events each index must see, in this order among themselves: asked
// for once, every stage once (a record only), then visited.
void ExpectEveryRecordStagedBeforeItsVisit(const Walk& walk,
                                           const std::vector<std::unique_ptr<DbObject>>& records,
                                           int32_t stages, int32_t visited) {
    for (int32_t i = 0; i < visited; ++i) {
        std::vector<std::string> expected = {"at " + std::to_string(i)};
        if (records[static_cast<size_t>(i)]) {
            for (int32_t stage = 0; stage < stages; ++stage)
                expected.push_back("ahead " + std::to_string(i) + " " + std::to_string(stage));
        }
        expected.push_back("visit " + std::to_string(i));
        std::vector<std::string> seen;
        for (const std::string& event : walk.events) {
            if (event == expected.front() ||
                event.rfind("ahead " + std::to_string(i) + " ", 0) == 0 ||
                event == "visit " + std::to_string(i)) {
                seen.push_back(event);
            }
        }
        EXPECT_EQ(seen, expected) << "index " << i;
    }
}

TEST(RecordFetchAheadTest, EveryRecordIsAskedForOnceStagedInOrderAndVisitedInOrder) {
    // Counts below, at and past the records fetched ahead of a visit.
    for (const int32_t count : {0, 1, 2, 5, 8, 9, 10, 15, 16, 17, 40}) {
        SCOPED_TRACE(count);
        const auto records = MakeRecords(count);
        Walk plain;
        EXPECT_TRUE((RunWalk<false, 4>(records, -1, plain)));
        ExpectEveryRecordStagedBeforeItsVisit(plain, records, 4, count);
        for (const SchemaFields* fields : plain.fields)
            EXPECT_EQ(fields, nullptr);

        Walk withFields;
        EXPECT_TRUE((RunWalk<true, 2>(records, -1, withFields)));
        ExpectEveryRecordStagedBeforeItsVisit(withFields, records, 2, count);
        // Every stage is told the class's fields of its record.
        size_t at = 0;
        for (const std::string& event : withFields.events) {
            if (event.rfind("ahead ", 0) != 0) continue;
            const int index = std::stoi(event.substr(6));
            DbObject* record = records[static_cast<size_t>(index)].get();
            EXPECT_EQ(withFields.fields[at++], &SchemaFieldsOf(record->FieldSchema())) << event;
        }
        // Each index is asked for once, in order.
        std::vector<std::string> asked;
        for (const std::string& event : withFields.events) {
            if (event.rfind("at ", 0) == 0) asked.push_back(event);
        }
        ASSERT_EQ(asked.size(), static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(asked[static_cast<size_t>(i)], "at " + std::to_string(i));
    }
}

TEST(RecordFetchAheadTest, WhatAStageKeepsForItsRecordComesBackInItsLaterStages) {
    // Without the fields fetched, a stage may keep what it found (the forget
    // walk keeps the class's table) for the record's later stages: each
    // record's own, though records of two classes come in turn and the walk
    // holds several records at once.
    const auto records = MakeRecords(40);
    int32_t later = 0;
    EXPECT_TRUE((VisitRecordsFetchingAhead<false, 4>(
        static_cast<int32_t>(records.size()),
        [&records](int32_t i) { return records[static_cast<size_t>(i)].get(); },
        [&later](DbObject* record, int32_t stage, const SchemaFields*& fields, int32_t index) {
            const SchemaFields* own = &SchemaFieldsOf(record->FieldSchema());
            if (stage == 0) {
                EXPECT_EQ(fields, nullptr) << index;
                fields = own;
                return;
            }
            EXPECT_EQ(fields, own) << index << " at stage " << stage;
            ++later;
        },
        [](DbObject*) { return true; })));
    EXPECT_EQ(later, 3 * 27);  // three later stages of each of the 27 records
}

TEST(RecordFetchAheadTest, AVisitThatAnswersFalseEndsTheWalk) {
    const auto records = MakeRecords(30);
    for (const int32_t stopAt : {0, 4, 13, 29}) {
        SCOPED_TRACE(stopAt);
        Walk walk;
        EXPECT_FALSE((RunWalk<true, 2>(records, stopAt, walk)));
        EXPECT_EQ(walk.events.back(), "visit " + std::to_string(stopAt));
        ExpectEveryRecordStagedBeforeItsVisit(walk, records, 2, stopAt + 1);
    }
}

}  // namespace
