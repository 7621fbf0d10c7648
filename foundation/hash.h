#pragma once
// The module's byte-run hash, shared by the atom table, the symbol table and the
// resource cache. Its values decide bucket placement only; nothing stores them.

#include <cstddef>
#include <cstdint>

// Mixes three 32-bit words into one (the last of the three mixed words).
uint32_t HashMix(uint32_t a, uint32_t b, uint32_t c);

// Hash of `length` bytes; 0 for a length below 1.
uint32_t HashBytes(const void* bytes, int length);

// Another hash of `length` bytes, taking them eight at a time: a handful of
// instructions per word where HashBytes mixes every twelve bytes in three
// dozen steps. Reads only the bytes of the run. Its values are not those of
// HashBytes; like them, they only place entries in tables of this run.
uint32_t HashWords(const void* bytes, size_t length);
