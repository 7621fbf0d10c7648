/*
 * Assembles messages by chained appends to one byte vector, so the order of calls is the order on
 * the wire. The static functions build a whole message in a local builder and return its bytes.
 */
#pragma once
// Builds little-endian byte strings for the client tests: what the server would send.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform::client::testing {

class Wire {
public:
    Wire& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Wire& U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Wire& I32(int64_t v) {
        // Keeps the low 32 bits, so signed and unsigned 32-bit values both pass through int64_t
        // intact; -1 becomes FF FF FF FF.
        const uint32_t u = static_cast<uint32_t>(v);
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(static_cast<uint8_t>(u >> s));
        return *this;
    }
    Wire& F32(float v) {
        uint32_t u = 0;
        // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000, appended as
        // 00 00 80 3F.
        std::memcpy(&u, &v, 4);
        return I32(u);
    }
    Wire& Raw(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Wire& Raw(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // int32 n (with the NUL), the characters and the NUL.
    Wire& WireString(const std::string& text) {
        I32(static_cast<int64_t>(text.size()) + 1);
        Raw(text);
        return U8(0);
    }
    // A message-10 chunk around the bytes.
    static std::vector<uint8_t> Chunk(uint32_t kind, bool last, const std::vector<uint8_t>& part) {
        Wire w;
        // The header takes 4 + 4 + 1 + 4 = 13 bytes; its length field counts only the part.
        w.I32(10).I32(kind).U8(last ? 1 : 0).I32(static_cast<int64_t>(part.size())).Raw(part);
        return w.bytes;
    }
    static std::vector<uint8_t> EventMessage(int32_t type, int32_t a, int32_t b, int32_t c) {
        Wire w;
        w.I32(11).I32(type).I32(a).I32(b).I32(c);
        return w.bytes;
    }

    std::vector<uint8_t> bytes;
};

}  // namespace platform::client::testing
