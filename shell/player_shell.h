#pragma once
// The player shells: one APlayerShellBase per client connected to the server, a
// replicated framework object that stands for the client on the server. It carries
// the engine's client handle and id, an engine object of its own while the client is
// in the world, the client's ping and 1024 per-player flags. APlayerShellMng keeps the
// shells sorted by client id and refreshes them every frame; it is also the list of
// clients the distribution manager sends to.
//
// Registered with the class registry as ("APlayerShellBase", "PlayerShellPlugin").
// Replicated fields after the distributable's own: client id (int), engine object
// (handle), active (int), ping (float), each sent whenever it changed.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "platform/engine/api/engine_types.h"
#include "shell/distribution_mng.h"
#include "shell/wdistributable.h"

// 1024 per-player flags, all 0 at first.
class PlayerFlagTable {
public:
    static constexpr int kFlagCount = 1024;

    PlayerFlagTable() = default;
    virtual ~PlayerFlagTable() = default;

    // flag[index] = value for an index 0 to 1023; other indices change nothing.
    void Set(int index, uint8_t value);
    // 0 for an index outside the table.
    uint8_t Get(int index) const;

private:
    uint8_t flags_[kFlagCount] = {};
    DynArray<void*> spare_;
};

class APlayerShellBase : public WDistributable {
public:
    // Registers the four replicated fields.
    APlayerShellBase();
    // Leaves the manager; the engine object, when there is one, is removed.
    ~APlayerShellBase() override;

    // Flags bits 0 and 1; registered with the distribution manager. 0.
    int Initialize() override;
    // 1 (ask again) when the client-id field arrived while the id is still unset.
    int OnFieldChanged(int index) override;
    // Packet 0: the client says it entered the world.
    void OnReceivePacket(int packetType, ANetMessage& message) override;

    // Client = handle, client id = the engine's id of it; answers the id.
    virtual int32_t SetClient(EngineClient client);
    virtual void SetName(const char* name);
    virtual EngineClient GetClient() const { return client_; }
    virtual int32_t GetClientId() const { return clientId_; }
    virtual const char* GetName() const { return name_.Text(); }
    virtual void Refresh();
    // The engine's ping of the client, at most once per the shell's update interval.
    virtual void RefreshPing();
    virtual float GetPing() const { return ping_; }
    virtual void Activate(int32_t ignored);
    // An engine object of type 10 with flags 1 ("BaseClass"); 0 when refused.
    virtual void CreateEngineObject();
    // Removes the engine object; active and entered drop to 0 and the client id counts
    // as not received again.
    virtual void ReleaseEngineObject();

    bool IsActive() const { return active_ != 0; }
    bool HasEntered() const { return entered_ != 0; }
    EngineHandle GetEngineObject() const { return engineObject_; }
    PlayerFlagTable& PlayerFlags() { return flags_; }
    const PlayerFlagTable& PlayerFlags() const { return flags_; }

    // The client-id field's index (the same for every shell; -1 before the first).
    static int ClientIdField();

private:
    EngineClient client_ = 0;
    int32_t clientId_ = -1;
    float ping_ = -1.0f;
    Symbol name_;
    int32_t active_ = 0;
    float lastPingTime_ = 0.0f;
    EngineHandle engineObject_ = 0;
    int32_t entered_ = 0;
    PlayerFlagTable flags_;
};

class APlayerShellMng : public ClientDirectory {
public:
    static constexpr const char* kPluginName = "PlayerShellPlugin";

    APlayerShellMng() = default;
    // Deletes every shell.
    virtual ~APlayerShellMng();
    APlayerShellMng(const APlayerShellMng&) = delete;
    APlayerShellMng& operator=(const APlayerShellMng&) = delete;

    virtual int GetCount() const { return entries_.Count(); }
    // The shell of the index-th entry (by client id); null outside the entries.
    virtual APlayerShellBase* GetPlayer(int index) const;
    // A new, initialised shell of the class ("APlayerShellBase" for null); null when
    // the registry makes none, or what it makes is not a player shell.
    virtual APlayerShellBase* CreateShell(const char* className);
    // Inserted by client id; a client id already listed is not added again.
    virtual void AddPlayer(APlayerShellBase* shell);
    // Takes the shell's entry (found by its client id) out; deletes the shell when asked.
    virtual void RemovePlayer(APlayerShellBase* shell, bool deleteShell);
    virtual void DeleteAll();
    // Every shell refreshes its ping; the frame time is not used.
    virtual void Update(float frameTime);
    // The client handle of the shell with that id, 0 when none.
    virtual EngineClient GetClientOf(int32_t clientId) const;
    virtual APlayerShellBase* FindById(int32_t clientId) const;

    // ClientDirectory: the clients of the listed shells, in client-id order.
    int GetClientCount() override { return GetCount(); }
    EngineClient GetClientAt(int index) override;

private:
    struct Entry {
        int32_t clientId;
        APlayerShellBase* shell;
    };
    // The index of the first entry whose id is not below clientId.
    int LowerBound(int32_t clientId) const;

    DynArray<Entry> entries_;
    int32_t extra_ = 0;
};

// The player-shell manager while the framework systems exist; null otherwise.
extern APlayerShellMng* ThePlayerShellMng;
