/*
 * Hashes a run of bytes by summing HashMix over successive groups of up to three words. Full words
 * are assembled byte by byte in little-endian order, so neither alignment nor the machine's byte
 * order changes the result. The last one to three bytes each fill a word of their own,
 * sign-extended.
 */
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
    // 0x80 becomes 0xFFFFFF80, while 0x7F stays 0x7F.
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
            // Must match the words loaded above. The limits are strict: 20 bytes go as 12, then 4,
            // then 4, since 8 remaining is not above 8.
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
