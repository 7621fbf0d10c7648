// The stand-in engine with the module "Object.lto" attached and the one client
// of the game that runs in it, as the host runs them: the benchmarks and the
// soak drive the game through this.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/client/engine_client_host.h"
#include "platform/client/game_client.h"
#include "platform/engine/engine.h"
#include "platform/engine/module_library.h"

namespace bench {

class GameRunner {
public:
    static constexpr float kFrameTime = 0.1f;
    using Received = platform::client::Received;
    // Sees what each poll of the client brought.
    using Observer = std::function<void(const std::vector<Received>&)>;

    // maxFrames: the frames a start, a load or a location change may take.
    explicit GameRunner(int maxFrames) : maxFrames_(maxFrames) {}
    ~GameRunner() {
        Stop();
        engine_.GetServer().SetWorldEntryListener({});
        // The module's objects go before its code does.
        engine_.Shutdown();
        module_.Close();
    }
    GameRunner(const GameRunner&) = delete;
    GameRunner& operator=(const GameRunner&) = delete;

    // Loads the module from its file and attaches it to the engine; the error
    // when that fails, else empty.
    std::string Attach(const std::string& moduleFile) {
        if (!module_.Open(moduleFile)) return module_.Error();
        if (!engine_.AttachModule(module_.Setup(), module_.SetMaster())) {
            return "the module hands over no engine classes";
        }
        engine_.GetServer().SetWorldEntryListener([this](EngineClient) { ++worldEntries_; });
        return {};
    }

    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // Starts the server, connects the client and runs frames until the
    // session asked the client for state 1 and ran its first running tick;
    // the error when that fails, else empty.
    std::string Start() {
        Stop();
        if (engine_.InitializeServer() != 0) return "the server does not start";
        started_ = true;
        client_ = engine_.ConnectClient();
        host_ = std::make_unique<platform::client::EngineClientHost>(engine_, client_, kFrameTime);
        gameClient_ = std::make_unique<platform::client::GameClient>(*host_);
        if (!FramesUntilRunning(Poll())) return "the game does not reach its running state";
        return {};
    }

    // The client leaves and the server ends.
    void Stop() {
        if (client_ != 0) engine_.DisconnectClient(client_);
        client_ = 0;
        if (started_) engine_.TerminateServer();
        started_ = false;
        gameClient_.reset();
        host_.reset();
        worldEntries_ = 0;
    }

    bool Running() const { return started_; }

    // One frame and the client's poll; what arrived.
    std::vector<Received> Frame() {
        engine_.RunFrame(kFrameTime);
        return Poll();
    }

    // Frames until the client was asked for state 1 and the tick after that
    // ran; false when that does not come within the runner's frames.
    bool FramesUntilRunning(std::vector<Received> received) {
        for (int i = 0; i < maxFrames_; ++i) {
            for (const Received& item : received) {
                if (item.type == Received::Type::kEvent &&
                    item.event == platform::client::Event{0, 1, 0, 0}) {
                    Frame();
                    return true;
                }
            }
            received = Frame();
        }
        return false;
    }

    platform::client::GameClient& Client() { return *gameClient_; }
    platform::engine::Engine& GetEngine() { return engine_; }

private:
    std::vector<Received> Poll() {
        for (; worldEntries_ > 0; --worldEntries_)
            host_->NoteWorldEntered();
        std::vector<Received> received = gameClient_->Poll();
        if (observer_) observer_(received);
        return received;
    }

    int maxFrames_;
    platform::engine::ModuleLibrary module_;
    platform::engine::Engine engine_;
    bool started_ = false;
    EngineClient client_ = 0;
    std::unique_ptr<platform::client::EngineClientHost> host_;
    std::unique_ptr<platform::client::GameClient> gameClient_;
    int worldEntries_ = 0;
    Observer observer_;
};

}  // namespace bench
