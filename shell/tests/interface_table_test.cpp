/*
 * Exercises the table that pairs interface holders with implementations by name and version. A
 * holder receives a pointer once a matching implementation is current, whichever side was
 * registered first; further tests cover which implementation becomes current, when entries vanish,
 * how selectors are consulted and what a merge moves. The table works with pointers to objects
 * owned by the test, so a test takes them out again before they die.
 */
#include "shell/engine_interface_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/interface_doubles.h"

namespace {

using Impl = test_support::NamedImplementation;
using Holder = test_support::ValueHolder;

// Records the calls it gets and leaves the entry alone, so a change of the current implementation
// in a test comes from the table itself. Attach answers 7, a value that differs from Reselect's
// other answers here.
struct Selector final : InterfaceSelector {
    Selector(const char* name, uint32_t version) : InterfaceSelector(name, version) {}
    void Choose(InterfaceImplementation* implementation, InterfaceEntry*) override {
        chosen.push_back(implementation);
    }
    void Forget(InterfaceImplementation* implementation, InterfaceEntry*) override {
        forgotten.push_back(implementation);
    }
    int32_t Attach(InterfaceEntry*) override { return 7; }
    std::vector<InterfaceImplementation*> chosen;
    std::vector<InterfaceImplementation*> forgotten;
};

// A table of the test's own, destroyed through its Destroy operation.
struct Table {
    // Locals declared after the table die before it, so they must be removed by hand first;
    // Destroy would otherwise run on a table still pointing at them.
    InterfaceTable* table = new InterfaceTable;
    ~Table() { table->Destroy(); }
    InterfaceTable* operator->() { return table; }
};

TEST(InterfaceTable, HolderGetsTheImplementationWhetherItCameBeforeOrAfter) {
    Table t;
    Holder before("IThing.Default", 1);
    t->AddHolder(&before);
    Impl thing("Thing");
    t->AddImplementation(&thing, "IThing.Default", 1);
    EXPECT_EQ(before.value, &thing);
    Holder after("IThing.Default", 1);
    t->AddHolder(&after);
    EXPECT_EQ(after.value, &thing);
    t->RemoveHolder(&before);
    t->RemoveHolder(&after);
    t->RemoveImplementation(&thing, "IThing.Default");
}

// Without a selector the newest addition becomes current, here A after B and C. When the current
// one goes, the first in class name order replaces it: B out of {B, C}, though C was added later.
TEST(InterfaceTable, LatestIsCurrentAndTheLowestClassNameFollowsItOut) {
    Table t;
    Holder holder("IThing.Default", 1);
    t->AddHolder(&holder);
    Impl b("B"), c("C"), a("A");
    t->AddImplementation(&b, "IThing.Default", 1);
    t->AddImplementation(&c, "IThing.Default", 1);
    t->AddImplementation(&a, "IThing.Default", 1);
    EXPECT_EQ(holder.value, &a);
    t->RemoveImplementation(&a, "IThing.Default");
    EXPECT_EQ(holder.value, &b);  // lowest class name, not the one before
    t->RemoveImplementation(&c, "IThing.Default");
    EXPECT_EQ(holder.value, &b);  // not current: nothing changes
    t->RemoveImplementation(&b, "IThing.Default");
    EXPECT_EQ(holder.value, nullptr);
    t->RemoveHolder(&holder);
    EXPECT_TRUE(t->IsEmpty());
}

TEST(InterfaceTable, AVersionMismatchIsRecordedOnceAndLeavesTheHolderEmpty) {
    Table t;
    Impl server("Server");
    t->AddImplementation(&server, "ILTServer.Default", 202);
    Holder old("ILTServer.Default", 200);
    t->AddHolder(&old);
    EXPECT_EQ(old.value, nullptr);
    EXPECT_TRUE(t->HasMismatch());
    EXPECT_STREQ(t->MismatchName(), "ILTServer.Default");
    Holder other("IOther.Default", 1);
    t->AddHolder(&other);
    // Version 5 does not fit the waiting holder's version 1: a second mismatch, under another
    // name.
    t->AddImplementation(&server, "IOther.Default", 5);
    EXPECT_STREQ(t->MismatchName(), "ILTServer.Default");  // only the first
    t->RemoveHolder(&old);  // not in the entry: nothing but the empty test
    // The entry survives because the server implementation is still in it.
    EXPECT_NE(t->FindEntry("ILTServer.Default"), nullptr);
    t->RemoveHolder(&other);
    t->RemoveImplementation(&server, "ILTServer.Default");
}

TEST(InterfaceTable, AnEntryWithNothingLeftIsRemoved) {
    Table t;
    Holder holder("IThing.Default", 1);
    t->AddHolder(&holder);
    Impl thing("Thing");
    t->AddImplementation(&thing, "IThing.Default", 1);
    t->RemoveImplementation(&thing, "IThing.Default");
    EXPECT_EQ(t->EntryCount(), 1u);  // the holder still waits
    t->RemoveHolder(&holder);
    EXPECT_EQ(t->FindIndex("IThing.Default"), -1);
    EXPECT_TRUE(t->IsEmpty());
}

TEST(InterfaceTable, EntriesStaySortedAndAreFoundByBisection) {
    Table t;
    std::vector<std::string> names;
    // 7919 shares no factor with 1000, so the 40 numbers differ: 0, 919, 838, 757 and so on. Their
    // digit counts vary too, and text order puts I109 before I28.
    for (int i = 0; i < 40; ++i)
        names.push_back("I" + std::to_string(i * 7919 % 1000) + ".Default");
    std::vector<std::unique_ptr<Holder>> holders;
    std::vector<std::string> shuffled = names;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    for (const std::string& name : shuffled) {
        holders.push_back(std::make_unique<Holder>(name.c_str(), 1));
        t->AddHolder(holders.back().get());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(t->EntryCount(), names.size());
    for (uint32_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(t->EntryAt(i)->name, names[i]);
        EXPECT_EQ(t->FindIndex(names[i].c_str()), static_cast<int32_t>(i));
    }
    // Three misses: a name that falls between entries, one before the first and one after the
    // last.
    EXPECT_EQ(t->FindIndex("I500x.Default"), -1);
    EXPECT_EQ(t->FindIndex("A"), -1);
    EXPECT_EQ(t->FindIndex("Z"), -1);
    for (auto& holder : holders)
        t->RemoveHolder(holder.get());
    EXPECT_TRUE(t->IsEmpty());
}

// M is added twice as two objects, and both are kept: equal class names do not replace each other.
// Their mutual order is not tested.
TEST(InterfaceTable, ImplementationsAreKeptInClassNameOrder) {
    Table t;
    std::vector<std::unique_ptr<Impl>> impls;
    for (const char* n : {"M", "C", "X", "A", "M", "Q", "B"}) {
        impls.push_back(std::make_unique<Impl>(n));
        t->AddImplementation(impls.back().get(), "IThing.Default", 1);
    }
    InterfaceEntry* entry = t->FindEntry("IThing.Default");
    std::string order;
    for (uint32_t i = 0; i < entry->implementations.count; ++i) {
        order += static_cast<Impl*>(entry->implementations.At(i))->name;
    }
    EXPECT_EQ(order, "ABCMMQX");
    for (auto& impl : impls)
        t->RemoveImplementation(impl.get(), "IThing.Default");
    EXPECT_TRUE(t->IsEmpty());
}

TEST(InterfaceTable, TheActiveSelectorChoosesAndReselectAnswersByCase) {
    Table t;
    Selector selector("IThing.Default", 1);
    t->AddSelector(&selector);
    Holder holder("IThing.Default", 1);
    t->AddHolder(&holder);
    Impl a("A"), b("B");
    t->AddImplementation(&a, "IThing.Default", 1);  // the first becomes current anyway
    t->AddImplementation(&b, "IThing.Default", 1);
    EXPECT_EQ(holder.value, &a);
    // Choose is called for both additions, yet b does not become current because this selector
    // only records.
    EXPECT_EQ(selector.chosen, (std::vector<InterfaceImplementation*>{&a, &b}));
    t->RemoveImplementation(&b, "IThing.Default");
    EXPECT_EQ(selector.forgotten, (std::vector<InterfaceImplementation*>{&b}));

    EXPECT_EQ(t->Reselect(&selector), 7);
    Selector second("IThing.Default", 1);
    t->AddSelector(&second);
    // The selector added last is the active one, so the first now gets 4.
    EXPECT_EQ(t->Reselect(&selector), 4);  // no longer the active one
    Selector elsewhere("INone.Default", 1);
    EXPECT_EQ(t->Reselect(&elsewhere), 2);

    t->RemoveSelector(&second);
    t->RemoveSelector(&selector);
    EXPECT_EQ(t->Reselect(&selector), 3);  // the entry is left without selector
    t->RemoveImplementation(&a, "IThing.Default");
    t->RemoveHolder(&holder);
    EXPECT_TRUE(t->IsEmpty());
}

// The holder is added to source but removed from target, where the merge puts it. The two shells
// share a name but differ in version, 2 against 3, which is what target records as its mismatch.
TEST(InterfaceTable, MergeMovesEverythingAndTheOtherTableEndsEmpty) {
    Table source;
    Holder holder("IThing.Default", 1);
    source->AddHolder(&holder);
    Impl shell("Shell");
    source->AddImplementation(&shell, "IShell.Default", 2);
    Holder wrong("IShell.Default", 2);
    source->AddHolder(&wrong);

    Table target;
    Impl thing("Thing");
    target->AddImplementation(&thing, "IThing.Default", 1);
    Impl newerShell("Shell");
    target->AddImplementation(&newerShell, "IShell.Default", 3);  // another version
    target->MergeFrom(source.table);
    EXPECT_EQ(holder.value, &thing);
    EXPECT_TRUE(target->HasMismatch());
    EXPECT_STREQ(target->MismatchName(), "IShell.Default");
    // The entry itself stays in source without holders, so FindEntry must not return null here.
    EXPECT_EQ(source->FindEntry("IThing.Default")->holders.count, 0u);

    target->RemoveHolder(&holder);
    target->RemoveImplementation(&thing, "IThing.Default");
    target->RemoveImplementation(&newerShell, "IShell.Default");
    source->RemoveHolder(&wrong);
    source->RemoveImplementation(&shell, "IShell.Default");
}

// Uses a bare pointer because the test calls Destroy itself; the Table wrapper would call it a
// second time. The references outlive the table, which sets them to null, including the one
// attached twice.
TEST(InterfaceTable, DestroyingATableClearsItsReferences) {
    TrackedRef first;
    TrackedRef second;
    auto* table = new InterfaceTable;
    first.Attach(table);
    second.Attach(table);
    second.Attach(table);  // re-attaching keeps one ring
    table->Destroy();
    EXPECT_EQ(first.target, nullptr);
    EXPECT_EQ(second.target, nullptr);
}

}  // namespace
