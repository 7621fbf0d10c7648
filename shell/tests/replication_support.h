#pragma once
// Helpers of the replication tests: a settable game clock, a distribution manager
// installed for one test, messages from a client built byte by byte (Bytes), and a
// reader of the messages the stand-in engine queued for a client.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/bit_message.h"
#include "shell/distribution_mng.h"
#include "shell/field_watch.h"
#include "shell/net_message.h"
#include "shell/tests/test_engine.h"
#include "testing/bytes.h"
#include "testing/game/inbound_message.h"

using test_support::Bytes;

class TestClock final : public GameClock {
public:
    float GetTime() override { return time; }
    float GetFrameTime() override { return frameTime; }

    float time = 0.0f;
    float frameTime = 0.0f;
};

// A distribution manager and a clock for the length of one test, with one client
// whose queue starts empty.
class ReplicationScope {
public:
    ReplicationScope() {
        TestEngine();
        TheDistributionMng = &manager;
        SetReplicationClock(&clock);
        client = TestEngine().GetServer().AddClient();
    }
    ~ReplicationScope() {
        TestEngine().GetServer().RemoveClient(client);
        SetReplicationClock(nullptr);
        TheDistributionMng = nullptr;
    }
    ReplicationScope(const ReplicationScope&) = delete;
    ReplicationScope& operator=(const ReplicationScope&) = delete;

    ADistributionMng manager;
    TestClock clock;
    EngineClient client = 0;
};

// A received message over the bytes, ready for reading.
using test_support::Inbound;

// Reads a sent message's bytes front to back; reading past the end fails the test
// through the `ok` flag.
class Wire {
public:
    explicit Wire(const platform::engine::ClientMessage& sent) : bytes_(sent.bytes) {}
    explicit Wire(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint32_t U8() { return Take(1); }
    uint32_t U16() { return Take(2); }
    uint32_t U32() { return Take(4); }
    float F32() {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string Str() {
        const uint32_t n = U16();
        if (pos_ + n > bytes_.size()) {
            ok = false;
            return {};
        }
        std::string s(bytes_.begin() + static_cast<long>(pos_),
                      bytes_.begin() + static_cast<long>(pos_ + n));
        pos_ += n;
        return s;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

    bool ok = true;

private:
    uint32_t Take(size_t n) {
        if (pos_ + n > bytes_.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// The messages queued for the client since the last call.
inline std::vector<platform::engine::ClientMessage> TakeSent(EngineClient client) {
    return TestEngine().GetServer().TakeClientMessages(client);
}

// The bytes of a written message as it would be sent.
inline std::vector<uint8_t> WrittenBytes(ANetMessage& message) {
    message.ResetRead(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(message.ReadSize()));
    if (!bytes.empty()) message.ReadRaw(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}
