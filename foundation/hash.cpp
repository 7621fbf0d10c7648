#include "foundation/hash.h"

#include <cstring>

namespace {

// Right shift that propagates the sign of the word taken as signed.
uint32_t Sar(uint32_t x, int k) {
    return static_cast<uint32_t>(static_cast<int32_t>(x) >> k);
}

uint32_t LoadWord(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint32_t SignExtendedByte(unsigned char b) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
}

}  // namespace

uint32_t HashMix(uint32_t a, uint32_t b, uint32_t c) {
    a = a - b - c;
    a ^= Sar(c, 13);
    b = b - c - a;
    b ^= a << 8;
    c = c - a - b;
    c ^= Sar(b, 13);
    a = a - b - c;
    a ^= Sar(c, 12);
    b = b - c - a;
    b ^= a << 16;
    c = c - a - b;
    c ^= Sar(b, 5);
    a = a - b - c;
    a ^= Sar(c, 3);
    b = b - c - a;
    b ^= a << 10;
    c = c - a - b;
    c ^= Sar(b, 15);
    return c;
}

uint32_t HashBytes(const void* bytes, int length) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t h = 0;
    int i = 0;
    while (i < length) {
        const int remaining = length - i;
        if (remaining >= 4) {
            const uint32_t a = LoadWord(p + i);
            const uint32_t b = remaining > 8 ? LoadWord(p + i + 4) : 0;
            const uint32_t c = remaining > 16 ? LoadWord(p + i + 8) : 0;
            h += HashMix(a, b, c);
            i += remaining > 16 ? 12 : remaining > 8 ? 8 : 4;
        } else {
            const uint32_t a = SignExtendedByte(p[i]);
            const uint32_t b = remaining >= 2 ? SignExtendedByte(p[i + 1]) : 0;
            const uint32_t c = remaining == 3 ? SignExtendedByte(p[i + 2]) : 0;
            h += HashMix(a, b, c);
            break;
        }
    }
    return h;
}

namespace {

uint64_t Load64(const unsigned char* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

uint32_t Load32(const unsigned char* p) {
    uint32_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

constexpr uint64_t kWordMultiplier = 0x9E3779B97F4A7C15ull;

// One word into the running hash: the multiply spreads its low bits upwards,
// the shift brings the high ones back down for the next word.
uint64_t MixWord(uint64_t h, uint64_t word) {
    h = (h ^ word) * kWordMultiplier;
    return h ^ (h >> 32);
}

}  // namespace

uint32_t HashWords(const void* bytes, size_t length) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The length goes in first: the last word below is padded differently
    // for different lengths, never ambiguously for one length.
    uint64_t h = (static_cast<uint64_t>(length) + 1) * 0xC2B2AE3D27D4EB4Full;
    size_t left = length;
    while (left >= 8) {
        h = MixWord(h, Load64(p));
        p += 8;
        left -= 8;
    }
    if (left >= 4) {
        // Two four-byte reads that overlap cover the four to seven bytes.
        h = MixWord(h, uint64_t{Load32(p)} | uint64_t{Load32(p + left - 4)} << 32);
    } else if (left > 0) {
        // The first, middle and last of one to three bytes cover them all.
        h = MixWord(h, uint64_t{p[0]} | uint64_t{p[left / 2]} << 8 | uint64_t{p[left - 1]} << 16);
    }
    // A final mix, so that every bit of the input reaches the low bits that
    // pick a table slot.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}
