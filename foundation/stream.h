#pragma once
// Stream: the game side's byte stream. The archive reads and writes through a
// Stream and its owner chooses what lies underneath (memory, a file, or a
// filtering stream that wraps another stream). Every failure is a false result;
// nothing throws.

#include <cstdint>

class Stream {
public:
    virtual ~Stream() = default;

    // Base behaviour: Write and Read do nothing and succeed.
    virtual bool Write(const void* bytes, int32_t size);
    virtual bool Read(void* bytes, int32_t size);
    // Read of elementSize * count bytes through Read (the base: true).
    virtual bool ReadItems(void* bytes, int32_t elementSize, int32_t count);
    // Writes count items of elementSize bytes, the same bytes as one Write per
    // item (the base does exactly that); a stream whose calls make no
    // difference to what it stores writes them in one call.
    virtual bool WriteItems(const void* bytes, int32_t elementSize, int32_t count);
    // True when what a read or write transfers depends on how the bytes are
    // split into calls (a filtering stream that treats each call as one unit):
    // such a stream must be read in the calls its file was written with.
    // False lets a reader take many small values in one larger read. The
    // base: true.
    virtual bool CallSizesMatter();
    // Moves to an absolute position (the base: false).
    virtual bool Seek(int32_t position);
    virtual int32_t Tell();
    virtual int32_t Size();
};

// elementSize * count as a byte count; false when negative or beyond int32.
bool StreamItemBytes(int32_t elementSize, int32_t count, int32_t& bytes);

// An int32 in the stored form of every file of the game: four little-endian
// bytes in one Write or Read call of 4 (a filtering stream treats each call as
// one unit). False when the stream refuses the transfer.
bool StreamWriteInt32(Stream& stream, int32_t value);
bool StreamReadInt32(Stream& stream, int32_t& value);
