/*
 * Runs the game on a copied folder with one client; world entries counted by the listener pass to
 * the client host after each engine frame, before the client polls.
 */
#include "fuzz/demo_game.h"

#include "shell/game/game_session.h"
#include "testing/game/module_engine.h"

namespace fuzz {

DemoGame::DemoGame(const char* stem) : folder_(stem) {
    test_support::CopyUnplayedGame(DEMO_GAME_DIR, folder_.Path());
    engine_ = &test_support::ModuleEngine(folder_.Path().string());
    engine_->GetServer().SetWorldEntryListener([this](EngineClient) { ++worldEntries_; });
    engine_->InitializeServer();
    client_ = engine_->ConnectClient();
    host_ = std::make_unique<platform::client::EngineClientHost>(*engine_, client_);
    gameClient_ = std::make_unique<platform::client::GameClient>(*host_);
    // Gives up after 20 frames of 0.1, so the session may still not be running.
    for (int i = 0; i < 20 && GameSession::Instance().State() != kSessionRunning; ++i)
        Frame();
}

DemoGame::~DemoGame() {
    engine_->DisconnectClient(client_);
    engine_->TerminateServer();
    // The listener captures `this`, so it must not outlive the object.
    engine_->GetServer().SetWorldEntryListener({});
}

void DemoGame::Frame() {
    engine_->RunFrame(0.1f);
    for (; worldEntries_ > 0; --worldEntries_)
        host_->NoteWorldEntered();
    gameClient_->Poll();
}

}  // namespace fuzz
