#pragma once
// The server shell: the module's object through which the engine drives the game,
// registered under "IServerShell.Default" (version 2). The engine calls these
// operations from its server loop; results are 0 unless said otherwise.

#include <cstdint>

#include "platform/engine/api/engine_types.h"
#include "platform/engine/api/interface_table.h"
#include "platform/engine/api/messages.h"

inline constexpr uint32_t kServerShellVersion = 2;
inline constexpr const char* kServerShellName = "IServerShell.Default";

class IServerShell : public InterfaceImplementation {
public:
    virtual uint32_t OnServerInitialized() = 0;
    virtual uint32_t ServerAppMessageFn(const char* message, int32_t length) = 0;
    virtual void OnServerTerm() = 0;
    virtual void OnRemoveClient(EngineClient client) = 0;
    virtual void OnAddClient(EngineClient client) = 0;
    virtual void PostStartWorld() = 0;
    virtual void PreStartWorld(uint8_t flag) = 0;
    virtual void OnClientEnterWorld(EngineClient client, void* data, uint32_t dataLength) = 0;
    virtual void OnClientExitWorld(EngineClient client) = 0;
    virtual void OnMessage(EngineClient client, ILTMessageRead* message) = 0;
    virtual void Update(float frameTime) = 0;
    virtual void OnObjectMessage(EngineHandle sender, uint32_t id, ILTMessageRead* message) = 0;
    virtual void OnPlaybackFinish() = 0;
    virtual void CacheFiles() = 0;
    virtual void SeedRandom(uint32_t seed) = 0;
    virtual uint32_t FileLoadNotify(const char* file, uint32_t status) = 0;
    virtual uint32_t ZeroHook(void* a, void* b, void* c) = 0;

protected:
    ~IServerShell() = default;
};
