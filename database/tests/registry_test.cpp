#include "database/db_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/record_services.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/routine_thread.h"
#include "database/scramble_stream.h"
#include "database/tests/registry_support.h"
#include "foundation/log.h"
#include "foundation/memory_stream.h"
#include "foundation/wfile.h"
#include "testing/temp_folder.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A generic template `id` that makes records of the kind `type`.
struct Template : DbGenericGenerator {
    Template(const char* id, const char* type) {
        SetId(A(id));
        Type = A(type);
    }
};

// The size of the body of a base file of the records.
int32_t BodySize(std::initializer_list<DbRoot*> records) {
    MemoryStream file;
    Archive archive;
    archive.BeginWrite(file);
    EXPECT_TRUE(WriteBaseBody(archive, records));
    return archive.BodyBytes().Count();
}

// The plain (unscrambled) file of the records with its body cut to `keep`
// bytes (the body size field says so too); keep < 0 keeps the whole body.
std::vector<uint8_t> CutFile(std::initializer_list<DbRoot*> records, int32_t keep) {
    MemoryStream file;
    Archive archive;
    archive.BeginWrite(file);
    EXPECT_TRUE(WriteBaseBody(archive, records));
    const int32_t bodySize = archive.BodyBytes().Count();
    EXPECT_TRUE(archive.FinishWrite());
    const PageBuffer& bytes = file.Bytes();
    const int32_t bodyAt = bytes.Count() - bodySize;
    if (keep < 0 || keep > bodySize) keep = bodySize;
    std::vector<uint8_t> out(bytes.Data(), bytes.Data() + bodyAt - 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(keep) >> (8 * i)));
    out.insert(out.end(), bytes.Data() + bodyAt, bytes.Data() + bodyAt + keep);
    return out;
}

// Opens the bytes as an archive and reads them into the registry; -1 when the
// archive itself does not open.
int ReadPlain(const std::vector<uint8_t>& bytes) {
    PageBuffer buffer;
    buffer.ResetSize(static_cast<int>(bytes.size()));
    std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    MemoryStream stream;
    stream.AssignBytes(buffer);
    Archive archive;
    if (!archive.OpenRead(stream)) return -1;
    return DbRegistry::ReadBaseRecords(archive) ? 1 : 0;
}

using RegistryTest = RegistryFixture;

TEST_F(RegistryTest, InstanceNumbersFollowTheLargestInUse) {
    Template x("PRP_Barrel", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x}));

    DbObject* five = DbRegistry::Find(A("PRP_Barrel"), 5, true);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->Number(), 5);
    EXPECT_EQ(five->Id(), A("PRP_Barrel"));
    EXPECT_EQ(five->GetKind(), A("prop"));
    EXPECT_EQ(DbRegistry::Find(A("PRP_Barrel"), 5, true), five);
    EXPECT_EQ(DbRegistry::Find(A("PRP_Barrel"), 5, false), five);

    DbObject* six = DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->Number(), 6);
    ASSERT_NE(DbRegistry::Find(A("PRP_Barrel"), 0, true), nullptr);

    // {0, 5, 6} less 6: the next is 6 again.
    DbRegistry::Remove(A("PRP_Barrel"), 6);
    EXPECT_EQ(DbRegistry::Find(A("PRP_Barrel"), 6, false), nullptr);
    DbObject* again = DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Number(), 6);
    EXPECT_EQ(DbRegistry::RecordCount(), 3);

    // No definition, no record.
    EXPECT_EQ(DbRegistry::Find(A("PRP_Nowhere"), 0, true), nullptr);
    EXPECT_EQ(DbRegistry::CreateInstance(A("PRP_Nowhere"), 0, 0), nullptr);
    EXPECT_EQ(DbRegistry::RecordCount(), 3);
}

// A further instance takes the largest number in use plus one, whatever
// took numbers away before it: each case makes crates 0 to 39, changes the
// numbers in one way, and the next instance must follow the largest number
// the definition's list still holds.
TEST_F(RegistryTest, AFurtherInstanceFollowsTheLargestNumberLeftByEveryWayOfLeaving) {
    const auto some = [](const std::vector<DbObject*>& crates, int from, int to) {
        RecordArray batch;
        for (int i = from; i < to; ++i)
            *batch.AppendOne() = crates[static_cast<size_t>(i)];
        return batch;
    };
    const struct {
        const char* name;
        std::function<void(const std::vector<DbObject*>&)> change;
        int32_t next;
    } cases[] = {
        {"nothing", [](const auto&) {}, 40},
        {"the largest removed", [](const auto&) { DbRegistry::Remove(A("PRP_Crate"), 39); }, 39},
        {"a smaller one removed", [](const auto&) { DbRegistry::Remove(A("PRP_Crate"), 12); }, 40},
        {"the two largest removed one after the other",
         [](const auto&) {
             DbRegistry::Remove(A("PRP_Crate"), 39);
             DbRegistry::Remove(A("PRP_Crate"), 38);
         },
         38},
        {"a few largest leaving together",
         [&some](const auto& crates) { DbRegistry::RemoveRecords(some(crates, 35, 40)); }, 35},
        {"many largest leaving together",
         [&some](const auto& crates) { DbRegistry::RemoveRecords(some(crates, 10, 40)); }, 10},
        {"many smaller leaving together",
         [&some](const auto& crates) { DbRegistry::RemoveRecords(some(crates, 0, 30)); }, 40},
        {"a larger number asked for",
         [](const auto&) { ASSERT_NE(DbRegistry::Find(A("PRP_Crate"), 100, true), nullptr); }, 101},
        {"the largest removed, then a larger one asked for",
         [](const auto&) {
             DbRegistry::Remove(A("PRP_Crate"), 39);
             ASSERT_NE(DbRegistry::Find(A("PRP_Crate"), 50, true), nullptr);
         },
         51},
        {"every record reset", [](const auto&) { DbRegistry::Reset(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        Template x("PRP_Crate", "prop");
        ASSERT_TRUE(ReadBaseDefinitions({&x}));
        std::vector<DbObject*> crates;
        for (int i = 0; i < 40; ++i) {
            crates.push_back(DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0));
            ASSERT_NE(crates.back(), nullptr);
            ASSERT_EQ(crates.back()->Number(), i);
        }
        c.change(crates);
        int32_t largest = -1;
        for (const int32_t number : DbRegistry::ClassList()[0].numbers)
            largest = std::max(largest, number);
        ASSERT_EQ(largest + 1, c.next);
        DbObject* next = DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Number(), c.next);
        // And the one after it.
        DbObject* after = DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->Number(), c.next + 1);
    }
}

// Removing the instances of a definition one by one, in any order, keeps the other
// records in the table and the numbers in the definition's list in their order;
// removing a number the list does not hold (any more) takes nothing, not even the
// same number listed after it.
TEST_F(RegistryTest, RemovingInstancesOneByOneKeepsTheOrderOfTheRest) {
    const struct {
        const char* name;
        std::vector<int> order;  // the crates removed, by number
    } cases[] = {
        {"first to last", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                           18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}},
        {"last to first", {39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                           21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5}},
        {"scattered, one twice", {3, 17, 0, 39, 21, 8, 8, 30, 11, 26, 1, 2, 38}},
        {"a few", {5, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        Template crate("PRP_Crate", "prop");
        Template barrel("PRP_Barrel", "prop");
        ASSERT_TRUE(ReadBaseDefinitions({&crate, &barrel}));
        // Crates 0-39 with a barrel after every fourth.
        std::vector<DbObject*> table;
        for (int i = 0; i < 40; ++i) {
            table.push_back(DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0));
            if (i % 4 == 3) table.push_back(DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0));
        }
        std::vector<int32_t> numbers;
        for (int i = 0; i < 40; ++i)
            numbers.push_back(i);
        for (const int number : c.order) {
            DbObject* gone = DbRegistry::Find(A("PRP_Crate"), number, false);
            std::erase(table, gone);
            const auto at = std::find(numbers.begin(), numbers.end(), number);
            if (at != numbers.end()) numbers.erase(at);
            DbRegistry::Remove(A("PRP_Crate"), number);
            EXPECT_EQ(DbRegistry::Find(A("PRP_Crate"), number, false), nullptr) << number;
        }
        // A number no crate has, then a crate made with it, which stays.
        DbRegistry::Remove(A("PRP_Crate"), 77);
        table.push_back(DbRegistry::Find(A("PRP_Crate"), 77, true));
        numbers.push_back(77);
        // The first number removed again: nothing is held to go; made again, it stays.
        DbRegistry::Remove(A("PRP_Crate"), c.order[0]);
        table.push_back(DbRegistry::Find(A("PRP_Crate"), c.order[0], true));
        numbers.push_back(c.order[0]);

        std::vector<DbObject*> listed;
        for (int32_t i = 0; i < DbRegistry::RecordCount(); ++i)
            listed.push_back(DbRegistry::RecordAt(i));
        EXPECT_EQ(listed, table);
        const IntArray& held = DbRegistry::ClassList()[0].numbers;
        EXPECT_EQ(std::vector<int32_t>(held.begin(), held.end()), numbers);
        EXPECT_EQ(DbRegistry::ClassList()[1].numbers.Count(), 10);
        // The next crate follows the largest number left.
        const int32_t largest = *std::max_element(numbers.begin(), numbers.end());
        DbObject* next = DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Number(), largest + 1);
    }
    // Removals still waiting when a reset empties the lists take nothing of
    // the records made after it under the same numbers.
    DbRegistry::Remove(A("PRP_Crate"), 1);
    DbRegistry::Remove(A("PRP_Crate"), 3);
    DbRegistry::Reset();
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(DbRegistry::Find(A("PRP_Crate"), i, true), nullptr);
    const IntArray& held = DbRegistry::ClassList()[0].numbers;
    EXPECT_EQ(std::vector<int32_t>(held.begin(), held.end()), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(RegistryTest, NumbersAreNeverNegativeAndNeverOverflow) {
    Template x("PRP_Barrel", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x}));
    EXPECT_EQ(DbRegistry::Find(A("PRP_Barrel"), -1, true), nullptr);
    EXPECT_EQ(DbRegistry::Find(A("PRP_Barrel"), -7, true), nullptr);
    EXPECT_EQ(DbRegistry::RecordCount(), 0);

    DbObject* last = DbRegistry::Find(A("PRP_Barrel"), INT32_MAX, true);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Number(), INT32_MAX);
    EXPECT_EQ(DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0), nullptr);
    EXPECT_EQ(DbRegistry::RecordCount(), 1);
}

TEST_F(RegistryTest, RemovingOneRecordOfTenKeepsEveryLookupRight) {
    // Two ids whose atoms are neighbours, so that (id + number) of the two
    // share key buckets.
    Template x("PRP_Left", "prop");
    Template y("PRP_Right", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x, &y}));
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(DbRegistry::CreateInstance(A("PRP_Left"), 0, 0), nullptr);
        ASSERT_NE(DbRegistry::CreateInstance(A("PRP_Right"), 0, 0), nullptr);
    }
    ASSERT_EQ(DbRegistry::RecordCount(), 10);
    std::vector<DbObject*> before;
    for (int i = 0; i < 10; ++i)
        before.push_back(DbRegistry::RecordAt(i));

    DbObject* third = DbRegistry::RecordAt(3);
    DbRegistry::Remove(third->Id(), third->Number());
    before.erase(before.begin() + 3);

    ASSERT_EQ(DbRegistry::RecordCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(DbRegistry::RecordAt(i), before[i]) << i;
        DbObject* record = before[i];
        EXPECT_EQ(DbRegistry::Find(record->Id(), record->Number(), false), record) << i;
    }
    EXPECT_EQ(DbRegistry::RecordAt(9), nullptr);
    EXPECT_EQ(DbRegistry::RecordAt(-1), nullptr);

    // Removing what is not registered changes nothing.
    DbRegistry::Remove(A("PRP_Left"), 99);
    EXPECT_EQ(DbRegistry::RecordCount(), 9);
}

// Numbers far apart whose keys fall into the same bucket, or into the first
// and the last bucket: each look-up finds its own record, before and after
// one of them leaves.
TEST_F(RegistryTest, LookupsAreRightAcrossTheWholeRangeOfNumbers) {
    Template x("PRP_Far", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x}));
    const Atom id = A("PRP_Far");
    // A multiple of every bucket count the key table takes here: these numbers
    // share a bucket with their neighbours.
    const int32_t bucketsAway = 16384;
    const std::vector<int32_t> numbers = {0,
                                          1,
                                          bucketsAway - 1,
                                          bucketsAway,
                                          bucketsAway + 1,
                                          2 * bucketsAway,
                                          INT32_MAX - bucketsAway,
                                          INT32_MAX};
    std::vector<DbObject*> records;
    for (const int32_t number : numbers) {
        records.push_back(DbRegistry::Find(id, number, true));
        ASSERT_NE(records.back(), nullptr) << number;
    }
    const auto expectFound = [&](size_t gone) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            DbObject* found = DbRegistry::Find(id, numbers[i], false);
            EXPECT_EQ(found, i == gone ? nullptr : records[i]) << numbers[i];
        }
        EXPECT_EQ(DbRegistry::Find(id, 3 * bucketsAway, false), nullptr);
    };
    expectFound(numbers.size());
    DbRegistry::Remove(id, bucketsAway);
    expectFound(3);
    EXPECT_EQ(DbRegistry::RecordCount(), static_cast<int32_t>(numbers.size()) - 1);
}

// Many records in one key bucket (numbers a multiple of every bucket count
// apart) leave in different orders: after each removal every remaining record
// is found, the removed ones are not, and a removed number made again is
// found as the new record; the emptied bucket then takes them all again.
TEST_F(RegistryTest, RecordsOfOneKeyBucketLeaveInAnyOrder) {
    Template x("PRP_Crowded", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x}));
    const Atom id = A("PRP_Crowded");
    constexpr int32_t kBucketsAway = 16384;
    constexpr int kRecords = 9;
    const std::vector<std::vector<int>> kOrders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8},
        {8, 7, 6, 5, 4, 3, 2, 1, 0},
        {4, 1, 7, 0, 8, 2, 6, 3, 5},
    };
    for (const std::vector<int>& order : kOrders) {
        DbRegistry::Reset();
        std::vector<DbObject*> records;
        for (int k = 0; k < kRecords; ++k) {
            records.push_back(DbRegistry::Find(id, k * kBucketsAway, true));
            ASSERT_NE(records.back(), nullptr) << k;
        }
        std::vector<bool> gone(kRecords, false);
        for (const int leaving : order) {
            DbRegistry::Remove(id, leaving * kBucketsAway);
            gone[static_cast<size_t>(leaving)] = true;
            for (int k = 0; k < kRecords; ++k) {
                ASSERT_EQ(DbRegistry::Find(id, k * kBucketsAway, false),
                          gone[static_cast<size_t>(k)] ? nullptr : records[static_cast<size_t>(k)])
                    << order[0] << ": " << leaving << " gone, " << k;
            }
            if (leaving == order[1]) {
                // Made again: the record found is the new one.
                DbObject* again = DbRegistry::Find(id, leaving * kBucketsAway, true);
                ASSERT_NE(again, nullptr);
                EXPECT_EQ(DbRegistry::Find(id, leaving * kBucketsAway, false), again);
                DbRegistry::Remove(id, leaving * kBucketsAway);
                EXPECT_EQ(DbRegistry::Find(id, leaving * kBucketsAway, false), nullptr);
            }
        }
        EXPECT_EQ(DbRegistry::RecordCount(), 0) << order[0];
        // The emptied bucket takes them all again.
        for (int k = 0; k < kRecords; ++k)
            records[static_cast<size_t>(k)] = DbRegistry::Find(id, k * kBucketsAway, true);
        for (int k = 0; k < kRecords; ++k) {
            ASSERT_NE(records[static_cast<size_t>(k)], nullptr);
            EXPECT_EQ(DbRegistry::Find(id, k * kBucketsAway, false),
                      records[static_cast<size_t>(k)])
                << order[0] << ": " << k << " made again";
        }
    }
}

// Definitions whose id atoms lie a whole bucket count apart share an id
// bucket: each id finds its own definition (the first of it), and records
// made from each have its kind.
TEST_F(RegistryTest, DefinitionsOfOneIdBucketAreEachFound) {
    // Atoms are numbered in the order they are first interned: the names
    // whose atoms fall into the bucket of the first.
    std::vector<std::string> names;
    const Atom first = A("PRP_Bucket0");
    names.push_back("PRP_Bucket0");
    for (int i = 1; names.size() < 7; ++i) {
        const std::string name = "PRP_Bucket" + std::to_string(i);
        if ((A(name.c_str()).Value() - first.Value()) % DbRegistry::kBucketCount == 0) {
            names.push_back(name);
        }
    }
    std::vector<std::unique_ptr<Template>> templates;
    std::vector<DbRoot*> file;
    for (size_t i = 0; i < names.size(); ++i) {
        templates.push_back(
            std::make_unique<Template>(names[i].c_str(), i % 2 == 0 ? "prop" : "weapon"));
        file.push_back(templates.back().get());
    }
    // A later definition of one of the ids stays behind the first.
    Template again(names[5].c_str(), "prop");
    file.push_back(&again);
    ASSERT_TRUE(ReadBaseDefinitions(file));
    for (size_t i = 0; i < names.size(); ++i) {
        const Atom id = A(names[i].c_str());
        ASSERT_EQ(DbRegistry::FindDefinition(id),
                  DbRegistry::ClassList()[static_cast<int>(i)].definition)
            << names[i];
        DbObject* record = DbRegistry::Find(id, 0, true);
        ASSERT_NE(record, nullptr) << names[i];
        EXPECT_EQ(record->GetKind(), A(i % 2 == 0 ? "prop" : "weapon")) << names[i];
    }
    EXPECT_EQ(DbRegistry::FindDefinition(A("PRP_Bucket_None")), nullptr);
}

// Neighbouring ids with many numbers each (a generated world: thousands of
// instances of a few definitions), whose id and number sums coincide all over
// the grid: every look-up finds its own record while the table grows, a
// number not made finds none, and removed records stay gone.
TEST_F(RegistryTest, LookupsAreRightForNeighbouringIdsWithManyNumbers) {
    constexpr int kIds = 12;
    constexpr int kNumbers = 300;
    std::vector<std::unique_ptr<Template>> templates;
    std::vector<DbRoot*> file;
    std::vector<Atom> ids;
    for (int i = 0; i < kIds; ++i) {
        templates.push_back(
            std::make_unique<Template>(("PRP_Grid" + std::to_string(i)).c_str(), "prop"));
        file.push_back(templates.back().get());
        ids.push_back(A(("PRP_Grid" + std::to_string(i)).c_str()));
    }
    ASSERT_TRUE(ReadBaseDefinitions(file));
    std::vector<std::vector<DbObject*>> made(kIds);
    for (int number = 0; number < kNumbers; ++number) {
        for (int i = 0; i < kIds; ++i) {
            made[i].push_back(DbRegistry::Find(ids[i], number, true));
            ASSERT_NE(made[i].back(), nullptr) << i << "." << number;
        }
    }
    for (int i = 0; i < kIds; i += 2) {
        for (int number = i; number < kNumbers; number += 7)
            DbRegistry::Remove(ids[i], number);
    }
    for (int i = 0; i < kIds; ++i) {
        for (int number = 0; number < kNumbers + 5; ++number) {
            const bool removed = i % 2 == 0 && number >= i && (number - i) % 7 == 0;
            DbObject* expected = number < kNumbers && !removed ? made[i][number] : nullptr;
            ASSERT_EQ(DbRegistry::Find(ids[i], number, false), expected) << i << "." << number;
        }
    }
}

// A batch of many instances of one definition leaves at once: the record
// table keeps the others in order, every number in the batch is free again,
// and the next instance follows the largest number still in use. A record
// listed twice or not registered changes nothing more.
TEST_F(RegistryTest, RemovingManyRecordsAtOnceFreesTheirNumbers) {
    Template x("PRP_Crate", "prop");
    Template y("PRP_Sack", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x, &y}));
    std::vector<DbObject*> crates;
    std::vector<DbObject*> sacks;
    for (int i = 0; i < 40; ++i) {
        crates.push_back(DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0));
        ASSERT_NE(crates.back(), nullptr);
        if (i % 10 == 0) sacks.push_back(DbRegistry::CreateInstance(A("PRP_Sack"), 0, 0));
    }
    ASSERT_EQ(crates[12]->Number(), 12);

    // Every crate but numbers 7 and 12, the 20th listed twice, a null and
    // a sack that has left already.
    DbObject* gone = sacks.back();
    DbRegistry::Remove(gone->Id(), gone->Number());
    sacks.pop_back();
    RecordArray batch;
    for (DbObject* crate : crates) {
        if (crate->Number() != 7 && crate->Number() != 12) *batch.AppendOne() = crate;
    }
    *batch.AppendOne() = crates[19];
    *batch.AppendOne() = nullptr;
    DbRegistry::RemoveRecords(batch);

    const std::vector<DbObject*> kept = {crates[7], crates[12]};
    std::vector<DbObject*> table;
    for (int32_t i = 0; i < DbRegistry::RecordCount(); ++i)
        table.push_back(DbRegistry::RecordAt(i));
    std::vector<DbObject*> expected = {sacks[0], crates[7], sacks[1], crates[12], sacks[2]};
    EXPECT_EQ(table, expected);
    EXPECT_EQ(DbRegistry::Find(A("PRP_Crate"), 7, false), kept[0]);
    EXPECT_EQ(DbRegistry::Find(A("PRP_Crate"), 12, false), kept[1]);
    for (int32_t number : {0, 6, 8, 11, 13, 20, 39})
        EXPECT_EQ(DbRegistry::Find(A("PRP_Crate"), number, false), nullptr) << number;

    DbObject* next = DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Number(), 13);
    DbRegistry::Remove(A("PRP_Crate"), 12);
    DbRegistry::Remove(A("PRP_Crate"), 13);
    next = DbRegistry::CreateInstance(A("PRP_Crate"), 0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Number(), 8);
    // The sacks' numbers are their own.
    DbObject* sack = DbRegistry::CreateInstance(A("PRP_Sack"), 0, 0);
    ASSERT_NE(sack, nullptr);
    EXPECT_EQ(sack->Number(), 3);
}

// A few records leaving at once (what a slot load detaches after each record
// it makes) take out exactly their numbers, wherever they are in their
// definitions' lists, and the record table keeps the others in order.
TEST_F(RegistryTest, AFewRecordsLeavingTakeOutExactlyTheirNumbers) {
    Template x("PRP_Barrel", "prop");
    Template y("PRP_Bucket", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x, &y}));
    struct Case {
        const char* name;
        std::vector<int32_t> barrels;  // the barrels listed, by number
        bool bucketToo;                // the bucket listed as well
    };
    const Case cases[] = {
        {"the newest", {29}, false},
        {"the two newest and the bucket", {28, 29}, true},
        {"first, middle and last", {0, 15, 29}, false},
        {"one listed twice", {7, 7}, false},
        {"sixteen", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 29}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbRegistry::Reset();
        std::vector<DbObject*> barrels;
        DbObject* bucket = nullptr;
        for (int i = 0; i < 30; ++i) {
            barrels.push_back(DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0));
            if (i == 20) bucket = DbRegistry::CreateInstance(A("PRP_Bucket"), 0, 0);
        }
        RecordArray batch;
        for (const int32_t number : c.barrels)
            *batch.AppendOne() = barrels[static_cast<size_t>(number)];
        if (c.bucketToo) *batch.AppendOne() = bucket;
        *batch.AppendOne() = nullptr;
        const RecordArray detached = DbRegistry::DetachRecords(batch);

        std::vector<int32_t> leftNumbers;
        std::vector<DbObject*> leftTable;
        for (int32_t number = 0; number < 30; ++number) {
            if (std::find(c.barrels.begin(), c.barrels.end(), number) != c.barrels.end()) {
                EXPECT_EQ(DbRegistry::Find(A("PRP_Barrel"), number, false), nullptr) << number;
            } else {
                leftNumbers.push_back(number);
                leftTable.push_back(barrels[static_cast<size_t>(number)]);
            }
            // The bucket was made after barrel 20.
            if (number == 20 && !c.bucketToo) leftTable.push_back(bucket);
        }
        const IntArray& numbers = DbRegistry::ClassList()[0].numbers;
        EXPECT_EQ(std::vector<int32_t>(numbers.begin(), numbers.end()), leftNumbers);
        EXPECT_EQ(DbRegistry::ClassList()[1].numbers.Count(), c.bucketToo ? 0 : 1);
        std::vector<DbObject*> table;
        for (int32_t i = 0; i < DbRegistry::RecordCount(); ++i)
            table.push_back(DbRegistry::RecordAt(i));
        EXPECT_EQ(table, leftTable);
        // Each detached record once, in list order; they are the caller's now.
        std::vector<DbObject*> expected;
        for (const int32_t number : c.barrels) {
            DbObject* barrel = barrels[static_cast<size_t>(number)];
            if (std::find(expected.begin(), expected.end(), barrel) == expected.end())
                expected.push_back(barrel);
        }
        if (c.bucketToo) expected.push_back(bucket);
        EXPECT_EQ(std::vector<DbObject*>(detached.begin(), detached.end()), expected);
        DbRegistry::DeleteDetached(detached);
    }

    // Detached records are the caller's to delete, whatever happens to the
    // registry before: records made after them, and a reset, leave them alone
    // (the sanitizers catch a record deleted twice).
    DbRegistry::Reset();
    for (int i = 0; i < 3; ++i)
        DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0);
    RecordArray newest;
    *newest.AppendOne() = DbRegistry::RecordAt(2);
    const RecordArray detached = DbRegistry::DetachRecords(newest);
    ASSERT_EQ(detached.Count(), 1);
    DbObject* made = DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Number(), 2);
    ASSERT_EQ(DbRegistry::RecordCount(), 3);
    EXPECT_EQ(DbRegistry::RecordAt(2), made);
    DbRegistry::Reset();
    EXPECT_EQ(DbRegistry::RecordCount(), 0);
    DbRegistry::DeleteDetached(detached);
}

// Detaching onto a list that holds earlier batches (as a slot load gathers the
// records its resets destroy) takes only the new batch: a record made since
// with the number of one detached before keeps it, in either way a batch
// leaves (a few records, or more than sixteen).
TEST_F(RegistryTest, DetachingOntoAListTakesOnlyTheNewBatch) {
    Template x("PRP_Barrel", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x}));
    for (const int32_t batchSize : {1, 17}) {
        SCOPED_TRACE(batchSize);
        DbRegistry::Reset();
        std::vector<DbObject*> barrels;
        for (int i = 0; i < 30; ++i)
            barrels.push_back(DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0));
        std::vector<DbObject*> list;
        DbRegistry::DetachRecords(&barrels[29], 1, list);
        // Number 29 is free again and taken by a new barrel.
        DbObject* again = DbRegistry::CreateInstance(A("PRP_Barrel"), 0, 0);
        ASSERT_EQ(again->Number(), 29);
        DbRegistry::DetachRecords(barrels.data(), batchSize, list);

        std::vector<DbObject*> expected = {barrels[29]};
        expected.insert(expected.end(), barrels.begin(), barrels.begin() + batchSize);
        EXPECT_EQ(list, expected);
        std::vector<int32_t> leftNumbers;
        std::vector<DbObject*> leftTable;
        for (int32_t number = batchSize; number < 29; ++number) {
            leftNumbers.push_back(number);
            leftTable.push_back(barrels[static_cast<size_t>(number)]);
        }
        leftNumbers.push_back(29);
        leftTable.push_back(again);
        const IntArray& numbers = DbRegistry::ClassList()[0].numbers;
        EXPECT_EQ(std::vector<int32_t>(numbers.begin(), numbers.end()), leftNumbers);
        std::vector<DbObject*> table;
        for (int32_t i = 0; i < DbRegistry::RecordCount(); ++i)
            table.push_back(DbRegistry::RecordAt(i));
        EXPECT_EQ(table, leftTable);
        EXPECT_EQ(DbRegistry::Find(A("PRP_Barrel"), 29, false), again);
        DbRegistry::DeleteDetached(list.data(), static_cast<int32_t>(list.size()));
    }
}

TEST_F(RegistryTest, TheDefinitionReadFirstWins) {
    Template first("PRP_Twice", "prop");
    Template second("PRP_Twice", "crowd");
    ASSERT_TRUE(ReadBaseDefinitions({&first}));
    ASSERT_TRUE(ReadBaseDefinitions({&second}));

    EXPECT_EQ(DbRegistry::ClassCount(), 2);
    const AtomArray names = DbRegistry::ListClassNames();
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names[0], A("PRP_Twice"));
    EXPECT_EQ(names[1], A("PRP_Twice"));
    DbObject* record = DbRegistry::Find(A("PRP_Twice"), 0, true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetKind(), A("prop"));
    EXPECT_EQ(DbRegistry::CreateInstance(A("PRP_Twice"), 0, 0)->GetKind(), A("prop"));
}

TEST_F(RegistryTest, ResetRebuildsFromTheUnchangedDefinition) {
    Template x("PRP_Chest", "prop");
    x.IntegerPropertyName = AtomArray(1);
    x.IntegerPropertyName[0] = A("IsLocked");
    x.IntegerPropertyValue = IntArray(1);
    x.IntegerPropertyValue[0] = 1;
    ASSERT_TRUE(ReadBaseDefinitions({&x}));

    DbObject* chest = DbRegistry::Find(A("PRP_Chest"), 0, true);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(GetIntProperty(chest, A("IsLocked")), 1);
    SetIntProperty(chest, A("IsLocked"), 0);
    ASSERT_NE(DbRegistry::CreateInstance(A("PRP_Chest"), 0, 0), nullptr);

    EXPECT_TRUE(DbRegistry::Reset());
    EXPECT_EQ(DbRegistry::RecordCount(), 0);
    EXPECT_EQ(DbRegistry::Find(A("PRP_Chest"), 0, false), nullptr);
    EXPECT_EQ(DbRegistry::ClassCount(), 1);

    DbObject* fresh = DbRegistry::Find(A("PRP_Chest"), 0, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Number(), 0);
    EXPECT_EQ(GetIntProperty(fresh, A("IsLocked")), 1);
    // The numbers were emptied with the records: the next instance is 1.
    EXPECT_EQ(DbRegistry::CreateInstance(A("PRP_Chest"), 0, 0)->Number(), 1);
}

// A world object that notes, as it goes, the number of the record it stood for.
class NotingProxy : public RecordProxy {
public:
    NotingProxy(std::vector<int32_t>& gone, int32_t number) : gone_(gone), number_(number) {}
    ~NotingProxy() override { gone_.push_back(number_); }

private:
    std::vector<int32_t>& gone_;
    int32_t number_;
};

TEST_F(RegistryTest, ResetDeletesEveryRecordAndItsWorldObjectInTheOrderMade) {
    Template x("PRP_Crate", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&x}));
    // Fewer records than a reset looks ahead, and many more.
    for (const int32_t count : {1, 3, 40}) {
        SCOPED_TRACE(count);
        std::vector<int32_t> gone;
        std::vector<int32_t> made;
        for (int32_t i = 0; i < count; ++i) {
            // Out of numeric order, so that the order made is what shows.
            const int32_t number = (i * 7) % count;
            DbObject* record = DbRegistry::Find(A("PRP_Crate"), number, true);
            ASSERT_NE(record, nullptr);
            record->SetProxy(new NotingProxy(gone, number));
            made.push_back(number);
        }
        EXPECT_TRUE(DbRegistry::Reset());
        EXPECT_EQ(DbRegistry::RecordCount(), 0);
        EXPECT_EQ(gone, made);
    }
}

TEST_F(RegistryTest, OnlyGeneratorsThatMakeGameRecordsMakeLiveRecords) {
    DbProp prop;
    prop.SetId(A("PRP_Plain"));
    Template makesTemplate("GEN_Template", "F_generic");
    Template unknown("GEN_Unknown", "dragon");
    Template none("GEN_None", "prop");
    none.Type = Atom();
    DbItemGenerator items;
    items.SetId(A("GEN_Items"));
    items.Type = A("F_item");
    Template good("PRP_Good", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&prop, &makesTemplate, &unknown, &none, &items, &good}));

    // The plain record is no definition.
    const AtomArray names = DbRegistry::ListClassNames();
    ASSERT_EQ(names.Count(), 5);
    EXPECT_EQ(names.IndexOf(A("PRP_Plain")), -1);
    for (const char* id : {"PRP_Plain", "GEN_Template", "GEN_Unknown", "GEN_None", "GEN_Items"}) {
        EXPECT_EQ(DbRegistry::Find(A(id), 0, true), nullptr) << id;
        EXPECT_EQ(DbRegistry::CreateInstance(A(id), 0, 0), nullptr) << id;
        DbRegistry::Remove(A(id), 0);
    }
    EXPECT_EQ(DbRegistry::RecordCount(), 0);
    ASSERT_NE(DbRegistry::Find(A("PRP_Good"), 0, true), nullptr);
    EXPECT_EQ(DbRegistry::RecordCount(), 1);
}

TEST_F(RegistryTest, CountersAreRecomputedWhenAFileEndsNormally) {
    EXPECT_TRUE(ReadBaseDefinitions({}));
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 0);
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(), 0);

    Template x("PRP_One", "prop");
    Template y("PRP_Two", "prop");
    y.AtomPropertyName = AtomArray(2);
    ASSERT_TRUE(ReadBaseDefinitions({&x, &y}));
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 2);
    const int32_t size = MemorySize(DbRegistry::FindDefinition(A("PRP_One"))) +
                         MemorySize(DbRegistry::FindDefinition(A("PRP_Two")));
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(), size);

    // An empty file recomputes them over what is there.
    EXPECT_TRUE(ReadBaseDefinitions({}));
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 2);

    DbRegistry::ClearClassList();
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 0);
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(), 0);
    EXPECT_EQ(DbRegistry::ClassCount(), 0);
    EXPECT_EQ(DbRegistry::FindDefinition(A("PRP_One")), nullptr);
}

TEST_F(RegistryTest, ACutFileKeepsTheDefinitionsReadBeforeTheCut) {
    Template a("PRP_A", "prop");
    Template b("PRP_B", "prop");
    Template c("PRP_C", "prop");
    c.AtomPropertyName = AtomArray(3);
    const int32_t oneBody = BodySize({&a});
    const int32_t twoBody = BodySize({&a, &b});
    const int32_t wholeBody = BodySize({&a, &b, &c});

    // A cut inside the third record: A and B stay, the answer is false and the
    // counters keep the values of the last file that ended normally.
    Template earlier("PRP_Earlier", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&earlier}));
    const int32_t size = DbRegistry::TemplateDatabaseSize();
    ASSERT_EQ(ReadPlain(CutFile({&a, &b, &c}, twoBody + 20)), 0);
    EXPECT_EQ(DbRegistry::ClassCount(), 3);
    EXPECT_NE(DbRegistry::FindDefinition(A("PRP_A")), nullptr);
    EXPECT_NE(DbRegistry::FindDefinition(A("PRP_B")), nullptr);
    EXPECT_EQ(DbRegistry::FindDefinition(A("PRP_C")), nullptr);
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 1);
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(), size);
    EXPECT_NE(DbRegistry::Find(A("PRP_B"), 0, true), nullptr);

    // Every cut point: only whole records become definitions, and only a cut
    // between records reads as a good (shorter) file.
    for (int32_t keep = 0; keep < wholeBody; ++keep) {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        const int result = ReadPlain(CutFile({&a, &b, &c}, keep));
        ASSERT_NE(result, -1) << keep;
        const int expected = keep >= twoBody ? 2 : keep >= oneBody ? 1 : 0;
        EXPECT_EQ(DbRegistry::ClassCount(), expected) << keep;
        EXPECT_EQ(result == 1, keep == 0 || keep == oneBody || keep == twoBody) << keep;
    }
}

TEST_F(RegistryTest, TheSizeIsThatOfTheDefinitionsOfTheLastGoodFileWhenAskedLater) {
    // Asked only after a later file was cut: the size is still that of the
    // definitions there were when the last good file ended.
    Template first("PRP_First", "prop");
    first.AtomPropertyName = AtomArray(5);
    ASSERT_TRUE(ReadBaseDefinitions({&first}));
    Template a("PRP_CutA", "prop");
    a.AtomPropertyName = AtomArray(40);
    Template b("PRP_CutB", "prop");
    ASSERT_EQ(ReadPlain(CutFile({&a, &b}, BodySize({&a}) + 20)), 0);
    ASSERT_EQ(DbRegistry::ClassCount(), 2);
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 1);
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(),
              MemorySize(DbRegistry::FindDefinition(A("PRP_First"))));

    // Emptied before it was asked for, it is 0 until a file ends normally.
    Template second("PRP_Second", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&second}));
    DbRegistry::ClearClassList();
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(), 0);
    ASSERT_EQ(ReadPlain(CutFile({&a, &b}, BodySize({&a}) + 20)), 0);
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(), 0);
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 0);
    ASSERT_TRUE(ReadBaseDefinitions({&second}));
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 2);
    EXPECT_EQ(DbRegistry::TemplateDatabaseSize(),
              MemorySize(DbRegistry::FindDefinition(A("PRP_CutA"))) +
                  MemorySize(DbRegistry::FindDefinition(A("PRP_Second"))));
}

TEST_F(RegistryTest, EachFileGrowsTheClassListOnce) {
    // 1,500 definitions of one file: the list is sized for them at once (an
    // exact storage), not grown entry by entry; a second file adds its own in
    // order after them, and lookups find every one.
    std::vector<std::unique_ptr<Template>> first;
    std::vector<DbRoot*> firstFile;
    for (int i = 0; i < 1500; ++i) {
        first.push_back(
            std::make_unique<Template>(("PRP_Many" + std::to_string(i)).c_str(), "prop"));
        firstFile.push_back(first.back().get());
    }
    ASSERT_TRUE(ReadBaseDefinitions(firstFile));
    EXPECT_EQ(DbRegistry::ClassCount(), 1500);
    EXPECT_EQ(DbRegistry::ClassList().Capacity(), 1500);

    Template later("PRP_Later", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&later}));
    ASSERT_EQ(DbRegistry::ClassCount(), 1501);
    EXPECT_EQ(DbRegistry::ClassList()[1500].definition->Id(), A("PRP_Later"));
    for (int i = 0; i < 1500; i += 149) {
        const Atom id = A(("PRP_Many" + std::to_string(i)).c_str());
        ASSERT_NE(DbRegistry::FindDefinition(id), nullptr) << i;
        EXPECT_EQ(DbRegistry::ClassList()[i].definition->Id(), id);
    }
    EXPECT_EQ(DbRegistry::TemplateDatabaseObjects(), 1501);
}

TEST_F(RegistryTest, LookUpsHoldWhileTheTablesGrow) {
    // Enough definitions and records to double both hash tables several
    // times: every look-up still finds its own entry, a later definition of an
    // id stays behind the first, and removed records stay gone.
    constexpr int kDefinitions = 5 * DbRegistry::kBucketCount;
    std::vector<std::unique_ptr<Template>> templates;
    std::vector<DbRoot*> file;
    for (int i = 0; i < kDefinitions; ++i) {
        templates.push_back(
            std::make_unique<Template>(("PRP_Grow" + std::to_string(i)).c_str(), "prop"));
        file.push_back(templates.back().get());
    }
    ASSERT_TRUE(ReadBaseDefinitions(file));
    Template again("PRP_Grow7", "item");
    ASSERT_TRUE(ReadBaseDefinitions({&again}));
    ASSERT_EQ(DbRegistry::ClassCount(), kDefinitions + 1);
    EXPECT_EQ(DbRegistry::FindDefinition(A("PRP_Grow7")), DbRegistry::ClassList()[7].definition);

    // Three numbers of each definition, made in a mixed order.
    std::vector<DbObject*> made;
    for (int number : {2, 0, 1}) {
        for (int i = 0; i < kDefinitions; ++i) {
            DbObject* record =
                DbRegistry::Find(A(("PRP_Grow" + std::to_string(i)).c_str()), number, true);
            ASSERT_NE(record, nullptr) << i;
            made.push_back(record);
        }
    }
    ASSERT_EQ(DbRegistry::RecordCount(), 3 * kDefinitions);
    EXPECT_EQ(DbRegistry::Find(A("PRP_Grow7"), 0, false)->GetKind(), A("prop"));
    for (DbObject* record : made) {
        ASSERT_EQ(DbRegistry::Find(record->Id(), record->Number(), false), record);
    }
    for (int i = 0; i < kDefinitions; i += 3)
        DbRegistry::Remove(A(("PRP_Grow" + std::to_string(i)).c_str()), 1);
    for (int i = 0; i < kDefinitions; ++i) {
        const Atom id = A(("PRP_Grow" + std::to_string(i)).c_str());
        EXPECT_EQ(DbRegistry::Find(id, 1, false) == nullptr, i % 3 == 0) << i;
        ASSERT_NE(DbRegistry::Find(id, 2, false), nullptr) << i;
        EXPECT_EQ(DbRegistry::Find(id, 2, false)->Number(), 2);
        EXPECT_EQ(DbRegistry::Find(id, 3, false), nullptr) << i;
    }
    EXPECT_EQ(DbRegistry::CreateInstance(A("PRP_Grow9"), 0, 0)->Number(), 3);

    // A reset keeps the grown tables usable.
    DbRegistry::Reset();
    EXPECT_EQ(DbRegistry::Find(A("PRP_Grow5"), 2, false), nullptr);
    ASSERT_NE(DbRegistry::Find(A("PRP_Grow5"), 2, true), nullptr);
    EXPECT_EQ(DbRegistry::RecordCount(), 1);
}

TEST_F(RegistryTest, ABadRecordEndsTheFileWithFalse) {
    using WriteBad = void (*)(Archive&);
    const WriteBad kBad[] = {
        // an unknown kind
        [](Archive& archive) { archive.WriteAtom(A("F_dragon")); },
        // no kind at all
        [](Archive&) {},
        // a body whose list claims more elements than the file holds
        [](Archive& archive) {
            archive.WriteAtom(A("F_generic"));
            archive.WriteInt32(0);
            ArchiveRecord field{A("IntegerPropertyValue"), 0, kTypeIntegers};
            archive.BeginRecord(field);
            archive.WriteInt32(1000000);
            archive.EndRecord(field);
        },
    };
    Template a("PRP_A", "prop");
    for (WriteBad writeBad : kBad) {
        DbRegistry::ClearClassList();
        MemoryStream file;
        Archive archive;
        archive.BeginWrite(file);
        ASSERT_TRUE(WriteBaseBody(archive, {&a}));
        ArchiveRecord bad{A("PRP_Bad"), 0, 0};
        archive.BeginRecord(bad);
        writeBad(archive);
        archive.EndRecord(bad);
        archive.FinishWrite();

        MemoryStream stored;
        stored.AssignBytes(file.Bytes());
        Archive reading;
        ASSERT_TRUE(reading.OpenRead(stored));
        EXPECT_FALSE(DbRegistry::ReadBaseRecords(reading));
        EXPECT_EQ(DbRegistry::ClassCount(), 1);
        EXPECT_NE(DbRegistry::FindDefinition(A("PRP_A")), nullptr);
        EXPECT_EQ(DbRegistry::FindDefinition(A("PRP_Bad")), nullptr);
    }
}

TEST_F(RegistryTest, LoadErrorsNameTheFileAndTheRecordsOffset) {
    // A good record, then one of an unknown kind: the log line names the file
    // and the byte at which the bad record starts in it.
    Template a("PRP_A", "prop");
    MemoryStream file;
    Archive archive;
    archive.BeginWrite(file);
    ASSERT_TRUE(WriteBaseBody(archive, {&a}));
    const int32_t badAt = archive.BodyBytes().Count();
    ArchiveRecord bad{A("PRP_Bad"), 0, 0};
    archive.BeginRecord(bad);
    archive.WriteAtom(A("F_dragon"));
    archive.EndRecord(bad);
    const int32_t bodySize = archive.BodyBytes().Count();
    ASSERT_TRUE(archive.FinishWrite());
    const long long expected = file.Size() - bodySize + badAt;

    const test_support::TempFolder temp("registry_load_errors");
    const std::string logPath = temp.File("load_errors.log");
    {
        WFile log(logPath.c_str(), 1);
        CurrentLog->AttachFile(&log);
        const bool wasEnabled = CurrentLog->IsEnabled();
        CurrentLog->SetEnabled(true);
        MemoryStream stored;
        stored.AssignBytes(file.Bytes());
        Archive reading;
        ASSERT_TRUE(reading.OpenRead(stored));
        EXPECT_FALSE(DbRegistry::ReadBaseRecords(reading, "src/duskwold.hxf"));
        CurrentLog->SetEnabled(wasEnabled);
        CurrentLog->AttachFile(nullptr);
    }
    std::ifstream in(logPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(logPath.c_str());
    EXPECT_NE(text.find("src/duskwold.hxf, byte " + std::to_string(expected) +
                        ": record PRP_Bad has the unknown kind F_dragon"),
              std::string::npos)
        << text;
}

// The ids of the list, in order, as one text.
std::string Joined(const AtomArray& names) {
    std::string text;
    for (Atom name : names)
        text.append(text.empty() ? "" : " ").append(name.Text());
    return text;
}

TEST_F(RegistryTest, ClassNamesByPrefix) {
    Template spell("SPE_Fire", "prop");
    Template other("PRP_Spe", "prop");
    Template spell2("SPE_Ice", "prop");
    Template shortName("SP", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&spell, &other, &spell2, &shortName}));

    const struct {
        const char* prefix;
        const char* names;
    } cases[] = {
        {"SPE_", "SPE_Fire SPE_Ice"},
        {"spe_", ""},
        {"SPE_Fire", "SPE_Fire"},
        {"SPE_Fire!", ""},
        {"SPE_I", "SPE_Ice"},
        {"SP", "SPE_Fire SPE_Ice SP"},
        {"S", "SPE_Fire SPE_Ice SP"},
        {"", "SPE_Fire PRP_Spe SPE_Ice SP"},
        {nullptr, "SPE_Fire PRP_Spe SPE_Ice SP"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Joined(DbRegistry::ListClassNamesWithPrefix(c.prefix)), c.names)
            << (c.prefix ? c.prefix : "(null)");
    }
    EXPECT_EQ(Joined(DbRegistry::ListClassNames()), "SPE_Fire PRP_Spe SPE_Ice SP");
}

TEST_F(RegistryTest, ClassNamesByPrefixFollowTheClassList) {
    Template fire("SPE_Fire", "prop");
    Template ice("SPE_Ice", "prop");
    Template wind("SPE_Wind", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&fire}));
    EXPECT_EQ(Joined(DbRegistry::ListClassNamesWithPrefix("SPE_")), "SPE_Fire");
    // A later base file adds to the list.
    ASSERT_TRUE(ReadBaseDefinitions({&ice, &fire}));
    EXPECT_EQ(Joined(DbRegistry::ListClassNamesWithPrefix("SPE_")), "SPE_Fire SPE_Ice SPE_Fire");
    // A list read anew, as long as the old one, answers with its own ids.
    DbRegistry::ClearClassList();
    EXPECT_EQ(Joined(DbRegistry::ListClassNamesWithPrefix("SPE_")), "");
    ASSERT_TRUE(ReadBaseDefinitions({&wind, &ice, &fire}));
    EXPECT_EQ(Joined(DbRegistry::ListClassNamesWithPrefix("SPE_")), "SPE_Wind SPE_Ice SPE_Fire");
}

// What a record's going shows: its world object, released as the record is
// deleted, notes the record's number, whether the record is still in the table,
// and how many routine threads run then, and whether one of them is the
// record's.
std::vector<std::string> g_gone;

class GoingProxy : public RecordProxy {
public:
    explicit GoingProxy(DbObject* record) : record_(record) {}
    void Release() override {
        const RoutineScheduler& threads = GetRoutineScheduler();
        g_gone.push_back(
            std::to_string(record_->Number()) +
            (DbRegistry::Find(record_->Id(), record_->Number(), false) ? " listed" : "") + ", " +
            std::to_string(threads.Count()) + " threads" +
            (threads.Find(record_, A("watch")) ? ", its own among them" : ""));
        delete this;
    }

private:
    DbObject* record_;
};

// A live record of the id that runs its routine "watch" and whose going shows.
// The routine's one step waits through the record (PRP_Door, 0).
DbObject* WatchedRecord(Atom id, int32_t number) {
    DbObject* record = DbRegistry::Find(id, number, true);
    if (!record) return nullptr;
    RoutineTable routines(1);
    routines[0].key = A("watch");
    RoutineStep& step = *routines[0].steps.AppendOne();
    step.source.scope = A("PRP_Door");
    step.source.name = A("wait");
    SetRoutineTable(record, routines);
    GetRoutineScheduler().Start(record, A("watch"));
    record->SetProxy(new GoingProxy(record));
    return record;
}

// Detached records are deleted in their list's order, each told to the
// routine threads just before (nulls skipped), however long the list (the
// deletion fetches records ahead of their turn).
TEST_F(RegistryTest, DetachedRecordsGoInListOrderEachToldOnce) {
    Template barrel("PRP_Barrel", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&barrel}));
    for (const int count : {0, 1, 5, 40}) {
        SCOPED_TRACE(count);
        DbRegistry::Reset();
        g_gone.clear();
        RecordArray listed;
        for (int i = 0; i < count; ++i)
            *listed.AppendOne() = WatchedRecord(A("PRP_Barrel"), i);
        // Newest first, with a gap of null every third place.
        RecordArray detached;
        std::vector<std::string> expected;
        const RecordArray taken = DbRegistry::DetachRecords(listed);
        ASSERT_EQ(taken.Count(), count);
        for (int i = count - 1; i >= 0; --i) {
            if (i % 3 == 0) *detached.AppendOne() = nullptr;
            *detached.AppendOne() = taken[i];
            // Its own thread stopped, those of the records after it still run.
            expected.push_back(std::to_string(taken[i]->Number()) + ", " + std::to_string(i) +
                               " threads");
        }
        EXPECT_EQ(DbRegistry::RecordCount(), 0);
        DbRegistry::DeleteDetached(detached);
        EXPECT_EQ(g_gone, expected);
        EXPECT_EQ(GetRoutineScheduler().Count(), 0);
    }
}

TEST_F(RegistryTest, RoutineThreadsAreToldWhenRecordsGo) {
    Template door("PRP_Door", "prop");
    ASSERT_TRUE(ReadBaseDefinitions({&door}));
    DbObject* first = WatchedRecord(A("PRP_Door"), 0);
    DbObject* second = WatchedRecord(A("PRP_Door"), 1);
    ASSERT_TRUE(first && second && WatchedRecord(A("PRP_Door"), 2));
    // The second record's thread steps once: it holds the first record.
    auto* holding =
        static_cast<ScriptRoutineThread*>(GetRoutineScheduler().Find(second, A("watch")));
    ASSERT_TRUE(holding->Step());
    ASSERT_EQ(holding->TouchedRecords().IndexOf(first), 0);
    g_gone.clear();
    // Out of the table, and its thread stopped, before it is deleted; the
    // other threads let it go.
    DbRegistry::Remove(A("PRP_Door"), 0);
    EXPECT_EQ(g_gone, (std::vector<std::string>{"0, 2 threads"}));
    EXPECT_EQ(holding->TouchedRecords().IndexOf(first), -1);
    // A reset stops every thread first.
    DbRegistry::Reset();
    EXPECT_EQ(g_gone, (std::vector<std::string>{"0, 2 threads", "1, 0 threads", "2, 0 threads"}));
    EXPECT_EQ(MakeRoutineThread(nullptr, A("run")), nullptr);
}

}  // namespace
