// The engine's side of the game: clients told to the shell, their moves between
// worlds queued until the module's call returns, and client messages delivered at the
// start of a frame before the shell's update.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "testing/quiet_server_shell.h"

namespace platform::engine {
namespace {

// A shell that logs what the engine calls and can start a world from its callbacks.
class LoggingShell final : public test_support::QuietServerShell {
public:
    explicit LoggingShell(Server& server) : server_(server) {}

    const char* GetClassName() const override { return "LoggingShell"; }
    uint32_t OnServerInitialized() override { return Note("init"), 0; }
    void OnServerTerm() override { Note("term"); }
    void OnRemoveClient(EngineClient c) override { Note("remove " + std::to_string(c)); }
    void OnAddClient(EngineClient c) override {
        Note("add " + std::to_string(c));
        if (startWorldOnAdd) StartWorld();
    }
    void PostStartWorld() override { Note("post"); }
    void PreStartWorld(uint8_t) override { Note("pre"); }
    void OnClientEnterWorld(EngineClient c, void*, uint32_t) override {
        Note("enter " + std::to_string(c));
        if (startWorldOnEnter) StartWorld();
    }
    void OnClientExitWorld(EngineClient c) override { Note("exit " + std::to_string(c)); }
    void OnMessage(EngineClient c, ILTMessageRead* message) override {
        Note("message " + std::to_string(c) + " " + std::to_string(message->ReadBits(8)));
        if (startWorldOnMessage) StartWorld();
        Note("message done");
    }
    void Update(float) override { Note("update"); }

    void StartWorld() {
        if (server_.LoadWorld("worlds/empty", 1) == kEngineOk) server_.RunWorld();
    }
    void Note(const std::string& text) { calls.push_back(text); }

    bool startWorldOnAdd = false;
    bool startWorldOnMessage = false;
    bool startWorldOnEnter = false;
    std::vector<std::string> calls;

private:
    Server& server_;
};

class ClientMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.Files().AddRoot(TESTDATA_DIR);
        engine_.Master().AddImplementation(&shell_, kServerShellName, kServerShellVersion);
        server_.SetWorldEntryListener([this](EngineClient c) { entries_.push_back(c); });
    }
    void TearDown() override { engine_.Master().RemoveImplementation(&shell_, kServerShellName); }

    Engine engine_;
    Server& server_ = engine_.GetServer();
    LoggingShell shell_{server_};
    std::vector<EngineClient> entries_;
};

TEST_F(ClientMovesTest, ClientsEnterAndReenterAfterTheCallbackThatStartedTheWorld) {
    shell_.startWorldOnAdd = true;
    EXPECT_EQ(engine_.InitializeServer(), 0u);
    const EngineClient client = engine_.ConnectClient();
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{"init", "add 1", "pre", "post", "enter 1"}));
    EXPECT_TRUE(server_.IsClientInWorld(client));
    EXPECT_EQ(entries_, (std::vector<EngineClient>{client}));

    // A message starts a new world: the client leaves and enters once the message's
    // call has returned. Queued messages come before the frame's update.
    shell_.calls.clear();
    shell_.startWorldOnMessage = true;
    engine_.QueueClientMessage(client, {7}, 8);
    EXPECT_TRUE(shell_.calls.empty());
    engine_.RunFrame(0.05f);
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{"message 1 7", "pre", "post", "message done",
                                                      "exit 1", "enter 1", "update"}));
    EXPECT_EQ(entries_.size(), 2u);

    // A client that is only a message sink (AddClient) neither is told to the shell
    // nor follows the worlds; a connected one leaves its world before it goes.
    const EngineClient sink = server_.AddClient();
    shell_.calls.clear();
    shell_.StartWorld();
    engine_.DisconnectClient(client);
    engine_.TerminateServer();
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{"pre", "post", "exit 1", "enter 1", "exit 1",
                                                      "remove 1", "term"}));
    EXPECT_FALSE(server_.HasClient(client));
    EXPECT_FALSE(server_.IsClientInWorld(sink));

    // Messages of a client that went are not delivered.
    shell_.calls.clear();
    engine_.QueueClientMessage(client, {1}, 8);
    engine_.RunFrame(0.05f);
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{"update"}));
}

TEST_F(ClientMovesTest, AShellThatStartsAWorldOnEveryEntryIsStopped) {
    engine_.InitializeServer();
    const EngineClient client = engine_.ConnectClient();
    shell_.startWorldOnEnter = true;
    shell_.StartWorld();
    EXPECT_EQ(entries_.size(), 8u);
    ASSERT_FALSE(server_.ConsoleLines().empty());
    EXPECT_NE(server_.ConsoleLines().back().find("moves stop"), std::string::npos);
    // The engine is usable afterwards.
    shell_.startWorldOnEnter = false;
    shell_.StartWorld();
    EXPECT_TRUE(server_.IsClientInWorld(client));
}

}  // namespace
}  // namespace platform::engine
