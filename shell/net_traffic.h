#pragma once
// NetTraffic: counters of the framework's network messages. Every read and write of
// an ANetMessage counts its bytes; nothing in the module reads the counters back,
// they are there for debugging.

#include <cstdint>

class NetTraffic {
public:
    virtual ~NetTraffic() = default;
    // All counters to 0.
    virtual void Reset();

    int32_t bytesWritten = 0;
    int32_t bytesRead = 0;
    // Up with every message made, down when an owned message is destroyed.
    int32_t messagesMade = 0;
    int32_t messagesSent = 0;
    int32_t messagesReceived = 0;
};

// The one counter object, zero when the module loads.
extern NetTraffic GlobalNetTraffic;
