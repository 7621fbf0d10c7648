#pragma once
// FileStream: a Stream over a standard I/O file opened "rb" or "wb". A stream
// whose file did not open is still constructed and fails every transfer;
// callers test the first Read or Write.

#include <cstdio>

#include "foundation/stream.h"

class FileStream : public Stream {
public:
    // Opens the path with "wb" when `write` is set, else "rb".
    FileStream(const char* path, bool write);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // False without a file, on a file opened for reading, or a short write.
    bool Write(const void* bytes, int32_t size) override;
    // False without a file, on a file opened for writing, or a short read.
    bool Read(void* bytes, int32_t size) override;
    bool ReadItems(void* bytes, int32_t elementSize, int32_t count) override;
    // One Write of elementSize * count bytes.
    bool WriteItems(const void* bytes, int32_t elementSize, int32_t count) override;
    // The bytes are the file's bytes however the calls split them.
    bool CallSizesMatter() override { return false; }
    // Seeks from the start; false without a file or when the seek fails.
    bool Seek(int32_t position) override;
    // The position; 0 without a file.
    int32_t Tell() override;
    // The file's size, leaving the position where it was; 0 without a file.
    int32_t Size() override;

private:
    FILE* file_ = nullptr;
    bool write_ = false;
};
