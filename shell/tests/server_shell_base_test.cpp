// The framework's server shell driven by the stand-in engine: clients and their player
// shells, world starts with the clients' moves, the framework's client messages, and
// the systems' life cycle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/message_plugins.h"
#include "shell/node_proxy.h"
#include "shell/player_shell.h"
#include "shell/scene_hooks.h"
#include "shell/server_shell_base.h"
#include "shell/systems.h"
#include "shell/tests/replication_support.h"
#include "shell/tests/test_engine.h"
#include "shell/wmessage.h"
#include "shell/wnode_mng.h"
#include "shell/world_loader.h"

namespace {

constexpr const char* kEmptyWorld = "worlds/nodeproxy_empty";

// The base shell with a record of the callbacks that matter here.
class RecordingShell final : public AServerShellBase {
public:
    const char* GetClassName() const override { return "RecordingShell"; }
    void PreStartWorld(uint8_t flag) override {
        calls.push_back("pre");
        AServerShellBase::PreStartWorld(flag);
    }
    void PostStartWorld() override {
        calls.push_back("post");
        AServerShellBase::PostStartWorld();
    }
    void OnClientEnterWorld(EngineClient client, void* data, uint32_t length) override {
        calls.push_back("enter");
        AServerShellBase::OnClientEnterWorld(client, data, length);
    }
    void OnClientExitWorld(EngineClient client) override {
        calls.push_back("exit");
        AServerShellBase::OnClientExitWorld(client);
    }
    int LoadWorld(const char* path) override {
        calls.push_back(std::string("load ") + path);
        return AServerShellBase::LoadWorld(path);
    }

    std::vector<std::string> calls;
};

// The shell registered as the engine's server shell and initialised, for one test.
class ServerShellBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.Master().AddImplementation(&shell_, kServerShellName, kServerShellVersion);
        ASSERT_EQ(engine_.InitializeServer(), 0u);
    }
    void TearDown() override {
        for (EngineClient client : clients_)
            engine_.DisconnectClient(client);
        // Whatever a test left: the last client out takes the systems down.
        if (ThePlayerShellMng != nullptr && ThePlayerShellMng->GetCount() == 0) {
            shell_.OnRemoveClient(0);
        }
        engine_.Master().RemoveImplementation(&shell_, kServerShellName);
    }

    EngineClient Connect() {
        clients_.push_back(engine_.ConnectClient());
        return clients_.back();
    }
    void Disconnect(EngineClient client) {
        engine_.DisconnectClient(client);
        std::erase(clients_, client);
    }
    APlayerShellBase* ShellOf(EngineClient client) {
        return static_cast<APlayerShellBase*>(engine_.GetServer().GetClientUserData(client));
    }
    void Send(EngineClient client, const Bytes& bytes) {
        engine_.DeliverClientMessage(client, bytes.data,
                                     static_cast<uint32_t>(bytes.data.size() * 8));
    }
    void StartWorld(const char* name) {
        ASSERT_EQ(engine_.GetServer().LoadWorld(name, 1), kEngineOk);
        engine_.GetServer().RunWorld();
    }

    platform::engine::Engine& engine_ = TestEngine();
    RecordingShell shell_;
    std::vector<EngineClient> clients_;
};

TEST_F(ServerShellBaseTest, ClientsGetShellsAndFollowTheWorlds) {
    EXPECT_EQ(TheServerShell, &shell_);
    const EngineClient client = Connect();
    APlayerShellBase* shell = ShellOf(client);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetClient(), client);
    EXPECT_EQ(shell->GetClientId(), static_cast<int32_t>(client));
    EXPECT_EQ(ThePlayerShellMng->FindById(shell->GetClientId()), shell);
    EXPECT_EQ(shell_.ObjectCount(), 0);

    // A world starts: PreStartWorld, PostStartWorld, then the client enters.
    StartWorld(kEmptyWorld);
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{"pre", "post", "enter"}));
    EXPECT_TRUE(shell_.IsWorldStarted());
    EXPECT_STREQ(shell_.WorldName().Text(), kEmptyWorld);
    EXPECT_NE(TheNodeProxyMng, nullptr);
    EXPECT_NE(TheWorldLoader, nullptr);
    EXPECT_TRUE(shell->IsActive());
    EXPECT_NE(shell->GetEngineObject(), 0u);
    EXPECT_EQ(engine_.GetServer().ClientViewObject(client), shell->GetEngineObject());
    EXPECT_EQ(shell_.ObjectCount(), 1);

    // The next world: the client leaves the old one and enters the new one.
    shell_.calls.clear();
    StartWorld(kEmptyWorld);
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{"pre", "post", "exit", "enter"}));
    EXPECT_EQ(shell_.ObjectCount(), 1);
    EXPECT_TRUE(shell->IsActive());
    EXPECT_NE(engine_.GetServer().FindObject(shell->GetEngineObject()), nullptr);

    // Flags of the client's shell.
    shell_.SetPlayerFlag(client, 1023);
    shell_.SetPlayerFlag(client, 1024);
    EXPECT_EQ(shell->PlayerFlags().Get(1023), 1);
    shell_.ClearPlayerFlag(client, 1023);
    EXPECT_EQ(shell->PlayerFlags().Get(1023), 0);
}

TEST_F(ServerShellBaseTest, TheLastClientTakesTheSystemsAndTheNextFindsThemAgain) {
    const EngineClient first = Connect();
    const EngineClient second = Connect();
    StartWorld(kEmptyWorld);
    Disconnect(first);
    // One player is left: everything stays.
    EXPECT_TRUE(SystemsExist());
    EXPECT_EQ(ThePlayerShellMng->GetCount(), 1);
    EXPECT_EQ(shell_.ObjectCount(), 1);

    Disconnect(second);
    EXPECT_FALSE(SystemsExist());
    EXPECT_EQ(ThePlayerShellMng, nullptr);
    EXPECT_EQ(TheNodeMng, nullptr);
    EXPECT_EQ(TheDistributionMng, nullptr);
    EXPECT_EQ(TheNodeProxyMng, nullptr);
    EXPECT_EQ(TheWorldLoader, nullptr);
    EXPECT_EQ(shell_.ObjectCount(), 0);

    // A client added later finds the systems again, and the world can start.
    const EngineClient third = Connect();
    EXPECT_TRUE(SystemsExist());
    ASSERT_NE(ShellOf(third), nullptr);
    EXPECT_EQ(ThePlayerShellMng->GetCount(), 1);
    EXPECT_EQ(shell_.LoadWorld(kEmptyWorld), WorldLoader::kLoaded);
    EXPECT_TRUE(engine_.GetServer().IsClientInWorld(third));
    EXPECT_TRUE(ShellOf(third)->IsActive());
}

TEST_F(ServerShellBaseTest, LoadWorldResetsTheWorldAndStartsItThroughTheEngine) {
    Connect();
    EXPECT_EQ(shell_.LoadWorld(kEmptyWorld), WorldLoader::kLoaded);
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{std::string("load ") + kEmptyWorld, "pre",
                                                      "post", "enter"}));
    ASSERT_NE(TheNetMessageSim, nullptr);
    ASSERT_NE(TheNetMessanger, nullptr);
    const int32_t firstSim = TheNetMessageSim->ObjectId();
    EXPECT_GE(firstSim, 0);

    // A new load makes the plug-ins of the new world; the old ones are gone.
    EXPECT_EQ(shell_.LoadWorld(kEmptyWorld), WorldLoader::kLoaded);
    ASSERT_NE(TheNetMessageSim, nullptr);
    EXPECT_NE(TheNetMessageSim->ObjectId(), firstSim);
    EXPECT_EQ(TheDistributionMng->FindObject(firstSim), nullptr);

    // A world the engine does not have: refused, the loader stays for the next one.
    shell_.calls.clear();
    EXPECT_EQ(shell_.LoadWorld("worlds/no_such_world"), WorldLoader::kLoadRefused);
    EXPECT_EQ(shell_.calls, (std::vector<std::string>{"load worlds/no_such_world"}));
    EXPECT_NE(TheWorldLoader, nullptr);
    EXPECT_STREQ(shell_.WorldName().Text(), kEmptyWorld);
}

TEST_F(ServerShellBaseTest, FrameworkMessagesAreRoutedAndBadOnesDropped) {
    const EngineClient client = Connect();
    StartWorld(kEmptyWorld);
    APlayerShellBase* shell = ShellOf(client);
    ASSERT_NE(shell, nullptr);
    const uint32_t id = static_cast<uint32_t>(shell->ObjectId());
    engine_.GetServer().TakeClientMessages(client);
    shell_.calls.clear();

    // 129 with any type byte, and 130, reach the shell as custom packet 0 (entered).
    Send(client, Bytes().U32(129).U8(77).U32(id).U8(0));
    EXPECT_TRUE(shell->HasEntered());
    shell->ReleaseEngineObject();
    Send(client, Bytes().U32(130).U32(id).U8(0));
    EXPECT_TRUE(shell->HasEntered());
    shell->ReleaseEngineObject();

    // 128/4: the shell answers a resend request with an update.
    Send(client, Bytes().U32(128).U8(4).U32(id).U8(1).U8(0));
    const auto sent = engine_.GetServer().TakeClientMessages(client);
    ASSERT_EQ(sent.size(), 1u);
    Wire wire(sent[0]);
    EXPECT_EQ(wire.U32(), 128u);
    EXPECT_EQ(wire.U8(), 1u);
    EXPECT_EQ(wire.U32(), id);

    // Truncated messages and unknown ids change nothing and send nothing.
    const std::vector<Bytes> dropped = {
        Bytes().U8(128),                      // not even an id
        Bytes().U32(128),                     // no sub-type
        Bytes().U32(129),                     // no type byte
        Bytes().U32(129).U8(0).U32(id),       // no packet type
        Bytes().U32(200).U16(20).U8('w'),     // string cut short
        Bytes().U32(10001).U16(0),            // node index cut short
        Bytes().U32(4242).U32(id),            // unknown id
        Bytes().U32(200).Str("../../etc/x"),  // outside the worlds
        Bytes().U32(200).Str("worlds/../../etc/x.dat"),
        Bytes().U32(200).Str("/worlds/a.dat"),
        Bytes().U32(200).Str("worlds/a.txt"),
        Bytes().U32(200).Str("worlds/.dat"),
        Bytes().U32(200).Str("worlds\\a.dat"),
    };
    for (const Bytes& bytes : dropped)
        Send(client, bytes);
    EXPECT_FALSE(shell->HasEntered());
    EXPECT_TRUE(engine_.GetServer().TakeClientMessages(client).empty());
    EXPECT_TRUE(shell_.calls.empty());

    // 200 with a world path loads it.
    Send(client, Bytes().U32(200).Str(std::string(kEmptyWorld) + ".dat"));
    ASSERT_FALSE(shell_.calls.empty());
    EXPECT_EQ(shell_.calls[0], std::string("load ") + kEmptyWorld + ".dat");
    EXPECT_TRUE(shell_.IsWorldStarted());
}

TEST(ClientWorldPathTest, OnlyWorldFilesInTheWorldsFolder) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"worlds/castle.dat", true},
        {"worlds/area/castle.dat", true},
        {"worlds/castle", false},
        {"worlds/.dat", false},
        {"worlds/..dat", false},
        {"worlds/a/../b.dat", false},
        {"../worlds/a.dat", false},
        {"/worlds/a.dat", false},
        {"worlds//a.dat", false},
        {"worlds/a/.dat", false},
        {"Worlds/a.dat", false},
        {"worlds\\a.dat", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AServerShellBase::IsClientWorldPath(c.path), c.accepted)
            << (c.path != nullptr ? c.path : "(null)");
    }
}

TEST_F(ServerShellBaseTest, EachFrameStepsTheSystems) {
    const EngineClient client = Connect();
    APlayerShellBase* shell = ShellOf(client);
    ASSERT_NE(shell, nullptr);
    engine_.GetServer().SetClientPing(client, 0.25f);
    const float before = TheGameTimer->GetTime();
    for (int i = 0; i < 12; ++i)
        engine_.RunFrame(0.05f);
    EXPECT_NEAR(TheGameTimer->GetTime() - before, 0.6f, 1e-4f);
    // The player shells were refreshed too.
    EXPECT_FLOAT_EQ(shell->GetPing(), 0.25f);
}

// The frame step of the scene's managers around the frame list: the controllers
// first, the models after the frame list, the triggers later.
std::vector<std::string> gSteps;

class StepEntry : public WFrameEntry {
public:
    void Step(float) override { gSteps.push_back("frames"); }
};

TEST_F(ServerShellBaseTest, TheFrameStepsTheScenesManagersAtTheirPlaces) {
    SceneHooks& hooks = GetSceneHooks();
    hooks.updateControllers = [](float frameTime) {
        gSteps.push_back("controllers " + std::to_string(frameTime));
    };
    hooks.syncModels = [] { gSteps.push_back("models"); };
    hooks.updateTriggers = [] { gSteps.push_back("triggers"); };
    ASSERT_NE(TheFrameList, nullptr);
    TheFrameList->Add(new StepEntry);
    shell_.Update(0.05f);
    hooks = SceneHooks();
    EXPECT_EQ(gSteps,
              (std::vector<std::string>{"controllers 0.050000", "frames", "models", "triggers"}));
}

TEST(ServerShellObjectListTest, RemoveKeepsOrderAndAnswersIndexOrCount) {
    RecordingShell shell;
    WObject a, b, c, other;
    EXPECT_EQ(shell.RemoveObject(&a), 0);
    EXPECT_EQ(shell.AddObject(&a), 0);
    EXPECT_EQ(shell.AddObject(&b), 1);
    EXPECT_EQ(shell.AddObject(&c), 2);
    EXPECT_EQ(shell.RemoveObject(&other), 3);
    EXPECT_EQ(shell.ObjectCount(), 3);
    EXPECT_EQ(shell.RemoveObject(&b), 1);
    ASSERT_EQ(shell.ObjectCount(), 2);
    EXPECT_EQ(shell.ObjectAt(0), &a);
    EXPECT_EQ(shell.ObjectAt(1), &c);
    EXPECT_EQ(shell.ObjectAt(2), nullptr);
}

}  // namespace
