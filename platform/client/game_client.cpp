/*
 * Turns the host's raw messages into Received items and the player's actions into messages for the
 * server. Poll takes the waiting messages and gives each to Handle, which parses it, joins data
 * chunks in assembler_ and answers state requests on the spot. The senders below build their bytes
 * and pass them to the host at once, with no queue of their own.
 */
#include "platform/client/game_client.h"

#include "platform/client/client_message.h"

namespace platform::client {

namespace {

// The session's state request and the client's answer share type 0.
constexpr int32_t kStateEventType = 0;
// The state a client reports once it has loaded a world.
constexpr int32_t kWorldLoadedState = 4;
// The input event of an action key.
constexpr int32_t kKeyEventType = 2;

}  // namespace

std::vector<Received> GameClient::Poll() {
    std::vector<Received> received;
    for (const IncomingMessage& message : host_.TakeMessages()) {
        // Bits past the last whole byte are dropped: 83 bits give 10 bytes.
        const size_t byteCount = message.bitCount / 8;
        // The bit count comes with the message, so it is held to the bytes really there; a larger
        // one would make the parser read past the buffer.
        Handle(message.bytes.data(),
               byteCount <= message.bytes.size() ? byteCount : message.bytes.size(), &received);
    }
    // Entries are reported after the messages, so the answers to state requests already waiting go
    // out before state 4.
    for (int n = host_.TakeWorldEntries(); n > 0; --n)
        EnterWorld();
    return received;
}

void GameClient::Handle(const uint8_t* bytes, size_t byteCount, std::vector<Received>* out) {
    ServerMessage message = ParseServerMessage(bytes, byteCount);
    Received item;
    item.id = message.id;
    item.size = message.size;
    switch (message.type) {
        case ServerMessage::Type::kData:
            switch (assembler_.Add(message.chunk, &item.blob)) {
                case ChunkAssembler::Result::kPending:
                    // An unfinished blob adds nothing to out; its bytes stay in assembler_ until
                    // the last chunk comes.
                    return;
                case ChunkAssembler::Result::kComplete:
                    item.type = Received::Type::kBlob;
                    break;
                case ChunkAssembler::Result::kTooLarge:
                    // Reported once, at the chunk that ends the dropped blob.
                    if (!message.chunk.last) return;
                    item.type = Received::Type::kTooLarge;
                    item.blob.kind = message.chunk.kind;
                    break;
            }
            break;
        case ServerMessage::Type::kEvent:
            item.type = Received::Type::kEvent;
            item.event = message.event;
            if (message.event.type == kStateEventType) {
                // The request's own number is sent back: {0, 1, 0, 0} is answered with {0, 1, 0,
                // 0}.
                SendEvent(Event{kStateEventType, message.event.a, 0, 0});
                ++answered_;
            }
            break;
        case ServerMessage::Type::kOther:
            item.type = Received::Type::kOther;
            break;
        case ServerMessage::Type::kBad:
            item.type = Received::Type::kBadMessage;
            break;
    }
    out->push_back(std::move(item));
}

void GameClient::EnterWorld() {
    SendEvent(Event{kStateEventType, kWorldLoadedState, 0, 0});
}

void GameClient::SendEvent(const Event& event) {
    host_.SendToServer(BuildInputEvent(event));
}

void GameClient::SendPanelRequest(uint32_t requestId, const std::string& panel,
                                  const std::string& a1, const std::string& a2,
                                  const std::string& a3) {
    host_.SendToServer(BuildPanelRequest(requestId, panel, a1, a2, a3));
}

void GameClient::SendCommand(const std::string& a1, const std::string& a2, const std::string& a3) {
    // Request id 0 goes with the empty panel name.
    SendPanelRequest(0, std::string(), a1, a2, a3);
}

void GameClient::SendKey(int32_t code, int32_t keyState) {
    SendEvent(Event{kKeyEventType, 1, code, keyState});
}

void GameClient::SendPick(int32_t button, const std::array<float, 3>& start,
                          const std::array<float, 3>& direction) {
    host_.SendToServer(BuildPick(button, start, direction));
}

void GameClient::SendConsoleClick(uint32_t x, uint32_t y) {
    host_.SendToServer(BuildConsoleClick(x, y));
}

}  // namespace platform::client
