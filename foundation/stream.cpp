/*
 * Supplies the default behaviour of a byte stream, plus helpers that size item arrays and store
 * integers in a fixed byte order. The defaults transfer nothing, so a concrete stream overrides
 * what it supports. The helpers work through the virtual Write and Read, so they run on whichever
 * stream is passed.
 */
#include "foundation/stream.h"

bool Stream::Write(const void*, int32_t) {
    return true;
}

bool Stream::Read(void*, int32_t) {
    return true;
}

bool Stream::ReadItems(void*, int32_t, int32_t) {
    return true;
}

bool Stream::WriteItems(const void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    // A null buffer is accepted when there is nothing to write.
    if (!StreamItemBytes(elementSize, count, total) || (total > 0 && !bytes)) return false;
    if (total == 0) return true;
    const uint8_t* item = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < count; ++i, item += elementSize) {
        // Items written before a failure stay written.
        if (!Write(item, elementSize)) return false;
    }
    return true;
}

bool Stream::CallSizesMatter() {
    return true;
}

bool Stream::Seek(int32_t) {
    return false;
}

int32_t Stream::Tell() {
    return 0;
}

int32_t Stream::Size() {
    return 0;
}

bool StreamItemBytes(int32_t elementSize, int32_t count, int32_t& bytes) {
    const int64_t total = static_cast<int64_t>(elementSize) * count;
    // Signs are tested separately because -2 * -3 would pass as 6. The 64-bit product keeps 65536
    // * 65536 from wrapping to 0.
    if (elementSize < 0 || count < 0 || total > INT32_MAX) return false;
    bytes = static_cast<int32_t>(total);
    return true;
}

bool StreamWriteInt32(Stream& stream, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    uint8_t bytes[4];
    // Lowest byte first: 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    return stream.Write(bytes, 4);
}

bool StreamReadInt32(Stream& stream, int32_t& value) {
    uint8_t bytes[4];
    // On failure value keeps its old content.
    if (!stream.Read(bytes, 4)) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    value = static_cast<int32_t>(v);
    return true;
}
