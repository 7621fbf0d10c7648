// Player shells and their manager: order by client id, removal, the ping refresh, the
// engine object and the replicated client id, the flag table.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/plugin_mng.h"
#include "shell/player_shell.h"
#include "shell/tests/test_engine.h"

namespace {

// Engine clients for one test, and a manager installed as the global one.
class PlayerShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEngine();
        ThePlayerShellMng = &manager_;
    }
    // The order matters. Deleting a shell takes it out of the manager and clears its client's user
    // data, so the shells go while the global pointer and the clients still exist.
    void TearDown() override {
        manager_.DeleteAll();
        ThePlayerShellMng = nullptr;
        for (EngineClient client : clients_)
            server_.RemoveClient(client);
    }

    EngineClient AddClient() {
        // Each client is remembered so that TearDown can remove it.
        clients_.push_back(server_.AddClient());
        return clients_.back();
    }
    // A new shell for the client, as the server shell makes it.
    APlayerShellBase* NewShell(EngineClient client) {
        APlayerShellBase* shell = manager_.CreateShell(nullptr);
        // The client has to be set before the shell is added to a manager, because the list is
        // sorted and checked for duplicates by client id.
        if (shell != nullptr) shell->SetClient(client);
        return shell;
    }

    platform::engine::Server& server_ = TestEngine().GetServer();
    APlayerShellMng manager_;
    std::vector<EngineClient> clients_;
};

TEST_F(PlayerShellTest, ShellsStaySortedByClientIdAndIdsAreUnique) {
    const EngineClient low = AddClient();
    const EngineClient middle = AddClient();
    const EngineClient high = AddClient();
    APlayerShellBase* a = NewShell(middle);
    APlayerShellBase* b = NewShell(low);
    APlayerShellBase* c = NewShell(high);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // Added as middle, low, high, so keeping the order of arrival would fail.
    manager_.AddPlayer(a);
    manager_.AddPlayer(b);
    manager_.AddPlayer(c);
    ASSERT_EQ(manager_.GetCount(), 3);
    EXPECT_EQ(manager_.GetPlayer(0), b);
    EXPECT_EQ(manager_.GetPlayer(1), a);
    EXPECT_EQ(manager_.GetPlayer(2), c);
    EXPECT_EQ(manager_.GetClientAt(2), high);

    // A second shell with a listed id is not added; the first one stays.
    APlayerShellBase* again = NewShell(middle);
    manager_.AddPlayer(again);
    EXPECT_EQ(manager_.GetCount(), 3);
    EXPECT_EQ(manager_.FindById(static_cast<int32_t>(middle)), a);
    EXPECT_EQ(manager_.GetClientOf(static_cast<int32_t>(middle)), middle);
    // An unknown id gives client 0, and a null shell below.
    EXPECT_EQ(manager_.GetClientOf(-5), 0u);
    EXPECT_EQ(manager_.FindById(-5), nullptr);
    // The unlisted twin goes without taking the listed shell's entry.
    manager_.RemovePlayer(again, true);
    EXPECT_EQ(manager_.GetCount(), 3);
    // Both shells carry this id, so a removal that went by id alone would have taken a.
    EXPECT_EQ(manager_.FindById(static_cast<int32_t>(middle)), a);

    // Removing nothing changes nothing.
    manager_.RemovePlayer(nullptr, true);
    EXPECT_EQ(manager_.GetCount(), 3);

    // A shell that goes leaves the manager, the others keep their order.
    delete b;
    ASSERT_EQ(manager_.GetCount(), 2);
    EXPECT_EQ(manager_.GetPlayer(0), a);
    EXPECT_EQ(manager_.GetPlayer(1), c);
    // With two shells left, index 2 is just past the end and gives null.
    EXPECT_EQ(manager_.GetPlayer(2), nullptr);
}

TEST_F(PlayerShellTest, CreatedShellIsInitialisedAndClearsTheClientsUserData) {
    const EngineClient client = AddClient();
    APlayerShellBase* shell = NewShell(client);
    ASSERT_NE(shell, nullptr);
    // No class name was passed, so this is the default class.
    EXPECT_STREQ(shell->ClassNameText(), "APlayerShellBase");
    EXPECT_STREQ(shell->PluginNameText(), "PlayerShellPlugin");
    // Just the two lowest bits are tested; the others are left open.
    EXPECT_EQ(shell->Flags() & 3, 3);
    // The ping is -1 until it has been read once.
    EXPECT_EQ(shell->GetPing(), -1.0f);
    EXPECT_FALSE(shell->IsActive());
    shell->SetName("Edrith");
    EXPECT_STREQ(shell->GetName(), "Edrith");
    // The client's user data points at the shell, so the shell must clear it on deletion or the
    // client would keep a dangling pointer.
    server_.SetClientUserData(client, shell);
    delete shell;
    EXPECT_EQ(server_.GetClientUserData(client), nullptr);

    // An unknown class name gives null, which is why NewShell checks before setting the client.
    EXPECT_EQ(manager_.CreateShell("NoSuchShell"), nullptr);
}

TEST_F(PlayerShellTest, PingIsReadAtMostOncePerInterval) {
    const EngineClient client = AddClient();
    // The test owns the shell. It leaves the manager when it is deleted at the end of the body, so
    // DeleteAll in TearDown does not delete it a second time.
    std::unique_ptr<APlayerShellBase> shell(NewShell(client));
    ASSERT_NE(shell, nullptr);
    server_.AdvanceTime(1.0f);
    server_.SetClientPing(client, 0.1f);
    shell->Refresh();
    EXPECT_FLOAT_EQ(shell->GetPing(), 0.1f);
    server_.SetClientPing(client, 0.2f);
    // The clock is now at 1.4, only 0.4 after the reading at 1.0, so the old ping must stay.
    server_.AdvanceTime(0.4f);
    shell->Refresh();
    EXPECT_FLOAT_EQ(shell->GetPing(), 0.1f);
    // At 1.5 half a second has passed and the new value is due.
    server_.AdvanceTime(0.1f);
    manager_.AddPlayer(shell.get());
    // The frame time passed is 0, so the elapsed time has to come from the server's clock.
    manager_.Update(0.0f);
    EXPECT_FLOAT_EQ(shell->GetPing(), 0.2f);
}

TEST_F(PlayerShellTest, EngineObjectComesAndGoesWithTheWorld) {
    const EngineClient client = AddClient();
    std::unique_ptr<APlayerShellBase> shell(NewShell(client));
    ASSERT_NE(shell, nullptr);
    const int field = APlayerShellBase::ClientIdField();
    ASSERT_GT(field, 0);

    shell->CreateEngineObject();
    shell->Activate(0);
    // The handle is kept in a local because the shell sets its own to 0 on release, and the server
    // is asked about the old one afterwards.
    const EngineHandle object = shell->GetEngineObject();
    ASSERT_NE(object, 0u);
    const platform::engine::ServerObject* entry = server_.FindObject(object);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->record->objectType, 10);
    EXPECT_EQ(entry->flags[0], 1u);
    EXPECT_TRUE(shell->IsActive());

    // Marked as arrived by hand, to show that the release takes the mark back. A later object must
    // not pass for one whose client id is already known.
    shell->Watcher(field)->SetArrived(true);
    shell->ReleaseEngineObject();
    EXPECT_EQ(shell->GetEngineObject(), 0u);
    EXPECT_EQ(server_.FindObject(object), nullptr);
    EXPECT_FALSE(shell->IsActive());
    EXPECT_FALSE(shell->HasEntered());
    EXPECT_FALSE(shell->Watcher(field)->Arrived());
    // Releasing again finds nothing to remove.
    shell->ReleaseEngineObject();
    EXPECT_EQ(shell->GetEngineObject(), 0u);
}

TEST_F(PlayerShellTest, ClientIdIsAskedForAgainWhileUnset) {
    // Made directly, without a manager or a client, so its id is unset.
    APlayerShellBase shell;
    const int field = APlayerShellBase::ClientIdField();
    // The result 1 asks for the field again; another field's index gives 0 even while the id is
    // unset.
    EXPECT_EQ(shell.OnFieldChanged(field), 1);
    EXPECT_EQ(shell.OnFieldChanged(field + 1), 0);
    shell.SetClient(AddClient());
    EXPECT_EQ(shell.OnFieldChanged(field), 0);
}

TEST(PlayerFlagTableTest, OnlyIndicesOfTheTableChange) {
    PlayerFlagTable flags;
    flags.Set(0, 1);
    flags.Set(1023, 1);
    // The valid indices are 0 to 1023. Writes just outside at either end are dropped, and reads
    // there give 0.
    flags.Set(1024, 1);
    flags.Set(-1, 1);
    EXPECT_EQ(flags.Get(0), 1);
    EXPECT_EQ(flags.Get(1023), 1);
    EXPECT_EQ(flags.Get(1024), 0);
    EXPECT_EQ(flags.Get(-1), 0);
    flags.Set(1023, 0);
    EXPECT_EQ(flags.Get(1023), 0);
}

}  // namespace
