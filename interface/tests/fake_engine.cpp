/*
 * Stands in for the engine while a test runs, so that messages sent to clients can be read back
 * instead of leaving the process. Constructing a FakeEngine points the global service pointers at
 * two fakes, and destroying it puts the saved pointers back. In between, code under test gets a
 * writer from the common fake, fills it bit by bit, turns it into a reader and hands that to the
 * server fake, which stores the bytes in one process-wide log. The accessors at the end decode
 * that log afresh on each call. As the log and pointers are shared, overlapping FakeEngine objects
 * must be destroyed in reverse order of construction.
 */
#include "interface/tests/fake_engine.h"

#include <cstring>

#include "shell/engine_interfaces.h"

namespace {

// Built on first use, so it exists however early a send happens. The server fake appends here and
// every FakeEngine reads the same list.
std::vector<SentMessage>& SentLog() {
    static std::vector<SentMessage> log;
    return log;
}

// Bits kept least-significant first, as the engine's messages keep them.
class Bits {
public:
    // Writing 5 in 3 bits pushes 1, 0, 1 and gives the byte 0x05; writing 1 in 1 bit next lands at
    // bit 3 and makes it 0x0D. Fields are packed with no alignment between them.
    void Write(uint32_t value, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            PushBit((value >> i) & 1u);
    }
    void WriteData(const void* data, uint32_t bitCount) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (uint32_t i = 0; i < bitCount; ++i)
            PushBit((bytes[i / 8] >> (i % 8)) & 1u);
    }
    uint32_t Bit(uint32_t i) const { return i < size ? (bytes[i / 8] >> (i % 8)) & 1u : 0u; }

    std::vector<uint8_t> bytes;
    uint32_t size = 0;

private:
    // Keeps the byte count equal to the bit count divided by 8, rounded up, with the unused high
    // bits of the last byte zero. The new byte has to be added before the bit is set, since back()
    // must already be the byte that receives it.
    void PushBit(uint32_t bit) {
        if (size % 8 == 0) bytes.push_back(0);
        if (bit) bytes.back() |= static_cast<uint8_t>(1u << (size % 8));
        ++size;
    }
};

class FakeRead final : public ILTMessageRead {
public:
    // The reader owns its own copy of the bits, so later writes to the writer don't show up in it.
    // It starts with one reference, held by whoever created it, and must live on the heap because
    // the last Release deletes it.
    explicit FakeRead(Bits bits) : bits_(std::move(bits)) {}
    void AddRef() override { ++refs_; }
    void Release() override {
        if (--refs_ == 0) delete this;
    }
    uint32_t Size() const override { return bits_.size; }
    uint32_t Tell() const override { return position_; }
    uint32_t TellEnd() const override { return bits_.size - position_; }
    // A target past the end is clamped to the end, which keeps TellEnd from wrapping below zero.
    // Seeking doesn't clear an earlier failure.
    void Seek(uint32_t bit) override { position_ = bit < bits_.size ? bit : bits_.size; }
    bool Failed() const override { return failed_; }
    uint32_t ReadBits(uint32_t count) override {
        uint32_t value = 0;
        for (uint32_t i = 0; i < count; ++i)
            value |= Next() << i;
        return value;
    }
    void ReadData(void* data, uint32_t bitCount) override {
        auto* bytes = static_cast<uint8_t*>(data);
        // The loop only ORs bits in, so the target has to start at zero. The size is rounded up to
        // whole bytes: 12 bits clear 2 bytes, and the top 4 bits of the second stay zero.
        std::memset(bytes, 0, (bitCount + 7) / 8);
        for (uint32_t i = 0; i < bitCount; ++i)
            bytes[i / 8] |= static_cast<uint8_t>(Next() << (i % 8));
    }
    EngineVector ReadCompVector() override { return {}; }
    EngineRotation ReadCompRotation() override { return {}; }
    EngineHandle ReadObject() override { return ReadBits(32); }

private:
    // Every real read goes through here one bit at a time. Past the end it yields 0 without moving
    // and sets the failure flag, which stays set for the reader's lifetime; a read that straddles
    // the end therefore keeps its valid low bits.
    uint32_t Next() {
        if (position_ >= bits_.size) {
            failed_ = true;
            return 0;
        }
        return bits_.Bit(position_++);
    }

    Bits bits_;
    uint32_t position_ = 0;
    bool failed_ = false;
    int refs_ = 1;
};

class FakeWrite final : public ILTMessageWrite {
public:
    void AddRef() override { ++refs_; }
    void Release() override {
        if (--refs_ == 0) delete this;
    }
    uint32_t Size() const override { return bits_.size; }
    // Each call makes a separate reader at bit 0 over a snapshot of what has been written so far.
    // The caller owns the reference and must release it; the writer can go on being used.
    ILTMessageRead* Read() override { return new FakeRead(bits_); }
    void WriteBits(uint32_t value, uint32_t count) override { bits_.Write(value, count); }
    void WriteData(const void* data, uint32_t bitCount) override {
        bits_.WriteData(data, bitCount);
    }
    void WriteCompVector(const EngineVector&) override { bits_.Write(0, 48); }
    void WriteCompRotation(const EngineRotation&) override { bits_.Write(0, 64); }
    void WriteObject(EngineHandle object) override { bits_.Write(object, 32); }

private:
    Bits bits_;
    int refs_ = 1;
};

class FakeCommon final : public ILTCommon {
public:
    const char* GetClassName() const override { return "FakeCommon"; }
    // The new writer carries one reference, which passes to the caller.
    uint32_t CreateMessage(ILTMessageWrite** message) override {
        *message = new FakeWrite();
        return kEngineOk;
    }
    uint32_t GetObjectFlags(EngineHandle, uint32_t, uint32_t*) override { return kEngineError; }
    uint32_t SetObjectFlags(EngineHandle, uint32_t, uint32_t, uint32_t) override {
        return kEngineError;
    }
    uint32_t GetObjectRotation(EngineHandle, EngineRotation*) override { return kEngineError; }
    uint32_t GetObjectDims(EngineHandle, EngineVector*) override { return kEngineError; }
    uint32_t ParseStatement(TokenStatement*) override { return 1; }
};

// Only sending to a client does anything; every other service refuses.
class FakeServer final : public ILTServer {
public:
    const char* GetClassName() const override { return "FakeServer"; }
    uint32_t SendToClient(ILTMessageRead* message, EngineClient client, uint32_t flags) override {
        SentMessage sent;
        sent.client = client;
        sent.flags = flags;
        sent.bytes.resize((message->Size() + 7) / 8);
        // The reader may already have been partly consumed, so it is rewound to log the whole
        // message. It is left positioned at its end, and its reference count isn't touched.
        message->Seek(0);
        message->ReadData(sent.bytes.data(), message->Size());
        SentLog().push_back(std::move(sent));
        return kEngineOk;
    }

    uint32_t GetPropGeneric(const char*, GenericProp*) override { return kEngineError; }
    uint32_t GetPropString(const char*, char*, uint32_t) override { return kEngineError; }
    uint32_t GetPropVector(const char*, EngineVector*) override { return kEngineError; }
    uint32_t GetPropColor(const char*, EngineVector*) override { return kEngineError; }
    uint32_t GetPropRotation(const char*, EngineRotation*) override { return kEngineError; }
    uint32_t GetPropReal(const char*, float*) override { return kEngineError; }
    uint32_t GetPropLong(const char*, int32_t*) override { return kEngineError; }
    uint32_t GetPropBool(const char*, bool*) override { return kEngineError; }
    EngineClass GetClass(const char*) override { return {}; }
    EngineObject* CreateObject(EngineClass, EngineCreateRecord*) override { return nullptr; }
    uint32_t RemoveObject(EngineHandle) override { return kEngineError; }
    EngineObject* HandleToObject(EngineHandle) override { return nullptr; }
    uint32_t FindNamedObjects(const char*, EngineHandle*, uint32_t) override { return 0; }
    uint32_t GetObjectName(EngineHandle, char*, uint32_t) override { return kEngineError; }
    uint32_t GetObjectPos(EngineHandle, EngineVector*) override { return kEngineError; }
    uint32_t SetObjectPos(EngineHandle, const EngineVector&) override { return kEngineError; }
    uint32_t GetObjectRotation(EngineHandle, EngineRotation*) override { return kEngineError; }
    uint32_t SetObjectRotation(EngineHandle, const EngineRotation&) override {
        return kEngineError;
    }
    uint32_t GetObjectScale(EngineHandle, EngineVector*) override { return kEngineError; }
    uint32_t SetObjectScale(EngineHandle, const EngineVector&) override { return kEngineError; }
    uint32_t SetNextUpdate(EngineHandle, float) override { return kEngineError; }
    uint32_t SetObjectColor(EngineHandle, float, float, float, float) override {
        return kEngineError;
    }
    uint32_t GetObjectColor(EngineHandle, float*, float*, float*, float*) override {
        return kEngineError;
    }
    uint32_t SetLightRadius(EngineHandle, float) override { return kEngineError; }
    uint32_t SetSkyDef(const SkyDef&) override { return kEngineError; }
    uint32_t AddObjectToSky(EngineHandle, uint32_t) override { return kEngineError; }
    uint32_t PlaySound(const SoundPlayRequest&) override { return kEngineError; }
    uint32_t LoadWorld(const char*, uint32_t) override { return kEngineError; }
    uint32_t RunWorld() override { return kEngineError; }
    uint32_t GetWorldName(char*, uint32_t) override { return kEngineError; }
    platform::FileService* GetFileService() override { return nullptr; }
    uint32_t CacheFile(uint32_t, const char*) override { return kEngineError; }
    void CPrint(const char*) override {}
    bool IntersectSegment(const SegmentQuery&, SegmentHit*) override { return false; }
    float GetTime() override { return 0.0f; }
    float GetFrameTime() override { return 0.0f; }
    uint32_t GetGameInfo(void**) override { return kEngineError; }
    // The client handle doubles as its id, so a test can compare either with the value it chose.
    uint32_t GetClientID(EngineClient client) override { return client; }
    void SetClientUserData(EngineClient, void*) override {}
    void* GetClientUserData(EngineClient) override { return nullptr; }
    uint32_t GetClientPing(EngineClient, float*) override { return kEngineError; }
    uint32_t SetClientViewObject(EngineClient, EngineHandle) override { return kEngineError; }
};

// Neither fake has fields of its own, so one instance of each can serve every FakeEngine; what
// they record lives in the shared log.
FakeServer fakeServer;
FakeCommon fakeCommon;

// Reads four bytes, lowest first: 0A 00 00 00 gives 10. The index isn't checked, so callers test
// the message length beforehand. Widening before the shift keeps a high top byte out of the sign
// bit of int.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return v;
}

}  // namespace

// The initializer list runs before the body, so the previous pointers are saved before being
// replaced. Clearing the log keeps messages from an earlier test out of this one.
FakeEngine::FakeEngine() : savedServer_(FrameworkServer), savedCommon_(EngineCommon) {
    FrameworkServer = &fakeServer;
    EngineCommon = &fakeCommon;
    SentLog().clear();
}

FakeEngine::~FakeEngine() {
    FrameworkServer = savedServer_;
    EngineCommon = savedCommon_;
    SentLog().clear();
}

// Returns the live log, not a copy: later sends appear in it, and clearing or growing the log
// invalidates references to its elements.
const std::vector<SentMessage>& FakeEngine::Sent() const {
    return SentLog();
}

void FakeEngine::ClearSent() {
    SentLog().clear();
}

// Joins chunked messages back into whole blobs, in the order sent. Chunks of one blob must follow
// each other, though messages of other sorts may lie between them. A blob whose last chunk hasn't
// been sent is left out, and clearing the log halfway through one makes its remaining chunks look
// like the start of another.
std::vector<DataChunk> FakeEngine::Blobs() const {
    std::vector<DataChunk> blobs;
    DataChunk pending;
    bool open = false;
    for (const SentMessage& message : SentLog()) {
        const std::vector<uint8_t>& b = message.bytes;
        // The chunk header takes 13 bytes: the message word at 0, the kind at 4, the last-chunk
        // flag in the single byte at 8, and the payload size at 9. The length test comes first so
        // that reading the words stays in range.
        if (b.size() < 13 || U32(b, 0) != 10) continue;
        const uint32_t kind = U32(b, 4);
        const bool last = b[8] != 0;
        const uint32_t size = U32(b, 9);
        if (!open) {
            // The kind comes from the first chunk alone; those that follow contribute only their
            // bytes.
            pending = DataChunk{kind, false, {}};
            open = true;
        }
        pending.bytes.insert(pending.bytes.end(), b.begin() + 13, b.begin() + 13 + size);
        if (last) {
            pending.last = true;
            blobs.push_back(pending);
            open = false;
        }
    }
    return blobs;
}

std::vector<std::vector<int32_t>> FakeEngine::Events() const {
    std::vector<std::vector<int32_t>> events;
    for (const SentMessage& message : SentLog()) {
        const std::vector<uint8_t>& b = message.bytes;
        // An event is five 32-bit words, 20 bytes: the message word, then four values. The values
        // are returned as signed, so FFFFFFFF reads as -1.
        if (b.size() < 20 || U32(b, 0) != 11) continue;
        events.push_back({static_cast<int32_t>(U32(b, 4)), static_cast<int32_t>(U32(b, 8)),
                          static_cast<int32_t>(U32(b, 12)), static_cast<int32_t>(U32(b, 16))});
    }
    return events;
}
