/*
 * Gathers chunk bytes per kind in pending_ until the last flag either moves them out to the caller
 * or ends a discarded blob. Both ways erase the entry, so the kind's next chunk starts afresh.
 */
#include "platform/client/chunk_assembler.h"

namespace platform::client {

ChunkAssembler::Result ChunkAssembler::Add(const DataChunk& chunk, Blob* complete) {
    Pending& pending = pending_[chunk.kind];
    // The kept bytes never exceed the limit, so this subtraction cannot wrap.
    if (!pending.discarding && chunk.bytes.size() > maxBlobBytes_ - pending.bytes.size()) {
        pending.bytes = {};
        pending.discarding = true;
    }
    if (pending.discarding) {
        if (chunk.last) pending_.erase(chunk.kind);
        return Result::kTooLarge;
    }
    pending.bytes.insert(pending.bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    if (!chunk.last) return Result::kPending;
    complete->kind = chunk.kind;
    complete->bytes = std::move(pending.bytes);
    pending_.erase(chunk.kind);
    return Result::kComplete;
}

size_t ChunkAssembler::PendingBytes(uint32_t kind) const {
    auto it = pending_.find(kind);
    return it != pending_.end() ? it->second.bytes.size() : 0;
}

}  // namespace platform::client
