#pragma once
// Field watchers: one per replicated field of a WDistributable. A watcher keeps a
// copy of the value last sent, decides when the field is dirty (due by its own
// interval and changed by its kind's test), and writes and reads the value in a
// network message. The replicated field kinds and their wire forms:
//
//   kind  field                              wire                                  dirty when
//   1-4   1, 2, 4, 4 bytes (int32 or float)  the raw bytes                         bytes differ
//   5     WString                            uint16 length + characters            texts differ
//   6     Symbol                             its text as a string                  table or id
//   differ 7     three floats                       96 raw bits                           a
//   component moved >= 0.1 8     four floats                        128 raw bits a component moved
//   >= 0.01 9     engine object handle               the engine's object form              value
//   differs 10    WDistributable*                    uint32 object id (-1 for null)        pointer
//   differs 11    DynArray<WDistributable*>          uint16 n, n x (uint16 index, uint32)  count
//   differs 12    DynArray<WDistributable*>          uint16 n, n x uint32 object id        count
//   differs
//
// Raw watchers made by WDistributable::AddFieldWatcher have kind 0 and any size.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/wstring.h"
#include "platform/engine/api/engine_types.h"

class ANetMessage;
class WDistributable;

// Reads outside input from a received network message without going past its end.
// Every read first checks what remains of the message; a read that finds too little
// fails the reader, which from then on reads nothing and answers zeros and empty
// texts. Callers read a whole record, then test Failed before using any of it.
class NetReader {
public:
    // Bytes of an engine object handle on the wire.
    static constexpr int kHandleBytes = 4;

    explicit NetReader(ANetMessage& message) : message_(message) {}

    uint32_t UInt8();
    uint32_t UInt16();
    uint32_t UInt32();
    // n bytes into the buffer; false (buffer untouched) when they are not there.
    bool Raw(void* buffer, int n);
    // A uint16 length (read as signed) and the characters; the text ends at its first
    // NUL. Fails for a negative length or one longer than what remains.
    WString String();
    EngineHandle ObjectHandle();
    // Reads n bytes and drops them.
    bool Skip(int n);
    // Fails unless at least n more bytes remain; reads nothing.
    bool Expect(int n);

    int Remaining() const;
    bool Failed() const { return failed_; }
    ANetMessage& Message() { return message_; }

private:
    ANetMessage& message_;
    bool failed_ = false;
};

enum FieldKind : int32_t {
    kFieldRaw = 0,
    kFieldByte = 1,
    kFieldShort = 2,
    kFieldInt = 3,
    kFieldFloat = 4,
    kFieldString = 5,
    kFieldSymbol = 6,
    kFieldVector = 7,
    kFieldRotation = 8,
    kFieldHandle = 9,
    kFieldObjectRef = 10,
    kFieldIndexedRefList = 11,
    kFieldRefList = 12,
};

// The game clock as replication reads it: the total game time for the watchers' and
// objects' send intervals, the frame time for the distribution manager's window. The
// framework's game timer implements it and is published with SetReplicationClock.
class GameClock {
public:
    virtual float GetTime() = 0;
    virtual float GetFrameTime() = 0;

protected:
    ~GameClock() = default;
};

// The clock that replication reads; null (the default) reads as time 0.
void SetReplicationClock(GameClock* clock);
GameClock* ReplicationClock();
float ReplicationTime();
float ReplicationFrameTime();

// Seconds between two looks for a rate (looks per second): 1 / rate. A negative rate
// gives a negative interval, so every look is due; rate 0 never comes due again.
float IntervalOfRate(int rate);

class FieldWatcher {
public:
    FieldWatcher(int32_t kind, int32_t size, void* field, int rate);
    virtual ~FieldWatcher() = default;
    FieldWatcher(const FieldWatcher&) = delete;
    FieldWatcher& operator=(const FieldWatcher&) = delete;

    // Appends the field's current value.
    virtual void Write(ANetMessage& message) = 0;
    // Stores a received value into the field and refreshes the copy; answers 1 when
    // the value cannot be used yet and the sender should send it again, else 0. A
    // message that ends within the value changes nothing (and answers 0).
    virtual int Read(ANetMessage& message) = 0;
    // Reads one value of this kind and drops it: the dry run that checks a received
    // update before anything is applied. False when the message holds no whole value
    // (it ended, or a count asks for more than it holds).
    virtual bool Skip(NetReader& reader) = 0;
    // When due at `now` (see IsDue), the kind's test; a dirty field's copy takes the
    // current value.
    bool IsDirty(float now);
    // Due when last check + interval <= now; a due watcher notes now as its last check.
    bool IsDue(float now);

    int32_t Kind() const { return kind_; }
    int32_t Size() const { return size_; }
    float Interval() const { return interval_; }
    bool Arrived() const { return arrived_; }
    void SetArrived(bool arrived) { arrived_ = arrived; }
    void* Field() const { return field_; }

protected:
    // The kind's test: true when the field differs from the copy, which then takes the
    // field's value.
    virtual bool TakeChange() = 0;

private:
    int32_t kind_;
    int32_t size_;
    float interval_;
    float lastCheck_ = -1.0f;
    bool arrived_ = false;
    void* field_;
};

// Makes the watcher of a registered field kind (1 to 12); null for any other kind.
FieldWatcher* CreateFieldWatcher(int32_t kind, void* field, int rate);
// A raw watcher of kind 0 over size bytes (size at least 1, else null).
FieldWatcher* CreateRawFieldWatcher(void* field, int32_t size, int rate);
