#pragma once
// GameClient: the stand-in for the engine's client-side game module. It reads what the
// server sends (message-10 chunks joined per data kind into blobs, message-11 events),
// answers the session's state requests, reports state 4 by itself whenever it has
// entered a world, and sends the player's requests, keys, picks and clicks.
//
//   GameClient client(host);
//   client.EnterWorld();                    // reports {0, 4, 0, 0}
//   host.RunFrames(1);
//   for (const Received& r : client.Poll()) ...
//
// A state request {0, N, 0, 0} is answered with the input event {0, N, 0, 0} as soon
// as it is read, before Poll returns it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/client/chunk_assembler.h"
#include "platform/client/client_host.h"
#include "platform/client/server_message.h"

namespace platform::client {

// The session's state requests {0, N, 0, 0} that the clients act on: the running
// game (a location shown, a load done), and the game left (after the save at
// quit: nothing sent reaches a game any more until one runs again).
inline constexpr int32_t kRunningState = 1;
inline constexpr int32_t kLeavingState = 3;

// Whether the event is the session's state request of that state.
inline bool IsStateRequest(const Event& event, int32_t state) {
    return event.type == 0 && event.a == state;
}

// One thing the client received.
struct Received {
    enum class Type {
        kEvent,       // message 11: event
        kBlob,        // a complete blob of message-10 chunks: blob
        kOther,       // a message with another id: id, size
        kBadMessage,  // a message too short for its form: id (0 when absent), size
        kTooLarge,    // a blob past the size limit was dropped: blob.kind
    };
    Type type = Type::kEvent;
    Event event;
    Blob blob;
    uint32_t id = 0;
    size_t size = 0;
};

class GameClient {
public:
    explicit GameClient(ClientHost& host) : host_(host) {}
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    // Handles every message the host has for the client, in order, then reports state
    // 4 once for each world the host says the client entered; returns what came in.
    std::vector<Received> Poll();
    // Handles one message of byteCount bytes, adding what came in to out.
    void Handle(const uint8_t* bytes, size_t byteCount, std::vector<Received>* out);

    // Reports state 4: the client has loaded the world.
    void EnterWorld();
    void SendEvent(const Event& event);
    void SendPanelRequest(uint32_t requestId, const std::string& panel, const std::string& a1,
                          const std::string& a2, const std::string& a3);
    // A panel request with an empty panel name: an interface command.
    void SendCommand(const std::string& a1, const std::string& a2, const std::string& a3);
    // An action key: the input event {2, 1, code, keyState}.
    void SendKey(int32_t code, int32_t keyState);
    void SendPick(int32_t button, const std::array<float, 3>& start,
                  const std::array<float, 3>& direction);
    void SendConsoleClick(uint32_t x, uint32_t y);

    // State requests answered so far.
    int AnsweredRequests() const { return answered_; }
    const ChunkAssembler& Assembler() const { return assembler_; }

private:
    ClientHost& host_;
    ChunkAssembler assembler_;
    int answered_ = 0;
};

}  // namespace platform::client
