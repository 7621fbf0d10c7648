#pragma once
// The module's byte-run hash, shared by the atom table, the symbol table and the
// resource cache. Its values decide bucket placement only; nothing stores them.

#include <cstdint>

// Mixes three 32-bit words into one (the last of the three mixed words).
uint32_t HashMix(uint32_t a, uint32_t b, uint32_t c);

// Hash of `length` bytes; 0 for a length below 1.
uint32_t HashBytes(const void* bytes, int length);
