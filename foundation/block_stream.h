#pragma once
// BlockStream: a write-only Stream that keeps its bytes in blocks which never
// move. Writing appends; nothing already written is copied when the stream
// grows (a MemoryStream copies its whole storage whenever it outgrows it), so
// a body of many megabytes built by small writes costs each byte one copy, and
// the stream can be handed to a file a block at a time.
//
// The first block is small and each next one twice the size of the one before,
// up to kBlockBytes. The stream holds at most 2 GiB - 1 bytes.

#include <cstdint>
#include <vector>

#include "foundation/little_endian.h"
#include "foundation/stream.h"

class BlockStream : public Stream {
public:
    // The largest block.
    static constexpr int32_t kBlockBytes = 1 << 22;
    // The first block of a stream that was given no size hint.
    static constexpr int32_t kFirstBlockBytes = 1 << 12;

    BlockStream() = default;
    ~BlockStream() override;
    BlockStream(const BlockStream&) = delete;
    BlockStream& operator=(const BlockStream&) = delete;

    // Appends the bytes. False for a negative size, missing bytes, or a size
    // that would take the stream past 2 GiB (nothing is written then).
    bool Write(const void* bytes, int32_t size) override;
    // One Write of elementSize * count bytes.
    bool WriteItems(const void* bytes, int32_t elementSize, int32_t count) override;
    // Nothing is read back from the stream itself: false.
    bool Read(void* bytes, int32_t size) override;
    bool ReadItems(void* bytes, int32_t elementSize, int32_t count) override;
    // The bytes are the blocks' bytes however the calls split them.
    bool CallSizesMatter() override { return false; }
    // The position is always the end: true only for a seek to it.
    bool Seek(int32_t position) override { return position == Written(); }
    int32_t Tell() override { return Written(); }
    int32_t Size() override { return Written(); }
    // The bytes written so far.
    int32_t Written() const { return base_ + static_cast<int32_t>(at_ - start_); }

    // Appends a little-endian int32, as StreamWriteInt32 does, without a call
    // through the Stream interface (archives write their bodies word by word).
    bool WriteInt32LE(int32_t value) {
        if (end_ - at_ >= 4) {
            StoreInt32LE(at_, value);
            at_ += 4;
            return true;
        }
        return WriteInt32Slow(value);
    }
    // Appends `count` little-endian int32 values, as that many WriteInt32LE
    // calls would (a record header in one step); false for a negative count.
    bool WriteInt32sLE(const int32_t* values, int32_t count) {
        const int64_t bytes = int64_t{count} * 4;
        if (count >= 0 && end_ - at_ >= bytes) {
            StoreInt32sLE(at_, values, count);
            at_ += bytes;
            return true;
        }
        return WriteInt32sSlow(values, count);
    }
    // Overwrites the little-endian int32 at `offset` (its bytes may lie in two
    // blocks); false, nothing changed, unless all four lie inside the bytes
    // written so far.
    bool PatchInt32LE(int32_t offset, int32_t value) {
        // Records are short: the word nearly always lies in the current block.
        if (offset >= base_ && static_cast<int64_t>(offset) + 4 <= Written()) {
            StoreInt32LE(start_ + (offset - base_), value);
            return true;
        }
        return PatchInt32Slow(offset, value);
    }

    // In-place writing, for a writer of many small values that puts them into
    // the stream's memory itself instead of a call per value: the position,
    // with room for at least `bytes` (1 to kBlockBytes) more bytes in one
    // piece after it (in a new block when the current one has too little);
    // RoomEnd() is where that room ends. The bytes put there are written once
    // Advance names where they end; nothing else may be written meanwhile.
    // Null for a count outside 1 to kBlockBytes or one that would take the
    // stream past 2 GiB.
    uint8_t* RoomFor(int32_t bytes) {
        if (bytes > 0 && end_ - at_ >= bytes) return at_;
        return RoomForSlow(bytes);
    }
    uint8_t* RoomEnd() const { return end_; }
    // The bytes up to `end` (inside the room RoomFor gave) are written.
    void Advance(uint8_t* end) { at_ = end; }

    // Makes sure that the next `bytes` bytes go into one block, as large as
    // they need (at most kBlockBytes), so that a writer that knows its size
    // gets its bytes in as few blocks as it can. Nothing for a count that is
    // not positive.
    void Reserve(int64_t bytes);

    // The blocks in order: their bytes, one after the other, are the stream.
    int32_t BlockCount() const { return static_cast<int32_t>(blocks_.size()); }
    const uint8_t* BlockData(int32_t index) const { return blocks_[index].data; }
    int32_t BlockBytes(int32_t index) const {
        return index + 1 == BlockCount() ? static_cast<int32_t>(at_ - start_) : blocks_[index].used;
    }
    // Copies every byte written, in order, to `out` (room for Size() bytes).
    void CopyTo(uint8_t* out) const;

    // Lets every block go and starts empty.
    void Clear();

private:
    struct Block {
        uint8_t* data;
        int32_t capacity;
        // Bytes written into it; the last block's count is at_ - start_.
        int32_t used;
    };

    bool WriteInt32Slow(int32_t value);
    bool PatchInt32Slow(int32_t offset, int32_t value);
    bool WriteInt32sSlow(const int32_t* values, int32_t count);
    uint8_t* RoomForSlow(int32_t bytes);
    // Closes the current block and opens a new one with room for at least
    // `want` bytes (up to kBlockBytes); false at the 2 GiB limit.
    bool NextBlock(int64_t want);
    // The address of the byte at `offset` (inside the bytes written).
    uint8_t* ByteAt(int32_t offset);

    std::vector<Block> blocks_;
    // The current (last) block: its start, the write position and its end.
    uint8_t* start_ = nullptr;
    uint8_t* at_ = nullptr;
    uint8_t* end_ = nullptr;
    // The stream offset of the current block's first byte.
    int32_t base_ = 0;
};
