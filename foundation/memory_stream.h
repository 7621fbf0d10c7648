#pragma once
// MemoryStream: a Stream over a PageBuffer that grows in pages of 8096 bytes, so
// building an archive body by many small writes copies rarely.

#include "foundation/shared_array.h"
#include "foundation/stream.h"

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Grows the buffer to position + size when needed, then copies the bytes at
    // the position and advances. False only for a negative size or a size that
    // would take the stream past 2 GiB.
    bool Write(const void* bytes, int32_t size) override;
    // False (nothing copied, position unchanged) when fewer than size bytes
    // remain from the position.
    bool Read(void* bytes, int32_t size) override;
    bool ReadItems(void* bytes, int32_t elementSize, int32_t count) override;
    // Any position from 0 up is accepted (a later Write fills the gap); a
    // negative position is refused.
    bool Seek(int32_t position) override;
    int32_t Tell() override { return position_; }
    int32_t Size() override { return buffer_.Count(); }

    // Position 0; the buffer becomes a private exact copy of the given bytes.
    void AssignBytes(PageBuffer bytes);
    // The bytes written so far (shares the block).
    const PageBuffer& Bytes() const { return buffer_; }

private:
    PageBuffer buffer_;
    int32_t position_ = 0;
};
