#pragma once
// Tiny shared helpers used across the module: a do-nothing message sink, word
// and byte fills and copies for vectors and raw records, and the release of an
// owned object held through a pointer.

#include <cstdint>

// Takes a printf-style message and does nothing: the sink of diagnostics that
// are meant to reach no output.
void EmptyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Does nothing; the default body of an operation that has nothing to do.
inline void NoOp() {}

// Stores `value` into n 32-bit words (nothing for n < 1).
void FillDwords(uint32_t* words, uint32_t value, int n);
// Copies n 32-bit words (nothing for n < 1); the ranges must not overlap.
void CopyWords(uint32_t* destination, const uint32_t* source, int n);
// Stores `value` into n bytes (nothing for n < 1).
void FillBytes(void* bytes, uint8_t value, int n);
// True when the n bytes are equal; n < 1 compares equal.
bool MemEqual(const void* a, const void* b, int n);

// Deletes the held object when set and clears the holder.
template <typename T>
void DestroyHeld(T*& held) {
    if (held) {
        T* object = held;
        held = nullptr;
        delete object;
    }
}
