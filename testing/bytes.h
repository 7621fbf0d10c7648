#pragma once
// Bytes: builds the little-endian byte strings that tests send or expect on the
// wire, value by value:
//
//   Bytes().U32(10).I32(-1).Str("door").data
//
// Whole bytes are stored least-significant first, as the engine's messages and the
// game's data files store them.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace test_support {

class Bytes {
public:
    Bytes& U8(uint32_t v) {
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    // The low 32 bits of the value, so that signed and unsigned words both fit.
    Bytes& I32(int64_t v) { return U32(static_cast<uint32_t>(v)); }
    // Several words in a row.
    Bytes& I32s(std::initializer_list<int64_t> values) {
        for (int64_t v : values)
            I32(v);
        return *this;
    }
    Bytes& F32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Bytes& Raw(const std::string& text) {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    // A network message's string: a uint16 length and the characters.
    Bytes& Str(const std::string& text) {
        return U16(static_cast<uint32_t>(text.size())).Raw(text);
    }
    // A client data string: an int32 length counting the NUL, the characters and the NUL.
    Bytes& WireString(const std::string& text) {
        return I32(static_cast<int64_t>(text.size()) + 1).Raw(text).U8(0);
    }
    // Drops the last n bytes (a message cut short).
    Bytes& Cut(size_t n) {
        data.resize(data.size() > n ? data.size() - n : 0);
        return *this;
    }

    // The message a client receives: a chunk of a data blob (message 10) around the
    // bytes, and an event record (message 11).
    static std::vector<uint8_t> Chunk(uint32_t kind, bool last, const std::vector<uint8_t>& part) {
        return Bytes()
            .I32(10)
            .I32(kind)
            .U8(last ? 1 : 0)
            .I32(static_cast<int64_t>(part.size()))
            .Raw(part)
            .data;
    }
    static std::vector<uint8_t> EventMessage(int32_t type, int32_t a, int32_t b, int32_t c) {
        return Bytes().I32(11).I32(type).I32(a).I32(b).I32(c).data;
    }

    std::vector<uint8_t> data;
};

}  // namespace test_support
