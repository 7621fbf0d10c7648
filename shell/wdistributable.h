#pragma once
// WDistributable: a framework object whose registered fields are replicated between
// the server and its clients. A subclass registers its fields in its constructor
// (field index = registration order; field 0 is the link id every distributable
// has) and never writes update messages itself: the distribution manager gives the
// object its id, announces it and has it send the fields that changed.
//
// Messages of one object (see distribution_mng.h for the whole protocol):
//   update          uint32 128, uint8 1, uint32 object id, uint8 n, n x (uint8 index, value)
//   resend request  uint32 128, uint8 4, uint32 object id, uint8 n, n x uint8 index
//   custom packet   uint32 129, uint8 2, uint32 object id, uint8 packet type, payload

#include <cstdint>

#include "foundation/dynarray.h"
#include "platform/engine/api/engine_types.h"
#include "shell/field_watch.h"
#include "shell/wobject.h"

class ANetMessage;

// A new message for writing, made through the class registry as ("ANetMessage",
// "NetMessagePlugin"); null when it cannot be made.
ANetMessage* NewNetMessage();

class WDistributable : public WObject {
public:
    // Flags.
    static constexpr int32_t kFlagCycle = 1;          // sent by the manager's per-frame cycle
    static constexpr int32_t kFlagNotAnnounced = 4;   // never announced to clients
    static constexpr int32_t kFlagNotRegistered = 8;  // the manager does not register it
    // Field counts and indices travel as signed bytes.
    static constexpr int kMaxFields = 127;
    static constexpr int kDefaultRate = 20;

    WDistributable();
    // Logs an object that was registered but never became valid, unregisters the
    // object (the manager tells the clients), then drops the watchers.
    ~WDistributable() override;

    // uint8 index, then the field's value; 1 for an index outside the watchers.
    virtual int WriteField(int index, ANetMessage& message);
    // Reads the field's value; answers the watcher's result (1: send it again). The
    // object becomes valid when its last field arrives for the first time.
    virtual int ReadField(int index, ANetMessage& message);
    // Hook after a received field; 1 asks the sender for the field again.
    virtual int OnFieldChanged(int index);
    // Marks the field as not received; 1 for an index outside the watchers.
    virtual int InvalidateField(int index);
    // A custom packet of the subclass; the default ignores it.
    virtual void OnReceivePacket(int packetType, ANetMessage& message);
    // Reads an update (after its object id) and asks the sender again for the fields
    // that could not be used. A message that ends early, or names a field outside the
    // watchers, is dropped whole before any field changes.
    virtual void ReceiveUpdate(EngineClient client, ANetMessage& message);
    // Answers a resend request (after its object id) with an update of the named
    // fields to the asking client; indices outside the watchers are skipped and a
    // message that ends early is dropped.
    virtual void ReceiveResendRequest(EngineClient client, ANetMessage& message);
    // Run when the object has become valid on the receiving side; does nothing here.
    virtual void Start();
    // Registers a field of a kind (1 to 12) with its rate (looks per second, -1 for
    // every look); answers its index, or -1 for another kind or a full object.
    virtual int RegisterField(int32_t kind, void* field, int rate);
    // Registers a raw field of size bytes with kind 0; answers its index or -1.
    virtual int AddFieldWatcher(void* field, int32_t size, int rate);
    // Sends the dirty fields to a client (0: every client), at most once per the
    // object's interval; client -1 sends every field to every client at once.
    virtual void SendUpdate(int32_t client);
    // A new message that holds the custom packet's header; the caller appends the
    // payload and hands it to SendPacket.
    virtual ANetMessage* CreatePacket(int packetType);
    // Sends the message (guaranteed) to the client (0: every client) and deletes it.
    virtual void SendPacket(ANetMessage* message, EngineClient client);
    // The same, to every client.
    virtual void SendPacketDefault(ANetMessage* message);
    virtual void SetRate(int rate);
    virtual int GetRate() const { return rate_; }

    int32_t ObjectId() const { return objectId_; }
    void SetObjectId(int32_t id) { objectId_ = id; }
    int32_t LinkId() const { return linkId_; }
    void SetLinkId(int32_t id) { linkId_ = id; }
    int32_t Flags() const { return flags_; }
    void SetFlags(int32_t flags) { flags_ = flags; }
    bool IsValid() const { return valid_; }
    void SetValid(bool valid) { valid_ = valid; }
    bool IsAnnounced() const { return announced_; }
    void SetAnnounced(bool announced) { announced_ = announced; }
    float Interval() const { return interval_; }
    float LastSendTime() const { return lastSendTime_; }
    int ArrivedCount() const { return arrivedCount_; }
    int FieldCount() const { return watchers_.Count(); }
    FieldWatcher* Watcher(int index) const;

protected:
    // Counts the fields whose first value has arrived.
    void RecountArrived();

private:
    // Appends a new watcher (owned); -1 when the object is full or there is none.
    int AppendWatcher(FieldWatcher* watcher);

    DynArray<FieldWatcher*> watchers_;
    float interval_ = 1.0f / kDefaultRate;
    int32_t rate_ = kDefaultRate;
    float lastSendTime_ = 0.0f;
    int32_t arrivedCount_ = 0;
    int32_t flags_ = 0;
    int32_t objectId_ = -1;
    int32_t linkId_ = -1;
    bool valid_ = false;
    bool announced_ = false;
};
