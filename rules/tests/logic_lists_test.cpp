/*
 * Checks the questions asked of a whole list of logic records: all true, any true, not all, none,
 * each once for the game and once for a character, and the search for a record by its id. Small
 * fake records with a fixed answer count how often they are evaluated, which shows where a walk
 * through the list stops.
 */
#include "rules/logic_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "database/db_logic.h"

namespace {

// A logic record of a fixed value that counts how often it was asked.
class FixedLogic : public DbLogic {
public:
    explicit FixedLogic(bool value = false) { IsTrue = value ? 1 : 0; }
    // Leaves IsTrue as the test set it and only counts, so an evaluation can't change the answer.
    void Evaluate() override { ++refreshed; }
    bool TestFor(DbCharacter*) override {
        ++tested;
        return IsTrue != 0;
    }
    int refreshed = 0;
    int tested = 0;
};

// The list of a pattern of 't' (true), 'f' (false) and '-' (a record that is
// not a logic record: a condition's list may name anything).
struct Case {
    const char* pattern;
    bool all, any, notAll, none;
    int asked;  // records asked by AllRecordsTrue
};

// Records that are not logic records are passed over, so "-" answers like the empty list: all and
// none are true, any and not all are false. For "ft" the first record settles AllRecordsTrue, so 1
// is asked; "tf" needs both.
TEST(LogicLists, EachQuestionStopsAtTheRecordThatDecidesIt) {
    const Case cases[] = {
        {"", true, false, false, true, 0},    {"t", true, true, false, false, 1},
        {"f", false, false, true, true, 1},   {"tt", true, true, false, false, 2},
        {"tf", false, true, true, false, 2},  {"ft", false, true, true, false, 1},
        {"-", true, false, false, true, 0},   {"-f", false, false, true, true, 1},
        {"ftt", false, true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string pattern = c.pattern;
        FixedLogic records[3];
        DbObject other;
        RecordArray list;
        for (size_t i = 0; i < pattern.size(); ++i) {
            records[i].IsTrue = pattern[i] == 't' ? 1 : 0;
            *list.AppendOne() = pattern[i] == '-' ? &other : &records[i];
        }
        EXPECT_EQ(AllRecordsTrue(list), c.all);
        int asked = 0;
        // Summed before the other questions run, as those may evaluate records too and would blur
        // the count.
        for (const FixedLogic& r : records)
            asked += r.refreshed;
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(AnyRecordTrue(list), c.any);
        EXPECT_EQ(NotAllRecordsTrue(list), c.notAll);
        EXPECT_EQ(NoRecordTrue(list), c.none);
        EXPECT_EQ(AllRecordsHold(list, nullptr), c.all);
        EXPECT_EQ(AnyRecordHolds(list, nullptr), c.any);
        EXPECT_EQ(NotAllRecordsHold(list, nullptr), c.notAll);
        EXPECT_EQ(NoRecordHolds(list, nullptr), c.none);
    }
}

TEST(LogicLists, ARecordIsFoundByItsId) {
    FixedLogic a(true), b(true), c(true);
    a.SetId(AtomTable::Intern("CND_A"));
    b.SetId(AtomTable::Intern("CND_B"));
    c.SetId(AtomTable::Intern("CND_B"));
    RecordArray list;
    *list.AppendOne() = &a;
    *list.AppendOne() = nullptr;
    *list.AppendOne() = &b;
    *list.AppendOne() = &c;
    // The empty entry at index 1 is skipped but keeps its place, and of two records with the same
    // id the first is found: 2, not 3.
    EXPECT_EQ(IndexOfRecordById(list, AtomTable::Intern("CND_B")), 2);
    EXPECT_EQ(IndexOfRecordById(list, AtomTable::Intern("CND_A")), 0);
    EXPECT_EQ(IndexOfRecordById(list, AtomTable::Intern("CND_C")), -1);
    EXPECT_EQ(IndexOfRecordById(RecordArray(), AtomTable::Intern("CND_A")), -1);
}

}  // namespace
