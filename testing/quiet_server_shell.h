#pragma once
// A server shell that does nothing at any call of the engine, answering 0
// where an answer is asked: the tests of the engine's side derive their shells
// from it and override the calls they watch.

#include <cstdint>

#include "platform/engine/api/server_shell.h"

namespace test_support {

class QuietServerShell : public IServerShell {
public:
    uint32_t OnServerInitialized() override { return 0; }
    uint32_t ServerAppMessageFn(const char*, int32_t) override { return 0; }
    void OnServerTerm() override {}
    void OnRemoveClient(EngineClient) override {}
    void OnAddClient(EngineClient) override {}
    void PostStartWorld() override {}
    void PreStartWorld(uint8_t) override {}
    void OnClientEnterWorld(EngineClient, void*, uint32_t) override {}
    void OnClientExitWorld(EngineClient) override {}
    void OnMessage(EngineClient, ILTMessageRead*) override {}
    void Update(float) override {}
    void OnObjectMessage(EngineHandle, uint32_t, ILTMessageRead*) override {}
    void OnPlaybackFinish() override {}
    void CacheFiles() override {}
    void SeedRandom(uint32_t) override {}
    uint32_t FileLoadNotify(const char*, uint32_t) override { return 0; }
    uint32_t ZeroHook(void*, void*, void*) override { return 0; }

protected:
    ~QuietServerShell() = default;
};

}  // namespace test_support
