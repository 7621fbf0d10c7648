#pragma once
// The messages the game server sends its client, as the client reads them. Every
// message starts with a uint32 id; the two the client acts on are
//   10, one chunk of a data blob: uint32 kind, uint8 last, uint32 size (0 to 512),
//       then size bytes;
//   11, an event record: int32 type, a, b, c.
// Other ids (the replication and object-transfer messages) are passed on unread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::client {

inline constexpr uint32_t kDataMessageId = 10;
inline constexpr uint32_t kEventMessageId = 11;
// The largest chunk the server sends.
inline constexpr uint32_t kMaxChunkBytes = 512;

// Data kinds of message 10.
enum DataKind : uint32_t {
    kKindConsoleScreen = 1,
    kKindDocument = 2,
    kKindCommand = 3,
    kKindTextMessage = 4,
    kKindVisualCreated = 10,
    kKindVisualChanged = 11,
    kKindVisualReleased = 12,
    kKindEditorRecords = 1000,
    kKindEditorReset = 1001,
    kKindEditorValue = 1002,
    kKindEditorRecord = 1003,
    kKindEditorValues = 1004,
    kKindEditorPick = 1005,
};

// Engine traffic: the replication messages and the transfer of the world's nodes.
inline constexpr uint32_t kEngineTrafficIds[] = {128, 129, 131, 10000, 10001, 10002, 10003};

// The 16-byte event record, both ways: from the server types 0 (acknowledge state a),
// 1 (pick answer a) and 4 (interface flags a); from the client the input events.
struct Event {
    int32_t type = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    friend bool operator==(const Event&, const Event&) = default;
};

struct DataChunk {
    uint32_t kind = 0;
    bool last = false;
    std::vector<uint8_t> bytes;
};

struct ServerMessage {
    enum class Type {
        kData,   // message 10: chunk
        kEvent,  // message 11: event
        kOther,  // another id: id and size only
        kBad,    // too short for its form (id is 0 when even the id is missing)
    };
    Type type = Type::kBad;
    uint32_t id = 0;
    // Whole bytes of the message.
    size_t size = 0;
    DataChunk chunk;
    Event event;
};

// Reads one message of byteCount whole bytes. A chunk whose size is above 512 or
// beyond the message's end, and an event shorter than 16 bytes, are kBad.
ServerMessage ParseServerMessage(const uint8_t* bytes, size_t byteCount);

}  // namespace platform::client
