/*
 * Tests VisitRecordsFetchingAhead by logging its two callbacks, the one that asks for a record by
 * index and the one that visits it. RunWalk feeds it a list with null gaps and writes both kinds
 * of event into one Walk, so their relative order survives. A shared checker then splits that log
 * and compares it with the expected indices, for full walks and for walks ended early.
 */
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
// "visit i".
struct Walk {
    std::vector<std::string> events;
};

// Records of two classes, every third index without one.
std::vector<std::unique_ptr<DbObject>> MakeRecords(int32_t count) {
    std::vector<std::unique_ptr<DbObject>> records;
    for (int32_t i = 0; i < count; ++i) {
        // The null test comes first, so indices 0 to 5 give weapon, location, null, location,
        // weapon, null.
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

// Returns the walk's own result; a stopAt of -1 matches no index, so no visit ends the walk.
bool RunWalk(const std::vector<std::unique_ptr<DbObject>>& records, int32_t stopAt, Walk& walk) {
    int32_t visits = 0;
    return VisitRecordsFetchingAhead(
        static_cast<int32_t>(records.size()),
        [&](int32_t i) {
            walk.events.push_back("at " + std::to_string(i));
            return records[static_cast<size_t>(i)].get();
        },
        [&](DbObject* record) {
            // The visitor gets only a pointer, null at the gaps, so the index has to come from
            // counting calls. Null records must be visited too, or the count falls out of step.
            const int32_t i = visits++;
            walk.events.push_back("visit " + std::to_string(i));
            EXPECT_EQ(record, records[static_cast<size_t>(i)].get());
            return i != stopAt;
        });
}

// Each index is asked for once, in order, before its visit; the visits come
// in order.
void ExpectEveryRecordAskedForBeforeItsVisit(const Walk& walk, int32_t count, int32_t visited) {
    std::vector<std::string> asked;
    std::vector<std::string> visits;
    for (const std::string& event : walk.events) {
        (event.rfind("at ", 0) == 0 ? asked : visits).push_back(event);
        if (event.rfind("visit ", 0) == 0) {
            const int index = std::stoi(event.substr(6));
            // Visit 4 needs at least five requests logged before it, "at 0" to "at 4".
            EXPECT_LT(index, static_cast<int>(asked.size())) << event;
        }
    }
    // Only an upper bound, since a walk that stops early may have asked for records it never
    // visits.
    ASSERT_LE(asked.size(), static_cast<size_t>(count));
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], "at " + std::to_string(i));
    // Fatal on mismatch, because the loop below indexes visits up to visited.
    ASSERT_EQ(visits.size(), static_cast<size_t>(visited));
    for (int32_t i = 0; i < visited; ++i)
        EXPECT_EQ(visits[static_cast<size_t>(i)], "visit " + std::to_string(i));
}

TEST(RecordFetchAheadTest, EveryRecordIsAskedForOnceAndVisitedInOrder) {
    // Counts below, at and past the records fetched ahead of a visit.
    for (const int32_t count : {0, 1, 2, 5, 8, 9, 10, 15, 16, 17, 40}) {
        SCOPED_TRACE(count);
        const auto records = MakeRecords(count);
        Walk walk;
        EXPECT_TRUE(RunWalk(records, -1, walk));
        ExpectEveryRecordAskedForBeforeItsVisit(walk, count, count);
        // With exactly count visits, this total forces exactly count requests, which the checker
        // alone leaves open.
        EXPECT_EQ(walk.events.size(), 2u * static_cast<size_t>(count));
    }
}

TEST(RecordFetchAheadTest, AVisitThatAnswersFalseEndsTheWalk) {
    const auto records = MakeRecords(30);
    // 29 is the last index: a false answer there must still make the walk return false.
    for (const int32_t stopAt : {0, 4, 13, 29}) {
        SCOPED_TRACE(stopAt);
        Walk walk;
        EXPECT_FALSE(RunWalk(records, stopAt, walk));
        // Nothing may be requested after the refusing visit.
        EXPECT_EQ(walk.events.back(), "visit " + std::to_string(stopAt));
        ExpectEveryRecordAskedForBeforeItsVisit(walk, 30, stopAt + 1);
    }
}

}  // namespace
