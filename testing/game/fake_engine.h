#pragma once
// The two engine services the client channel uses: the stand-in engine's write
// messages, and a server whose send-to-client records each message's bytes instead
// of delivering it (to any client id). Installed for the life of the
// object; the engine pointers it replaced come back when it goes.

#include <cstdint>
#include <vector>

#include "platform/engine/api/server_interface.h"

namespace test_support {

struct SentMessage {
    EngineClient client = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> bytes;
};

// A message-10 chunk as the client reads it.
struct DataChunk {
    uint32_t kind = 0;
    bool last = false;
    std::vector<uint8_t> bytes;
};

class FakeEngine {
public:
    FakeEngine();
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    const std::vector<SentMessage>& Sent() const;
    void ClearSent();
    // The data blobs sent (message 10), chunks joined, with their kinds.
    std::vector<DataChunk> Blobs() const;
    // The event records sent (message 11) as {type, a, b, c}.
    std::vector<std::vector<int32_t>> Events() const;

private:
    ILTServer* savedServer_;
    ILTCommon* savedCommon_;
};

}  // namespace test_support
