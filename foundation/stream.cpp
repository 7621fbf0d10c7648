#include "foundation/stream.h"

bool Stream::Write(const void*, int32_t) {
    return true;
}

bool Stream::Read(void*, int32_t) {
    return true;
}

bool Stream::ReadItems(void*, int32_t, int32_t) {
    return true;
}

bool Stream::Seek(int32_t) {
    return false;
}

int32_t Stream::Tell() {
    return 0;
}

int32_t Stream::Size() {
    return 0;
}

bool StreamItemBytes(int32_t elementSize, int32_t count, int32_t& bytes) {
    const int64_t total = static_cast<int64_t>(elementSize) * count;
    if (elementSize < 0 || count < 0 || total > INT32_MAX) return false;
    bytes = static_cast<int32_t>(total);
    return true;
}
