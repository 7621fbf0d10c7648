#pragma once
// ADistributionMng: the registry of the replicated objects and the owner of the
// distribution protocol. It gives every registered object an id, keeps the objects
// sorted by id, announces them to the clients, spreads the objects' update sends
// over the frames, and hands the packets that clients send to the object they name.
//
// Messages (guaranteed; "string" is a uint16 length and the characters):
//   128/0 announce        server -> client  uint8 0, uint32 id, string class name
//   128/1 update          both              uint8 1, uint32 id, uint8 n, n x (uint8 index, value)
//   128/2 custom          client -> server  uint8 2, uint32 id, uint8 packet type, payload
//   128/3 destroyed       server -> client  uint8 3, uint32 id
//   128/4 resend request  both              uint8 4, uint32 id, uint8 n, n x uint8 index
//   129   custom          both              uint8 2, uint32 id, uint8 packet type, payload
//   130   custom          client -> server  uint32 id, uint8 packet type, payload
//   131/1 client entered  server -> client  uint8 1, uint32 next id
//   131/2 client left     server -> client  uint8 2
//
// Packets from clients are outside input: the server never takes an announce (0) or
// a destroyed packet (3) from a client, since those would let a client create any
// class or delete objects that others still hold; only a manager on the receiving
// side of the protocol (SetReceivingSide) takes them from its server. Packets naming
// an unknown id are dropped; a packet that ends early is dropped.

#include <cstdint>

#include "foundation/dynarray.h"
#include "platform/engine/api/engine_types.h"

class ANetMessage;
class WDistributable;

// The clients in the world, as the player shells know them.
class ClientDirectory {
public:
    virtual int GetClientCount() = 0;
    virtual EngineClient GetClientAt(int index) = 0;

protected:
    ~ClientDirectory() = default;
};

class ADistributionMng {
public:
    // Sub-types (the message ids are in shell/message_ids.h).
    static constexpr int kAnnounce = 0;
    static constexpr int kUpdate = 1;
    static constexpr int kCustom = 2;
    static constexpr int kDestroyed = 3;
    static constexpr int kResendRequest = 4;
    static constexpr int kClientEntered = 1;
    static constexpr int kClientLeft = 2;
    // Objects per second of frame time that the per-frame window covers.
    static constexpr float kWindowPerSecond = 400.0f;
    // Objects with a rate above this are looked at every frame.
    static constexpr int kFastRate = 30;
    // The receiving side's client state once every awaited object is valid.
    static constexpr int32_t kClientValid = 10;

    // Sets the distribution log's line prefix to "server:".
    ADistributionMng();
    // Frees the lists; the objects themselves are not deleted.
    virtual ~ADistributionMng();
    ADistributionMng(const ADistributionMng&) = delete;
    ADistributionMng& operator=(const ADistributionMng&) = delete;

    // Receiving side: makes an announced object of the class with the id, initialises
    // it and lists it; a class the registry cannot make, or one that is not a
    // distributable, is skipped.
    virtual void CreateRemoteObject(int32_t id, const char* className);
    // Unlisting: tells every client that the object is gone (128/3) and drops the
    // entry; nothing for an id that is not listed.
    virtual void RemoveObject(int32_t id);
    // Sends the message (guaranteed) to every client of the client directory except
    // the given one; the message is not deleted.
    virtual void SendToOthers(EngineClient client, ANetMessage& message);
    virtual int GetObjectCount() const { return map_.Count(); }
    // The object of the index-th entry (in id order); null outside the entries.
    virtual WDistributable* GetObjectAt(int index) const;
    // The object with the id; null when absent.
    virtual WDistributable* FindObject(int32_t id) const;
    // Registration: the next id, the entry, and the object becomes valid. Nothing for
    // an object made without the registry ("<Unknown>"), while disabled, for an object
    // flagged not to be registered, or for one that is listed already.
    virtual void AddObject(WDistributable* object);
    // Announces every announceable object to the client, then 131/1 with the next id.
    virtual void OnClientEnterWorld(EngineClient client);
    // 131/2 to the client.
    virtual void OnClientExitWorld(EngineClient client);
    // The per-frame cycle: announces new objects and has the objects of this frame's
    // window (and every fast object) send their dirty fields.
    virtual void Update();
    // A distribution packet, read after its message id (and, for 128, after the
    // sub-type byte). On the server (the default) announces and destroyed packets
    // are ignored; on the receiving side an announce makes the object and a destroyed
    // packet unlists and deletes it.
    virtual void OnReceivePacket(int subType, EngineClient client, ANetMessage& message);
    // Receiving side of message 131 (after its sub-type byte).
    virtual void OnClientEvent(int event, ANetMessage& message);
    virtual void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    // Before a world loads: forgets the started state and the pending objects; the
    // map and the next id stay, so ids are not reused across world loads.
    virtual void Reset();
    virtual bool IsClientValid() const { return clientState_ == kClientValid; }
    // An object became valid: started at once once the client is valid, else kept
    // until then.
    virtual void OnObjectValid(WDistributable* object);
    // 128/0 with the object's id and class name to the client, then a full update of
    // the object to every client.
    virtual void AnnounceObject(EngineClient client, WDistributable* object);
    // Called before a message 130 is handled; does nothing.
    virtual void OnCustomPacketNoType(EngineClient client, ANetMessage& message);
    // Receiving side: once every object up to the awaited id is valid, starts the
    // pending objects and counts the client as valid.
    virtual void CheckClientValid();

    // The object is being destroyed: it leaves the pending list as well.
    void ForgetObject(WDistributable* object);
    void SetClientDirectory(ClientDirectory* clients) { clients_ = clients; }
    // Whether the manager runs the receiving side of the protocol (off on the server).
    void SetReceivingSide(bool receiving) { receivingSide_ = receiving; }
    bool IsReceivingSide() const { return receivingSide_; }
    bool IsEnabled() const { return enabled_ != 0; }
    int32_t NextId() const { return nextId_; }
    int32_t WaitForId() const { return waitForId_; }
    int32_t ClientState() const { return clientState_; }
    int PendingCount() const { return pending_.Count(); }
    bool IsStarted() const { return started_; }
    void SetStarted(bool started) { started_ = started; }

private:
    struct Entry {
        int32_t id;
        WDistributable* object;
    };

    // The index of the entry with the id, or of the place where it belongs.
    int LowerBound(int32_t id) const;
    int IndexOf(int32_t id) const;
    void Insert(int32_t id, WDistributable* object);

    DynArray<Entry> map_;
    int32_t enabled_ = 1;
    int32_t nextId_ = 0;
    int32_t waitForId_ = -1;
    int32_t clientState_ = 0;
    int32_t cursor_ = 0;
    DynArray<WDistributable*> pending_;
    bool started_ = false;
    bool receivingSide_ = false;
    ClientDirectory* clients_ = nullptr;
};

// The distribution manager while the framework systems exist (CreateSystems makes
// it, DestroySystems deletes it); null otherwise, and every user tests it.
extern ADistributionMng* TheDistributionMng;
