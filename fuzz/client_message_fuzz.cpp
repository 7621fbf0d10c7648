// Every client message the game shell takes, through the message callback of the
// demo game running in the stand-in engine with the client connected. The first byte
// picks the id with its low seven bits (10 panel request, 11 input event, 12 pointer
// pick, 13 button pick, 14 console click, 128 to 130, 200, 10001, 10003) and with its
// top bit whether a frame runs after the message (the client then takes what the
// game sent); the message is that id as a uint32 and the rest of the input.
//
// One game serves the whole run (the module joins one engine per process), so an
// input meets the state the inputs before it left.

#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/client/engine_client_host.h"
#include "platform/client/game_client.h"
#include "platform/engine/engine.h"
#include "shell/game/game_session.h"
#include "testing/game/module_engine.h"
#include "testing/temp_folder.h"

namespace {

struct Game {
    test_support::TempWorkingFolder folder{"duskwold_fuzz_game"};
    platform::engine::Engine* engine = nullptr;
    EngineClient client = 0;
    std::unique_ptr<platform::client::EngineClientHost> host;
    std::unique_ptr<platform::client::GameClient> gameClient;
    int worldEntries = 0;

    Game() {
        test_support::CopyUnplayedGame(DEMO_GAME_DIR, folder.Path());
        engine = &test_support::ModuleEngine(folder.Path().string());
        engine->GetServer().SetWorldEntryListener([this](EngineClient) { ++worldEntries; });
        engine->InitializeServer();
        client = engine->ConnectClient();
        host = std::make_unique<platform::client::EngineClientHost>(*engine, client);
        gameClient = std::make_unique<platform::client::GameClient>(*host);
        for (int i = 0; i < 20 && GameSession::Instance().State() != kSessionRunning; ++i)
            Frame();
    }
    ~Game() {
        engine->DisconnectClient(client);
        engine->TerminateServer();
        engine->GetServer().SetWorldEntryListener({});
    }
    void Frame() {
        engine->RunFrame(0.1f);
        for (; worldEntries > 0; --worldEntries)
            host->NoteWorldEntered();
        gameClient->Poll();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 1) return 0;
    static const uint32_t kIds[] = {10, 11, 12, 13, 14, 128, 129, 130, 200, 10001, 10003};
    static Game game;
    const uint32_t id = kIds[(data[0] & 0x7F) % (sizeof kIds / sizeof kIds[0])];
    std::vector<uint8_t> message = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
    message.insert(message.end(), data + 1, data + size);
    game.engine->DeliverClientMessage(game.client, message,
                                      static_cast<uint32_t>(message.size() * 8));
    if ((data[0] & 0x80) != 0) game.Frame();
    return 0;
}
