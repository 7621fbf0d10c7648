#include "foundation/memory_stream.h"

#include <cstring>

bool MemoryStream::Write(const void* bytes, int32_t size) {
    if (size < 0) return false;
    if (size == 0) return true;
    const int64_t end = static_cast<int64_t>(position_) + size;
    if (end > INT32_MAX) return false;
    if (end > buffer_.Count()) buffer_.Resize(static_cast<int>(end));
    std::memcpy(buffer_.Data() + position_, bytes, static_cast<size_t>(size));
    position_ = static_cast<int32_t>(end);
    return true;
}

bool MemoryStream::Read(void* bytes, int32_t size) {
    if (size < 0) return false;
    if (static_cast<int64_t>(position_) + size > buffer_.Count()) return false;
    if (size == 0) return true;
    std::memcpy(bytes, buffer_.Data() + position_, static_cast<size_t>(size));
    position_ += size;
    return true;
}

bool MemoryStream::ReadItems(void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Read(bytes, total);
}

bool MemoryStream::Seek(int32_t position) {
    // A negative position would make the next transfer touch bytes before the
    // buffer, so it is refused.
    if (position < 0) return false;
    position_ = position;
    return true;
}

void MemoryStream::AssignBytes(PageBuffer bytes) {
    position_ = 0;
    buffer_.Release();
    const int n = bytes.Count();
    if (n > 0) {
        buffer_.ResetSize(n);
        std::memcpy(buffer_.Data(), bytes.Data(), static_cast<size_t>(n));
    }
}
