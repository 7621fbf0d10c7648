#pragma once
// CRC-32 (the reflected polynomial 0xEDB88320 of zip and PNG), eight bytes a
// step: the check of the files whose every byte matters (the save slots' sums,
// the base files' trailing check). A byte a step made SaveSlot/50000 169 % and
// LoadSlot/50000 60 % slower.

#include <array>
#include <cstddef>
#include <cstdint>

class Crc32 {
public:
    void Add(const unsigned char* bytes, size_t count) {
        const Tables& t = TablesOnce();
        uint32_t c = value_;
        for (; count >= 8; bytes += 8, count -= 8) {
            const uint32_t low = c ^ (uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                      uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
            c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
                t[4][low >> 24] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
        }
        for (; count > 0; ++bytes, --count)
            c = t[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
        value_ = c;
    }
    uint32_t Value() const { return value_ ^ 0xFFFFFFFFu; }

private:
    using Tables = std::array<std::array<uint32_t, 256>, 8>;
    static const Tables& TablesOnce() {
        static const Tables tables = [] {
            Tables t{};
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[0][i] = c;
            }
            for (size_t n = 1; n < 8; ++n) {
                for (uint32_t i = 0; i < 256; ++i)
                    t[n][i] = (t[n - 1][i] >> 8) ^ t[0][t[n - 1][i] & 0xFF];
            }
            return t;
        }();
        return tables;
    }
    uint32_t value_ = 0xFFFFFFFFu;
};
