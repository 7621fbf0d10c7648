#include "foundation/memory_stream.h"

#include <cstring>
#include <utility>

void MemoryStream::Reserve(int32_t end) {
    if (end <= buffer_.Count()) return;
    // The bytes beyond those written are never read before they are written,
    // so the storage is not zeroed first (see Write for a gap).
    if (buffer_.Count() == 0) {
        // The first storage is exact.
        buffer_.ResizeForOverwrite(end);
        return;
    }
    constexpr int64_t kPage = PageBuffer::kGranule;
    const int64_t room = static_cast<int64_t>(buffer_.Capacity());
    if (end <= room && (end + kPage - 1) / kPage == buffer_.Granules()) {
        // Within the pages the storage already has: no copy.
        buffer_.ResizeForOverwrite(end);
        return;
    }
    const int64_t needPages = (static_cast<int64_t>(end) + kPage - 1) / kPage;
    int64_t pages = 2 * (room / kPage);
    if (pages < needPages) pages = needPages;
    const int64_t limit = INT32_MAX / kPage * kPage;
    buffer_.ResizeForOverwrite(static_cast<int>(pages * kPage < limit ? pages * kPage : limit));
    if (buffer_.Count() < end) buffer_.ResizeForOverwrite(end);
}

bool MemoryStream::Write(const void* bytes, int32_t size) {
    if (size < 0) return false;
    if (size == 0) return true;
    const int64_t end = static_cast<int64_t>(position_) + size;
    if (end > INT32_MAX) return false;
    Reserve(static_cast<int32_t>(end));
    // A gap left by seeking past the end reads as zero bytes.
    if (position_ > size_) {
        std::memset(buffer_.Data() + size_, 0, static_cast<size_t>(position_ - size_));
    }
    std::memcpy(buffer_.Data() + position_, bytes, static_cast<size_t>(size));
    position_ = static_cast<int32_t>(end);
    if (position_ > size_) size_ = position_;
    return true;
}

bool MemoryStream::Read(void* bytes, int32_t size) {
    if (size < 0) return false;
    if (static_cast<int64_t>(position_) + size > size_) return false;
    if (size == 0) return true;
    std::memcpy(bytes, buffer_.Data() + position_, static_cast<size_t>(size));
    position_ += size;
    return true;
}

bool MemoryStream::ReadItems(void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Read(bytes, total);
}

bool MemoryStream::WriteItems(const void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Write(bytes, total);
}

void MemoryStream::AssignBytes(PageBuffer bytes) {
    position_ = 0;
    buffer_.Release();
    const int n = bytes.Count();
    size_ = n;
    if (n <= 0) return;
    if (bytes.RefCount() == 1) {
        // Nobody else holds these bytes: they are private already.
        buffer_ = std::move(bytes);
        return;
    }
    buffer_.ResetSize(n);
    std::memcpy(buffer_.Data(), bytes.Data(), static_cast<size_t>(n));
}

const PageBuffer& MemoryStream::Bytes() const {
    if (buffer_.Count() != size_) buffer_.Resize(size_);
    return buffer_;
}
