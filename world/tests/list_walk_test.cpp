#include "world/list_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A list of named entries as the walks read it, counting the entries read.
class Names {
public:
    explicit Names(std::string names) : entries_(names.begin(), names.end()) {}

    int Count() const { return static_cast<int>(entries_.size()); }
    char operator[](int i) const {
        ++reads_;
        return entries_[static_cast<size_t>(i)];
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    void Remove(char name) { std::erase(entries_, name); }
    void Add(char name) { entries_.push_back(name); }
    std::string Text() const { return std::string(entries_.begin(), entries_.end()); }
    long Reads() const { return reads_; }

private:
    std::vector<char> entries_;
    mutable long reads_ = 0;
};

struct WalkCase {
    const char* what;
    std::string list;
    // What the visit of an entry does to the list: "-x" takes x out, "+x" adds x
    // last, for each entry named before the colon ("a:-b+z c:-a").
    std::string changes;
    std::string visited;
    std::string after;
};

// Applies the changes of `rule` named for `entry`.
void Change(Names& list, char entry, const std::string& rule) {
    for (size_t at = 0; at + 1 < rule.size(); ++at) {
        if (rule[at] != entry || rule[at + 1] != ':') continue;
        for (size_t k = at + 2; k + 1 < rule.size() && rule[k] != ' '; k += 2) {
            if (rule[k] == '-') list.Remove(rule[k + 1]);
            if (rule[k] == '+') list.Add(rule[k + 1]);
        }
    }
}

TEST(WalkForward, VisitsTheEntriesOfItsStartThatAreStillListedInOrder) {
    const WalkCase cases[] = {
        {"nothing changes", "abcd", "", "abcd", "abcd"},
        {"an entry leaves in its own visit", "abcd", "b:-b", "abcd", "acd"},
        {"every entry leaves in its own visit", "abcd", "a:-a b:-b c:-c d:-d", "abcd", ""},
        {"a later entry leaves before its turn", "abcd", "a:-c", "abd", "abd"},
        {"every later entry leaves in the first visit", "abcdef", "a:-b-c-d-e-f", "a", "a"},
        {"earlier entries leave", "abcdef", "d:-a-b-c", "abcdef", "def"},
        {"entries before and after leave", "abcdefg", "c:-a-e-b", "abcdfg", "cdfg"},
        {"what is added waits for the next pass", "abc", "a:+x b:+y", "abc", "abcxy"},
        {"added and taken out together", "abcd", "b:-c+x-a", "abd", "bdx"},
        {"the last entry leaves with the others", "abc", "a:-c b:-a-b", "ab", ""},
    };
    for (const WalkCase& c : cases) {
        Names list(c.list);
        std::string visited;
        world::WalkForward(list, [&](char entry) {
            visited += entry;
            Change(list, entry, c.changes);
        });
        EXPECT_EQ(visited, c.visited) << c.what;
        EXPECT_EQ(list.Text(), c.after) << c.what;
    }
}

// A pass whose early visits take out most of the entries after them reads each
// entry a bounded number of times, not once for every entry that left.
TEST(WalkForward, ReadsAboutOnceAnEntryWhateverTheVisitsTakeOut) {
    for (const int n : {1000, 4000}) {
        std::vector<int> values(static_cast<size_t>(n));
        std::vector<int*> start;
        for (int& v : values)
            start.push_back(&v);
        struct Pointers {
            std::vector<int*> entries;
            mutable long reads = 0;
            int Count() const { return static_cast<int>(entries.size()); }
            int* operator[](int i) const {
                ++reads;
                return entries[static_cast<size_t>(i)];
            }
            auto begin() const { return entries.begin(); }
            auto end() const { return entries.end(); }
        } list{start};
        int visits = 0;
        world::WalkForward(list, [&](int* entry) {
            ++visits;
            // The first tenth of the entries each take out nine entries at the
            // far end, and every visited entry takes out the one after it.
            if (visits <= n / 10) {
                for (int k = 0; k < 9 && list.entries.size() > 1; ++k)
                    list.entries.pop_back();
            }
            const auto at = std::find(list.entries.begin(), list.entries.end(), entry);
            if (at != list.entries.end() && at + 1 != list.entries.end())
                list.entries.erase(at + 1);
        });
        EXPECT_GT(visits, 0);
        EXPECT_LT(list.reads, 8L * n) << n << " entries";
    }
}

}  // namespace
