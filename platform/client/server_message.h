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

// The data kinds of message 10 that the server sends, the one list of them:
// X(name, kind). The enum and the table of every kind are made from it. (The
// client does not use the module's headers; tests/wire_definitions_test.cpp holds
// its ids, kinds, traffic and chunk size against the module's.)
#define PLATFORM_CLIENT_DATA_KINDS(X) \
    X(kKindConsoleScreen, 1)          \
    X(kKindDocument, 2)               \
    X(kKindCommand, 3)                \
    X(kKindTextMessage, 4)            \
    X(kKindVisualCreated, 10)         \
    X(kKindVisualChanged, 11)         \
    X(kKindVisualReleased, 12)        \
    X(kKindEditorRecords, 1000)       \
    X(kKindEditorReset, 1001)         \
    X(kKindEditorValue, 1002)         \
    X(kKindEditorRecord, 1003)        \
    X(kKindEditorValues, 1004)        \
    X(kKindEditorPick, 1005)

enum DataKind : uint32_t {
#define PLATFORM_CLIENT_DATA_KIND_ENUM(name, kind) name = kind,
    PLATFORM_CLIENT_DATA_KINDS(PLATFORM_CLIENT_DATA_KIND_ENUM)
#undef PLATFORM_CLIENT_DATA_KIND_ENUM
};

// Every data kind the server sends; a client draws some and passes over the rest.
inline constexpr uint32_t kDataKinds[] = {
#define PLATFORM_CLIENT_DATA_KIND_ROW(name, kind) name,
    PLATFORM_CLIENT_DATA_KINDS(PLATFORM_CLIENT_DATA_KIND_ROW)
#undef PLATFORM_CLIENT_DATA_KIND_ROW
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
