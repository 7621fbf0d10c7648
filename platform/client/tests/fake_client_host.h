#pragma once
// A ClientHost for the client tests: it keeps what the client sent, hands out the
// messages a test queued, and lets a test play the server for each frame.

#include <functional>
#include <utility>
#include <vector>

#include "platform/client/client_host.h"

namespace platform::client::testing {

class FakeClientHost final : public ClientHost {
public:
    void SendToServer(const std::vector<uint8_t>& bytes) override {
        sent.push_back(bytes);
        if (onMessage) onMessage(bytes);
    }
    void RunFrames(int count) override {
        for (int i = 0; i < count; ++i) {
            ++frames;
            if (onFrame) onFrame(frames);
        }
    }
    std::vector<IncomingMessage> TakeMessages() override { return std::exchange(queued, {}); }
    int TakeWorldEntries() override { return std::exchange(worldEntries, 0); }

    // Queues a message from the server.
    void Queue(const std::vector<uint8_t>& bytes) {
        queued.push_back(IncomingMessage{bytes, static_cast<uint32_t>(bytes.size() * 8)});
    }

    std::vector<std::vector<uint8_t>> sent;
    std::vector<IncomingMessage> queued;
    int frames = 0;
    int worldEntries = 0;
    // Called with the frame's number (from 1) after each frame.
    std::function<void(int)> onFrame;
    // Called with each message the client sends.
    std::function<void(const std::vector<uint8_t>&)> onMessage;
};

}  // namespace platform::client::testing
