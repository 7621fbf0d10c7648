#pragma once
// The demo game running in the stand-in engine with one client connected, for the
// targets that feed the running game: built in a copy of the demo game's folder
// (the working folder while it lives), run until the session runs.
//
// The module joins one engine per process, so a program has one such game.

#include <memory>

#include "platform/client/engine_client_host.h"
#include "platform/client/game_client.h"
#include "platform/engine/engine.h"
#include "testing/temp_folder.h"

namespace fuzz {

class DemoGame {
public:
    // `stem` names the temporary folder.
    explicit DemoGame(const char* stem);
    ~DemoGame();
    DemoGame(const DemoGame&) = delete;
    DemoGame& operator=(const DemoGame&) = delete;

    // One frame of the engine, then the client takes what the game sent.
    void Frame();

    const std::filesystem::path& Folder() const { return folder_.Path(); }
    platform::engine::Engine& Engine() { return *engine_; }
    EngineClient Client() const { return client_; }

private:
    test_support::TempWorkingFolder folder_;
    platform::engine::Engine* engine_ = nullptr;
    EngineClient client_ = 0;
    std::unique_ptr<platform::client::EngineClientHost> host_;
    std::unique_ptr<platform::client::GameClient> gameClient_;
    int worldEntries_ = 0;
};

}  // namespace fuzz
