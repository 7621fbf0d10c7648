/*
 * Passes each ClientHost call on to the engine for one client, and hands over the world entries
 * counted since the last take.
 */
#include "platform/client/engine_client_host.h"

#include <utility>

namespace platform::client {

void EngineClientHost::SendToServer(const std::vector<uint8_t>& bytes) {
    // The engine is given the length in bits: 5 bytes go in as 40.
    engine_.DeliverClientMessage(client_, bytes, static_cast<uint32_t>(bytes.size() * 8));
}

void EngineClientHost::RunFrames(int count) {
    for (int i = 0; i < count; ++i)
        engine_.RunFrame(frameTime_);
}

std::vector<IncomingMessage> EngineClientHost::TakeMessages() {
    std::vector<IncomingMessage> messages;
    for (engine::ClientMessage& message : engine_.GetServer().TakeClientMessages(client_)) {
        messages.push_back(IncomingMessage{std::move(message.bytes), message.bitCount});
    }
    return messages;
}

int EngineClientHost::TakeWorldEntries() {
    // Reading also sets the count to 0, so one entry is reported once.
    return std::exchange(worldEntries_, 0);
}

}  // namespace platform::client
