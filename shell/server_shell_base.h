#pragma once
// AServerShellBase: the framework's server shell, the engine's callbacks as the
// framework answers them, independent of the game. It keeps the engine's server
// interface, builds and tears down the framework systems, gives every client a
// player shell that it stores as the client's user data, handles the framework's own
// client messages, steps the framework systems once per frame, and owns the node-proxy
// manager and the world loader of the current world. The game's shell derives from it
// and calls each operation of the base before doing its own work.
//
// Client messages: OnMessage reads a message's uint32 id once and hands the message,
// positioned after the id, to OnClientMessage, which finds the id's handler in a table.
// The framework's ids (shell/message_ids.h), handled here:
//   128  uint8 sub-type, then a distribution packet (distribution_mng.h)
//   129  uint8 (not used), then a custom packet of a replicated object
//   130  a custom packet without a type byte
//   200  string: the world to load, "worlds/<name>.dat"
//   10001, 10003  the object data transfer's requests (object_data_mng.h)
// A message too short for its form is dropped; other ids are ignored here.
//
// Systems lifetime: built at OnServerInitialized; the world-scoped ones are replaced
// at every ResetWorld; all go when the last client is removed, and the next client
// added builds them again.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "foundation/wstring.h"
#include "platform/engine/api/server_shell.h"

class ANetMessage;
class WObject;
class WorldLoader;

class AServerShellBase : public IServerShell {
public:
    // Seconds between two ping refreshes of a player shell.
    static constexpr float kDefaultUpdateInterval = 0.5f;
    // The class of the player shells (and of the engine class CreateObject asks for).
    static constexpr const char* kPlayerShellClass = "APlayerShellBase";
    // The size of the buffer the engine writes the world name into.
    static constexpr int kWorldNameSize = 256;

    AServerShellBase();
    virtual ~AServerShellBase();
    AServerShellBase(const AServerShellBase&) = delete;
    AServerShellBase& operator=(const AServerShellBase&) = delete;

    // ---- the engine's callbacks ----
    // Publishes the shell, copies the engine's server interface for the framework and
    // builds the systems (with the player-shell manager). 0.
    uint32_t OnServerInitialized() override;
    uint32_t ServerAppMessageFn(const char* message, int32_t length) override;
    // With no client left, tears down what OnRemoveClient would have (a server whose
    // game could not start never had one).
    void OnServerTerm() override;
    // Deletes the client's player shell; when it was the last player, tears down the
    // node-proxy manager, the systems and the world loader.
    void OnRemoveClient(EngineClient client) override;
    // Makes the client's player shell and stores it as the client's user data (the
    // systems are built again first when the last client had taken them down).
    void OnAddClient(EngineClient client) override;
    void PostStartWorld() override;
    void PreStartWorld(uint8_t flag) override;
    void OnClientEnterWorld(EngineClient client, void* data, uint32_t dataLength) override;
    void OnClientExitWorld(EngineClient client) override;
    // Reads the message's id and hands the message on to OnClientMessage.
    void OnMessage(EngineClient client, ILTMessageRead* message) override;
    // The framework systems' per-frame steps.
    void Update(float frameTime) override;
    void OnObjectMessage(EngineHandle sender, uint32_t id, ILTMessageRead* message) override;
    void OnPlaybackFinish() override;
    void CacheFiles() override;
    // Seeds the game's generator from the clock; the argument is not used.
    void SeedRandom(uint32_t seed) override;
    uint32_t FileLoadNotify(const char* file, uint32_t status) override;
    uint32_t ZeroHook(void* a, void* b, void* c) override;

    // ---- the framework's own operations ----
    // PreStartWorld reads the world name and replaces the node-proxy manager only
    // while this answers 0 (always, here).
    virtual uint32_t PreStartWorldHook();
    // A value nothing reads; all zero.
    virtual Vec4 GetEmptyValue();
    // An engine object of the class named by the player-shell class; 0 when the
    // engine refuses (no engine class of the module carries that name).
    virtual EngineHandle CreateObject();
    // The object list (the player shells of the clients in the world): AddObject
    // appends and answers the new index; RemoveObject takes the first equal pointer
    // out (order kept) and answers its former index, the count when absent, 0 when
    // the list is empty.
    virtual int AddObject(WObject* object);
    virtual int RemoveObject(WObject* object);
    // Flag `index` (0 to 1023) of the client's player shell = 1 / 0.
    virtual void SetPlayerFlag(EngineClient client, int index);
    virtual void ClearPlayerFlag(EngineClient client, int index);
    // Replaces the world-scoped systems and the world loader and makes the message
    // plug-in objects of the new world.
    virtual void ResetWorld();
    virtual void DeleteWorldLoader();
    // DeleteWorldLoader, ResetWorld, then the world loader loads and starts the world:
    // 0 loaded, 1 the engine refused the load, 2 it refused the start.
    virtual int LoadWorld(const char* worldPath);
    // A client message whose id has been read (the message is positioned after it): the
    // handler of the framework's ids runs; other ids do nothing. A derived shell answers
    // its own ids from its table and hands every other id to this.
    virtual void OnClientMessage(EngineClient client, uint32_t id, ANetMessage& message);

    // ---- state ----
    bool IsWorldStarted() const { return worldStarted_ != 0; }
    const WString& WorldName() const { return worldName_; }
    float UpdateInterval() const { return updateInterval_; }
    const Symbol& PlayerShellClass() const { return playerShellClass_; }
    int ObjectCount() const { return objects_.Count(); }
    // Null outside the list.
    WObject* ObjectAt(int index) const;

    // True for a world path a client may ask for with message 200: "worlds/<name>.dat"
    // with a non-empty name, no ".." anywhere, no '\' and no empty path component.
    static bool IsClientWorldPath(const char* path);

private:
    int32_t worldStarted_ = 0;
    WString worldName_;
    float updateInterval_ = kDefaultUpdateInterval;
    Symbol playerShellClass_;
    DynArray<WObject*> objects_;
};

// The shell, once the server has been initialised (null before).
extern AServerShellBase* TheServerShell;
// The world loader of the current world; null until the first ResetWorld and after
// DeleteWorldLoader.
extern WorldLoader* TheWorldLoader;

// Whether the framework systems exist now (they are absent before the server starts
// and after the last client went).
bool SystemsExist();
