#pragma once
// Little-endian int32 words in memory, as the game's files store them: one
// copy on a little-endian machine, byte by byte elsewhere.

#include <bit>
#include <cstdint>
#include <cstring>

// Stores `value` as a little-endian int32 at `bytes`.
inline void StoreInt32LE(uint8_t* bytes, int32_t value) {
    const auto word = static_cast<uint32_t>(value);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &word, 4);
    } else {
        for (int k = 0; k < 4; ++k)
            bytes[k] = static_cast<uint8_t>(word >> (8 * k));
    }
}

// Stores `count` values as little-endian int32 words from `bytes` on.
inline void StoreInt32sLE(uint8_t* bytes, const int32_t* values, int32_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(bytes, values, static_cast<size_t>(count) * 4);
    } else {
        for (int32_t i = 0; i < count; ++i)
            StoreInt32LE(bytes + 4 * i, values[i]);
    }
}

// Loads `count` little-endian int32 words from `bytes` on.
inline void LoadInt32sLE(const uint8_t* bytes, int32_t* out, int32_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(out, bytes, static_cast<size_t>(count) * 4);
    } else {
        for (int32_t i = 0; i < count; ++i, bytes += 4) {
            out[i] = static_cast<int32_t>(
                static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
        }
    }
}

// The little-endian int32 at `bytes`.
inline int32_t LoadInt32LE(const uint8_t* bytes) {
    int32_t value;
    LoadInt32sLE(bytes, &value, 1);
    return value;
}
