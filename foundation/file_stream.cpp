#include "foundation/file_stream.h"

FileStream::FileStream(const char* path, bool write) : write_(write) {
    if (path) file_ = std::fopen(path, write ? "wb" : "rb");
}

FileStream::~FileStream() {
    if (file_) std::fclose(file_);
}

bool FileStream::Write(const void* bytes, int32_t size) {
    if (!file_ || !write_ || size < 0) return false;
    if (size == 0) return true;
    return std::fwrite(bytes, 1, static_cast<size_t>(size), file_) == static_cast<size_t>(size);
}

bool FileStream::Read(void* bytes, int32_t size) {
    if (!file_ || write_ || size < 0) return false;
    if (size == 0) return true;
    return std::fread(bytes, 1, static_cast<size_t>(size), file_) == static_cast<size_t>(size);
}

bool FileStream::ReadItems(void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Read(bytes, total);
}

bool FileStream::WriteItems(const void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Write(bytes, total);
}

bool FileStream::Seek(int32_t position) {
    if (!file_) return false;
    return std::fseek(file_, position, SEEK_SET) == 0;
}

int32_t FileStream::Tell() {
    if (!file_) return 0;
    return static_cast<int32_t>(std::ftell(file_));
}

int32_t FileStream::Size() {
    if (!file_) return 0;
    const int32_t here = Tell();
    std::fseek(file_, 0, SEEK_END);
    const int32_t end = Tell();
    Seek(here);
    return end;
}
