/*
 * Appends bytes to a chain of heap blocks that stay where they are, taking over when the header's
 * inline paths find too little room in the current block. Writes fill what is left of that block
 * and go on in a new one from NextBlock, while Reserve and RoomForSlow open one early to get
 * contiguous room. Patches and copies walk the chain by each closed block's used count, so offsets
 * stay continuous even where a block was closed before it was full.
 */
#include "foundation/block_stream.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

namespace {

// Every byte of a block is written before it is read: no zero-filling.
uint8_t* AllocateBlock(int32_t capacity) {
    void* block = std::malloc(static_cast<size_t>(capacity));
    if (!block) throw std::bad_alloc();
    return static_cast<uint8_t*>(block);
}

void FreeBlock(uint8_t* block) {
    std::free(block);
}

}  // namespace

BlockStream::~BlockStream() {
    Clear();
}

void BlockStream::Clear() {
    for (const Block& block : blocks_)
        FreeBlock(block.data);
    blocks_.clear();
    // With no room and no blocks left, the next write opens a first block at offset 0 again.
    start_ = at_ = end_ = nullptr;
    base_ = 0;
}

bool BlockStream::NextBlock(int64_t want) {
    // Taken before the pointers move, since Written() is computed from them. For the size, a full
    // 4096-byte first block and a want of 10000 give 8192 by doubling, too little, so 16384.
    const int64_t base = Written();
    int64_t capacity = blocks_.empty() ? kFirstBlockBytes : 2 * int64_t{blocks_.back().capacity};
    // A power of two.
    if (capacity < want) {
        capacity = want < kBlockBytes
                       ? static_cast<int64_t>(std::bit_ceil(static_cast<uint64_t>(want)))
                       : kBlockBytes;
    }
    if (capacity > kBlockBytes) capacity = kBlockBytes;
    // The blocks never reach past 2 GiB, so the writes need not check.
    if (capacity > INT32_MAX - base) capacity = INT32_MAX - base;
    if (capacity <= 0) return false;
    // The count must be fixed while start_ and at_ still describe the old block; BlockBytes and
    // ByteAt rely on it afterwards.
    if (!blocks_.empty()) blocks_.back().used = static_cast<int32_t>(at_ - start_);
    uint8_t* data = AllocateBlock(static_cast<int32_t>(capacity));
    blocks_.push_back(Block{data, static_cast<int32_t>(capacity), 0});
    base_ = static_cast<int32_t>(base);
    start_ = at_ = data;
    end_ = data + capacity;
    return true;
}

bool BlockStream::Write(const void* bytes, int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) return false;
    if (size == 0) return true;
    const auto* from = static_cast<const uint8_t*>(bytes);
    if (end_ - at_ >= size) {
        std::memcpy(at_, from, static_cast<size_t>(size));
        at_ += size;
        return true;
    }
    // Checked before the first copy, so a write past the limit fails whole instead of leaving a
    // part behind.
    if (static_cast<int64_t>(Written()) + size > INT32_MAX) return false;
    while (size > 0) {
        if (at_ == end_ && !NextBlock(size)) return false;
        const int32_t take = std::min(size, static_cast<int32_t>(end_ - at_));
        std::memcpy(at_, from, static_cast<size_t>(take));
        at_ += take;
        from += take;
        size -= take;
    }
    return true;
}

bool BlockStream::WriteInt32Slow(int32_t value) {
    uint8_t bytes[4];
    StoreInt32LE(bytes, value);
    return Write(bytes, 4);
}

bool BlockStream::WriteInt32sSlow(const int32_t* values, int32_t count) {
    if (count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!WriteInt32LE(values[i])) return false;
    }
    return true;
}

bool BlockStream::WriteItems(const void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Write(bytes, total);
}

bool BlockStream::Read(void*, int32_t) {
    return false;
}

bool BlockStream::ReadItems(void*, int32_t, int32_t) {
    return false;
}

// Only a hint: past the limit nothing is opened, and the later write reports the failure. A block
// opened here leaves the old one's tail unused.
void BlockStream::Reserve(int64_t bytes) {
    if (bytes <= 0 || end_ - at_ >= bytes) return;
    if (static_cast<int64_t>(Written()) + bytes > INT32_MAX) return;
    NextBlock(bytes);
}

uint8_t* BlockStream::RoomForSlow(int32_t bytes) {
    if (bytes <= 0 || bytes > kBlockBytes) return nullptr;
    if (static_cast<int64_t>(Written()) + bytes > INT32_MAX) return nullptr;
    // The block NextBlock opens holds at least `bytes` (at most kBlockBytes,
    // and the 2 GiB limit is not reached).
    if (!NextBlock(bytes)) return nullptr;
    return at_;
}

uint8_t* BlockStream::ByteAt(int32_t offset) {
    if (offset >= base_) return start_ + (offset - base_);
    // Patches land just behind the position: the blocks are searched from
    // the last one back.
    int32_t blockBase = base_;
    // Starts below the last block, which the test above has covered. With used counts 4096 and
    // 8192 and base_ 12288, offset 5000 gives blockBase 4096, so byte 904 of the second block. At
    // least one block must exist, or size() - 1 wraps; PatchInt32Slow's range check ensures it.
    for (size_t i = blocks_.size() - 1; i-- > 0;) {
        blockBase -= blocks_[i].used;
        if (offset >= blockBase) return blocks_[i].data + (offset - blockBase);
    }
    return nullptr;
}

bool BlockStream::PatchInt32Slow(int32_t offset, int32_t value) {
    if (offset < 0 || static_cast<int64_t>(offset) + 4 > Written()) return false;
    // The word lies in an earlier block, or straddles two.
    const auto word = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        *ByteAt(offset + k) = static_cast<uint8_t>(word >> (8 * k));
    return true;
}

void BlockStream::CopyTo(uint8_t* out) const {
    for (int32_t i = 0; i < BlockCount(); ++i) {
        const int32_t n = BlockBytes(i);
        // A block just opened by Reserve may still hold no bytes.
        if (n > 0) std::memcpy(out, BlockData(i), static_cast<size_t>(n));
        out += n;
    }
}
