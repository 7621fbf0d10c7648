#pragma once
// EngineClientHost: the ClientHost of one client of the stand-in engine. Messages go to
// the module's shell through the engine at once; frames are the engine's frames of a
// fixed length; received messages are the ones the server queued for the client. The
// program that makes the client enter a world (the shell's OnClientEnterWorld) calls
// NoteWorldEntered, so that the client reports state 4 at its next poll.

#include "platform/client/client_host.h"
#include "platform/engine/engine.h"

namespace platform::client {

class EngineClientHost final : public ClientHost {
public:
    EngineClientHost(engine::Engine& engine, EngineClient client, float frameTime = 0.1f)
        : engine_(engine), client_(client), frameTime_(frameTime) {}

    void SendToServer(const std::vector<uint8_t>& bytes) override;
    void RunFrames(int count) override;
    std::vector<IncomingMessage> TakeMessages() override;
    int TakeWorldEntries() override;

    void NoteWorldEntered() { ++worldEntries_; }
    EngineClient Client() const { return client_; }
    float FrameTime() const { return frameTime_; }

private:
    engine::Engine& engine_;
    EngineClient client_;
    float frameTime_;
    int worldEntries_ = 0;
};

}  // namespace platform::client
