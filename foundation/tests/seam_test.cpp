#include "foundation/seam.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/atom.h"

namespace {

// Entry names are noted once per program, so each test has a table of its own.
struct EmptyTable {
    SeamEntry<int(int a, int b)> add{"EmptyTable::add"};
    SeamEntry<void(int& out)> touch{"EmptyTable::touch"};
    SeamEntry<Atom()> atom{"EmptyTable::atom"};
    SeamEntry<const char*()> text{"EmptyTable::text"};
    SeamEntry<float()> real{"EmptyTable::real"};
    SeamEntry<bool()> flag{"EmptyTable::flag"};
};

struct FilledTable {
    SeamEntry<int(int a, int b)> add{"FilledTable::add"};
    SeamEntry<void(int& out)> touch{"FilledTable::touch"};
    SeamEntry<bool()> flag{"FilledTable::flag"};
};

// What the entries write to the standard error is captured while a test runs.
class SeamEntryTest : public ::testing::Test {
protected:
    void SetUp() override { ::testing::internal::CaptureStderr(); }
    void TearDown() override { ::testing::internal::GetCapturedStderr(); }
    // Everything written so far; the capture goes on.
    std::string Logged() {
        written_ += ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        return written_;
    }

    std::string written_;
};

std::string Line(const char* name) {
    return std::string("SeamEntry: ") + name + " is empty; its callers give their quiet result\n";
}

TEST_F(SeamEntryTest, EmptyEntriesGiveTheQuietResultAndAreLoggedOncePerName) {
    EmptyTable table;
    EXPECT_EQ(table.add(2, 3), 0);
    int out = 7;
    table.touch(out);
    EXPECT_EQ(out, 7);
    EXPECT_FALSE(table.atom().IsValid());
    EXPECT_EQ(table.text(), nullptr);
    EXPECT_EQ(table.real(), 0.0f);
    // Asking whether an entry is there counts as reaching for it.
    EXPECT_FALSE(table.flag);

    // Again, through the same table, a copy and a new table: no more lines.
    EXPECT_EQ(table.add(4, 5), 0);
    const EmptyTable copy = table;
    EXPECT_FALSE(copy.add);
    EXPECT_FALSE(EmptyTable().flag());
    EXPECT_EQ(Logged(), Line("EmptyTable::add") + Line("EmptyTable::touch") +
                            Line("EmptyTable::atom") + Line("EmptyTable::text") +
                            Line("EmptyTable::real") + Line("EmptyTable::flag"));
}

TEST_F(SeamEntryTest, FilledEntriesForwardAndTheTableListsItsEntriesSilently) {
    FilledTable table;
    table.add = [](int a, int b) { return a + b; };
    table.touch = [](int& out) { out = 11; };
    ASSERT_TRUE(table.add);
    EXPECT_EQ(table.add(2, 3), 5);
    int out = 0;
    table.touch(out);
    EXPECT_EQ(out, 11);

    const std::vector<SeamEntryState> entries = SeamEntries(table);
    ASSERT_EQ(entries.size(), 3u);
    const std::pair<std::string, bool> expected[] = {
        {"FilledTable::add", true}, {"FilledTable::touch", true}, {"FilledTable::flag", false}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first);
        EXPECT_EQ(entries[i].filled, expected[i].second) << entries[i].name;
    }
    EXPECT_FALSE(table.flag.IsFilled());
    EXPECT_EQ(Logged(), "");

    // Emptied again, the entry keeps its name.
    table.add = nullptr;
    EXPECT_EQ(table.add(2, 3), 0);
    EXPECT_EQ(Logged(), Line("FilledTable::add"));
}

}  // namespace
