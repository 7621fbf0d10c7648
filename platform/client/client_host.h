#pragma once
// ClientHost: what the stand-in client needs of the program that runs it. The engine
// host implements it over its engine (EngineClientHost); tests implement it over a
// script of their own.

#include <cstdint>
#include <vector>

namespace platform::client {

// A message the server sent to this client: its bytes and its length in bits.
struct IncomingMessage {
    std::vector<uint8_t> bytes;
    uint32_t bitCount = 0;
};

class ClientHost {
public:
    virtual ~ClientHost() = default;

    // Hands a message (whole bytes) from the client to the server at once.
    virtual void SendToServer(const std::vector<uint8_t>& bytes) = 0;
    // Runs count engine frames.
    virtual void RunFrames(int count) = 0;
    // The messages the server sent to the client since the last call, in sending order.
    virtual std::vector<IncomingMessage> TakeMessages() = 0;
    // How many times the client entered a world since the last call (it then reports
    // state 4 by itself). A host that never moves the client between worlds answers 0.
    virtual int TakeWorldEntries() { return 0; }
};

}  // namespace platform::client
