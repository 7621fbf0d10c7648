/*
 * Turns the raw bytes of one server message into a ServerMessage. The type starts as kBad and
 * changes only once the fields of the id's form have been read, so an early return reports a bad
 * message.
 */
#include "platform/client/server_message.h"

#include "platform/client/byte_reader.h"

namespace platform::client {

ServerMessage ParseServerMessage(const uint8_t* bytes, size_t byteCount) {
    ServerMessage message;
    message.size = byteCount;
    ByteReader reader(bytes, byteCount);
    if (!reader.ReadU32(&message.id)) return message;

    if (message.id == kDataMessageId) {
        uint8_t last = 0;
        uint32_t size = 0;
        // Reads in wire order, stopping at the first failure. The size is checked before the copy:
        // 600 is refused even when 600 bytes follow.
        if (!reader.ReadU32(&message.chunk.kind) || !reader.ReadU8(&last) ||
            !reader.ReadU32(&size) || size > kMaxChunkBytes || size > reader.Remaining()) {
            return message;
        }
        message.chunk.last = last != 0;
        const uint8_t* at = bytes + reader.Position();
        message.chunk.bytes.assign(at, at + size);
        message.type = ServerMessage::Type::kData;
        return message;
    }
    if (message.id == kEventMessageId) {
        Event& e = message.event;
        if (!reader.ReadI32(&e.type) || !reader.ReadI32(&e.a) || !reader.ReadI32(&e.b) ||
            !reader.ReadI32(&e.c)) {
            return message;
        }
        message.type = ServerMessage::Type::kEvent;
        return message;
    }
    message.type = ServerMessage::Type::kOther;
    return message;
}

}  // namespace platform::client
