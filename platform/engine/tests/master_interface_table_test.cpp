/*
 * A table joins holders, which ask for an interface by name and version, with the implementations
 * registered under that name, and writes the current implementation into each matching holder. The
 * tests read the holders' values after additions, removals, a merge and the table's destruction.
 * The table works on the addresses of the callers' objects, so the order in which these locals are
 * removed and destroyed matters.
 */
#include "platform/engine/master_interface_table.h"

#include <gtest/gtest.h>

#include "testing/interface_doubles.h"

namespace platform::engine {

namespace {

using Impl = test_support::NamedImplementation;
using Holder = test_support::ValueHolder;

TEST(MasterInterfaceTable, HoldersFollowTheCurrentImplementation) {
    MasterInterfaceTable table;
    Holder early("IThing.Default", 3);
    table.AddHolder(&early);
    Impl b("B"), a("A");
    table.AddImplementation(&b, "IThing.Default", 3);
    EXPECT_EQ(early.value, &b);
    table.AddImplementation(&a, "IThing.Default", 3);
    EXPECT_EQ(early.value, &a);  // the latest is current
    Holder late("IThing.Default", 3);
    table.AddHolder(&late);
    EXPECT_EQ(late.value, &a);

    // Implementations of one name stack up: without the latest, the earlier one is current again,
    // and the holders become null once none is left.
    table.RemoveImplementation(&a, "IThing.Default");
    EXPECT_EQ(early.value, &b);
    table.RemoveImplementation(&b, "IThing.Default");
    EXPECT_EQ(early.value, nullptr);
    EXPECT_EQ(late.value, nullptr);
    table.RemoveHolder(&early);
    table.RemoveHolder(&late);
    EXPECT_TRUE(table.IsEmpty());
}

TEST(MasterInterfaceTable, AnotherVersionIsDroppedAndTheFirstNameRecorded) {
    MasterInterfaceTable table;
    Impl server("Server");
    table.AddImplementation(&server, "ILTServer.Default", 202);
    // Of two differing versions the one that comes second is dropped: here the holder (201 against
    // 202), below the implementation (2 against 1). The removals at the end cover the two entries
    // that stayed.
    Holder wrong("ILTServer.Default", 201);
    table.AddHolder(&wrong);
    EXPECT_EQ(wrong.value, nullptr);
    Holder other("IOther.Default", 1);
    table.AddHolder(&other);
    table.AddImplementation(&server, "IOther.Default", 2);
    EXPECT_TRUE(table.HasMismatch());
    EXPECT_STREQ(table.MismatchName(), "ILTServer.Default");
    table.RemoveHolder(&other);
    table.RemoveImplementation(&server, "ILTServer.Default");
}

TEST(MasterInterfaceTable, MergeTakesOverAnotherTablesHoldersAndImplementations) {
    auto* other = new MasterInterfaceTable;  // stands for the module's own table
    Holder holder("ILTServer.Default", 202);
    other->AddHolder(&holder);
    Impl shell("Shell");
    other->AddImplementation(&shell, "IServerShell.Default", 2);

    MasterInterfaceTable master;
    Impl server("Server");
    master.AddImplementation(&server, "ILTServer.Default", 202);
    master.MergeFrom(other);
    EXPECT_EQ(holder.value, &server);
    EXPECT_EQ(master.Find("IServerShell.Default"), &shell);
    EXPECT_EQ(other->Entries()->At(0) != nullptr, true);
    // The master has to work without its source, so the removals below run after the deletion.
    delete other;

    master.RemoveHolder(&holder);
    master.RemoveImplementation(&shell, "IServerShell.Default");
    master.RemoveImplementation(&server, "ILTServer.Default");
}

TEST(MasterInterfaceTable, DestroyingTheTableClearsHoldersAndReferences) {
    Holder holder("ILTServer.Default", 202);
    TrackedRef ref;
    {
        MasterInterfaceTable master;
        // Locals end in reverse order, so server is gone before master's destructor runs; clearing
        // the holders must not call into the implementation.
        Impl server("Server");
        master.AddImplementation(&server, "ILTServer.Default", 202);
        master.AddHolder(&holder);
        ref.Attach(&master);
        EXPECT_EQ(holder.value, &server);
    }
    EXPECT_EQ(holder.value, nullptr);
    EXPECT_EQ(ref.target, nullptr);
}

}  // namespace
}  // namespace platform::engine
