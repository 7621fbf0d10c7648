// Every client message the game shell takes, through the message callback of the
// demo game running in the stand-in engine with the client connected. The first byte
// picks the id with its low seven bits (10 panel request, 11 input event, 12 pointer
// pick, 13 button pick, 14 console click, 128 to 130, 200, 10001, 10003) and with its
// top bit whether a frame runs after the message (the client then takes what the
// game sent); the message is that id as a uint32 and the rest of the input.
//
// One game serves the whole run (the module joins one engine per process), so an
// input meets the state the inputs before it left.

#include "fuzz/demo_game.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 1) return 0;
    static const uint32_t kIds[] = {10, 11, 12, 13, 14, 128, 129, 130, 200, 10001, 10003};
    static fuzz::DemoGame game("duskwold_fuzz_game");
    const uint32_t id = kIds[(data[0] & 0x7F) % (sizeof kIds / sizeof kIds[0])];
    std::vector<uint8_t> message = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
    message.insert(message.end(), data + 1, data + size);
    game.Engine().DeliverClientMessage(game.Client(), message,
                                       static_cast<uint32_t>(message.size() * 8));
    if ((data[0] & 0x80) != 0) game.Frame();
    return 0;
}
