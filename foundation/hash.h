#pragma once
// The module's byte-run hashes: HashBytes for the symbol table and the resource
// cache, HashWords for the atom table. Their values decide bucket placement
// only; nothing stores them.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Mixes three 32-bit words into one (the last of the three mixed words).
uint32_t HashMix(uint32_t a, uint32_t b, uint32_t c);

// Hash of `length` bytes; 0 for a length below 1.
uint32_t HashBytes(const void* bytes, int length);

// Another hash of `length` bytes, taking them eight at a time: a handful of
// instructions per word where HashBytes mixes every twelve bytes in three
// dozen steps. Reads only the bytes of the run. Its values are not those of
// HashBytes; like them, they only place entries in tables of this run.
// (Inline: the atom table hashes every text it is asked for.)
inline uint32_t HashWords(const void* bytes, size_t length) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // One word into the running hash: the multiply spreads its low bits
    // upwards, the shift brings the high ones back down for the next word.
    auto mix = [](uint64_t h, uint64_t word) {
        h = (h ^ word) * kMultiplier;
        return h ^ (h >> 32);
    };
    auto load64 = [](const unsigned char* p) {
        uint64_t w = 0;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    auto load32 = [](const unsigned char* p) {
        uint32_t w = 0;
        std::memcpy(&w, p, sizeof w);
        return uint64_t{w};
    };
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The length goes in first: the last word below is padded differently
    // for different lengths, never ambiguously for one length.
    uint64_t h = (static_cast<uint64_t>(length) + 1) * 0xC2B2AE3D27D4EB4Full;
    size_t left = length;
    while (left >= 8) {
        h = mix(h, load64(p));
        p += 8;
        left -= 8;
    }
    if (left >= 4) {
        // Two four-byte reads that overlap cover the four to seven bytes.
        h = mix(h, load32(p) | load32(p + left - 4) << 32);
    } else if (left > 0) {
        // The first, middle and last of one to three bytes cover them all.
        h = mix(h, uint64_t{p[0]} | uint64_t{p[left / 2]} << 8 | uint64_t{p[left - 1]} << 16);
    }
    // A final mix, so that every bit of the input reaches the low bits that
    // pick a table slot.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}
