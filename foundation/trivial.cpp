/*
 * Fills, copies and compares raw memory by signed counts, and offers a message sink that discards
 * its arguments.
 */
#include "foundation/trivial.h"

#include <cstring>

void EmptyLog(const char*, ...) {}

void FillDwords(uint32_t* words, uint32_t value, int n) {
    for (int i = 0; i < n; ++i)
        words[i] = value;
}

void CopyWords(uint32_t* destination, const uint32_t* source, int n) {
    // Testing n before the cast matters: a negative count would become a huge size_t.
    if (n > 0) std::memcpy(destination, source, static_cast<size_t>(n) * sizeof(uint32_t));
}

void FillBytes(void* bytes, uint8_t value, int n) {
    if (n > 0) std::memset(bytes, value, static_cast<size_t>(n));
}

bool MemEqual(const void* a, const void* b, int n) {
    return n < 1 || std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}
