/*
 * Swaps the two global engine pointers for file-local fakes and keeps what is sent in one log. A
 * send goes through FakeServer, which copies the message's bits into the log; Blobs() and Events()
 * later parse those bytes again on each call and sort them by message type. The log is shared by
 * the whole program and is emptied when a FakeEngine starts and when it ends, so a test sees only
 * its own messages.
 */
#include "testing/game/fake_engine.h"

#include "platform/client/server_message.h"
#include "platform/engine/bit_message.h"
#include "shell/engine_interfaces.h"

namespace test_support {
namespace {

// Function-local, so the log is built at its first use. Both the fake server, which has no link to
// a FakeEngine, and the FakeEngine methods reach it here.
std::vector<SentMessage>& SentLog() {
    static std::vector<SentMessage> log;
    return log;
}

// Creating a message is the one service that works here. The others report failure and leave their
// output arguments unwritten, so a caller must check the result before it reads them.
class FakeCommon final : public ILTCommon {
public:
    const char* GetClassName() const override { return "FakeCommon"; }
    uint32_t CreateMessage(ILTMessageWrite** message) override {
        // The stand-in engine's own messages (bits kept least-significant first).
        *message = platform::engine::WriteMessage::Create();
        return kEngineOk;
    }
    uint32_t GetObjectFlags(EngineHandle, uint32_t, uint32_t*) override { return kEngineError; }
    uint32_t SetObjectFlags(EngineHandle, uint32_t, uint32_t, uint32_t) override {
        return kEngineError;
    }
    uint32_t GetObjectRotation(EngineHandle, EngineRotation*) override { return kEngineError; }
    uint32_t GetObjectDims(EngineHandle, EngineVector*) override { return kEngineError; }
    uint32_t ParseStatement(TokenStatement*) override { return 1; }
    uint32_t SetObjectFilenames(EngineHandle, const EngineCreateRecord*) override {
        return kEngineError;
    }
    uint32_t GetPolygonSurface(uint32_t, uint32_t*) override { return kEngineError; }
};

// Only sending to a client does anything; every other service refuses.
class FakeServer final : public ILTServer {
public:
    const char* GetClassName() const override { return "FakeServer"; }
    // Records the message for whatever client id is given and reports success, so the sender goes
    // on as after a real send. The bytes are copied during the call; the log keeps no pointer to
    // the message.
    uint32_t SendToClient(ILTMessageRead* message, EngineClient client, uint32_t flags) override {
        SentMessage sent;
        sent.client = client;
        sent.flags = flags;
        // Size() counts bits, so the byte count is rounded up: 16 bits take 2 bytes and 17 bits
        // take 3. Without the added 7 the last partial byte would have no room.
        sent.bytes.resize((message->Size() + 7) / 8);
        // Reading starts from the message's current position, so it is first put back to the
        // start; otherwise bits already passed would be missing from the copy.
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
    // Answers null, as HandleToObject does, so code that creates or looks up objects takes its
    // failure path.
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
    // Reports no hit and leaves the SegmentHit untouched.
    bool IntersectSegment(const SegmentQuery&, SegmentHit*) override { return false; }
    // Time stands still at zero, for the frame time as well, so code that waits for time to pass
    // never gets on under this server.
    float GetTime() override { return 0.0f; }
    float GetFrameTime() override { return 0.0f; }
    uint32_t GetGameInfo(void**) override { return kEngineError; }
    // The client value serves as its own id, so the ids a test sends to and the ids it finds in
    // the log are the same numbers.
    uint32_t GetClientID(EngineClient client) override { return client; }
    void SetClientUserData(EngineClient, void*) override {}
    void* GetClientUserData(EngineClient) override { return nullptr; }
    uint32_t GetClientPing(EngineClient, float*) override { return kEngineError; }
    uint32_t SetClientViewObject(EngineClient, EngineHandle) override { return kEngineError; }
    uint32_t SetLightColor(EngineHandle, float, float, float) override { return kEngineError; }
};

// These live as long as the program and hold no state of their own, so successive FakeEngine
// objects can install the same two.
FakeServer fakeServer;
FakeCommon fakeCommon;

}  // namespace

// The old pointers are saved by the initializers, which run before the body replaces them. Code
// under test must fetch its services after this point to reach the fakes.
FakeEngine::FakeEngine() : savedServer_(FrameworkServer), savedCommon_(EngineCommon) {
    FrameworkServer = &fakeServer;
    EngineCommon = &fakeCommon;
    SentLog().clear();
}

// Puts back what this object found, so nested objects must end in the reverse order of their
// making. The log is common to them, so the end of an inner one empties the outer one's record
// too.
FakeEngine::~FakeEngine() {
    FrameworkServer = savedServer_;
    EngineCommon = savedCommon_;
    SentLog().clear();
}

// Gives the live log, not a copy: later sends appear in it, and references to its elements may not
// survive a further send or a clear.
const std::vector<SentMessage>& FakeEngine::Sent() const {
    return SentLog();
}

void FakeEngine::ClearSent() {
    SentLog().clear();
}

// The messages as the client reads them (the stand-in client's parser).
std::vector<DataChunk> FakeEngine::Blobs() const {
    // Joins chunks in the order they were sent. Two chunks of 3 and 2 bytes, the second marked
    // last, give one blob of 5 bytes; a further chunk starts a new blob.
    std::vector<DataChunk> blobs;
    DataChunk pending;
    bool open = false;
    for (const SentMessage& message : SentLog()) {
        const platform::client::ServerMessage parsed =
            platform::client::ParseServerMessage(message.bytes.data(), message.bytes.size());
        // Messages of other types are passed over without closing the blob in progress, so its
        // chunks need not be adjacent in the log.
        if (parsed.type != platform::client::ServerMessage::Type::kData) continue;
        if (!open) {
            // The first chunk gives the blob its kind; the kinds of the chunks that follow are not
            // compared with it.
            pending = DataChunk{parsed.chunk.kind, false, {}};
            open = true;
        }
        pending.bytes.insert(pending.bytes.end(), parsed.chunk.bytes.begin(),
                             parsed.chunk.bytes.end());
        // Only a chunk marked last completes a blob. One whose last chunk was never sent does not
        // appear in the result.
        if (parsed.chunk.last) {
            pending.last = true;
            blobs.push_back(pending);
            open = false;
        }
    }
    return blobs;
}

// Keeps the sending order and leaves out the client ids and flags; a test that needs those reads
// Sent().
std::vector<std::vector<int32_t>> FakeEngine::Events() const {
    std::vector<std::vector<int32_t>> events;
    for (const SentMessage& message : SentLog()) {
        const platform::client::ServerMessage parsed =
            platform::client::ParseServerMessage(message.bytes.data(), message.bytes.size());
        if (parsed.type != platform::client::ServerMessage::Type::kEvent) continue;
        const platform::client::Event& e = parsed.event;
        events.push_back({e.type, e.a, e.b, e.c});
    }
    return events;
}

}  // namespace test_support
