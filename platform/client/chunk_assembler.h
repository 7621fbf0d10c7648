#pragma once
// ChunkAssembler: joins the chunks of message 10 into whole blobs. Each data kind has
// its own pending blob, so chunks of several kinds may interleave; a blob is complete
// at the chunk with the last flag. A blob that would grow past the limit (kMaxBlobBytes unless
// given) is thrown away, and so is the rest of it up to its last chunk.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/client/server_message.h"

namespace platform::client {

struct Blob {
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
};

class ChunkAssembler {
public:
    static constexpr size_t kMaxBlobBytes = size_t{64} << 20;

    explicit ChunkAssembler(size_t maxBlobBytes = kMaxBlobBytes) : maxBlobBytes_(maxBlobBytes) {}

    enum class Result {
        kPending,   // the chunk was kept; its blob is not complete yet
        kComplete,  // the blob is complete and handed out
        kTooLarge,  // the blob passed the limit; this chunk ends it (last) or is dropped
    };

    Result Add(const DataChunk& chunk, Blob* complete);
    // Bytes kept for a kind's unfinished blob.
    size_t PendingBytes(uint32_t kind) const;
    void Clear() { pending_.clear(); }

private:
    struct Pending {
        std::vector<uint8_t> bytes;
        bool discarding = false;
    };
    size_t maxBlobBytes_;
    std::map<uint32_t, Pending> pending_;
};

}  // namespace platform::client
