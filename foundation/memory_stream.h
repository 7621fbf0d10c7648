#pragma once
// MemoryStream: a Stream over a PageBuffer, storage in whole pages of 8096
// bytes. A write past the storage doubles the page count (or takes what the
// write needs, when that is more), so building a body by many small writes
// copies each byte a bounded number of times; the first storage of an empty
// stream is exactly the size of the first write. Storage beyond the bytes
// written is not zeroed when it is allocated: every byte is written before it
// is read (a gap left by seeking past the end is zeroed when it is written
// over).

#include <cstdint>

#include "foundation/little_endian.h"
#include "foundation/shared_array.h"
#include "foundation/stream.h"

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Grows the stream to position + size when needed, then copies the bytes at
    // the position and advances. False only for a negative size or a size that
    // would take the stream past 2 GiB.
    bool Write(const void* bytes, int32_t size) override;
    // False (nothing copied, position unchanged) when fewer than size bytes
    // remain from the position.
    bool Read(void* bytes, int32_t size) override;
    bool ReadItems(void* bytes, int32_t elementSize, int32_t count) override;
    // Reads a little-endian int32 at the position, as StreamReadInt32 does
    // (false, nothing changed, when fewer than 4 bytes remain), without a call
    // through the Stream interface: archives read their bodies word by word.
    bool ReadInt32LE(int32_t& value) {
        if (static_cast<int64_t>(position_) + 4 > size_) return false;
        value = LoadInt32LE(buffer_.Data() + position_);
        position_ += 4;
        return true;
    }
    // Reads `count` little-endian int32 values at the position in one step;
    // false (nothing changed) when fewer than 4 * count bytes remain.
    bool ReadInt32sLE(int32_t* values, int32_t count) {
        if (count < 0) return false;
        const int64_t bytes = static_cast<int64_t>(count) * 4;
        if (static_cast<int64_t>(position_) + bytes > size_) return false;
        LoadInt32sLE(buffer_.Data() + position_, values, count);
        position_ += static_cast<int32_t>(bytes);
        return true;
    }
    // Writes a little-endian int32 at the position, as StreamWriteInt32 does,
    // without a call through the Stream interface: archives write their bodies
    // word by word. False only when the stream would pass 2 GiB.
    bool WriteInt32LE(int32_t value) {
        if (position_ <= size_ && static_cast<int64_t>(position_) + 4 <= buffer_.Count()) {
            StoreInt32LE(buffer_.Data() + position_, value);
            position_ += 4;
            if (position_ > size_) size_ = position_;
            return true;
        }
        uint8_t bytes[4];
        StoreInt32LE(bytes, value);
        return Write(bytes, 4);
    }
    // Overwrites the little-endian int32 at `offset` with `value`, leaving the
    // position where it is; false (nothing changed) unless the four bytes lie
    // inside the bytes written so far.
    bool PatchInt32LE(int32_t offset, int32_t value) {
        if (offset < 0 || static_cast<int64_t>(offset) + 4 > size_) return false;
        StoreInt32LE(buffer_.Data() + offset, value);
        return true;
    }
    // Reads one byte at the position; false (nothing changed) at the end.
    bool ReadOneByte(uint8_t& value) {
        if (position_ >= size_) return false;
        value = buffer_.Data()[position_];
        ++position_;
        return true;
    }
    // One Write of elementSize * count bytes.
    bool WriteItems(const void* bytes, int32_t elementSize, int32_t count) override;
    // The bytes are the buffer's bytes however the calls split them.
    bool CallSizesMatter() override { return false; }
    // Any position from 0 up is accepted (a later Write fills the gap); a
    // negative position is refused (the next transfer would touch bytes before
    // the buffer). Inline: a load moves into most field records it reads.
    bool Seek(int32_t position) override {
        if (position < 0) return false;
        position_ = position;
        return true;
    }
    int32_t Tell() override { return position_; }
    int32_t Size() override { return size_; }

    // Position 0; the buffer becomes a private exact copy of the given bytes
    // (a handle that nothing else shares is taken over as it is).
    void AssignBytes(PageBuffer bytes);
    // The bytes written so far, as a buffer of exactly Size() elements (shares
    // the block). Trims the storage's spare pages first when there are any.
    const PageBuffer& Bytes() const;
    // The bytes written so far, without trimming; null for an empty stream.
    const uint8_t* Data() const { return buffer_.Data(); }

    // Makes room for `bytes` more bytes written from the position, so that
    // writing them does not grow the storage step by step; the size and the
    // contents stay as they are. Nothing for a count that is not positive or
    // that would take the stream past 2 GiB.
    void ReserveAhead(int64_t bytes) {
        const int64_t end = static_cast<int64_t>(position_) + bytes;
        if (bytes > 0 && end <= INT32_MAX) Reserve(static_cast<int32_t>(end));
    }

private:
    // Makes room for `end` bytes: storage of whole pages, at least doubled.
    void Reserve(int32_t end);

    // The storage: its count is the room for bytes, at least size_; the bytes
    // beyond size_ are spare. Bytes() trims it, hence mutable.
    mutable PageBuffer buffer_;
    int32_t size_ = 0;
    int32_t position_ = 0;
};
