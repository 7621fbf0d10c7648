#pragma once
// FileStream: a Stream over a file opened for reading or for writing. A stream
// whose file did not open is still constructed and fails every transfer;
// callers test the first Read or Write, or IsOpen().
//
// Only a regular file opens: a pipe or a device in the path's place is refused
// at once (never waited on), and for writing a symbolic link is refused too
// (never followed). Writes are buffered; every write, the flush of the buffer
// and the close are checked, and the first failure is kept with the system's
// reason (Error()). The last flush happens at the close, so a writer learns
// whether its file is whole only from Close().

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/stream.h"

class FileStream : public Stream {
public:
    // Opens the path for writing (created, or emptied when it is there) when
    // `write` is set, else for reading.
    FileStream(const char* path, bool write);
    // Closes the file; a failure there is only counted (see
    // platform/win/file_service.h): a writer calls Close() to learn it.
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool IsOpen() const { return file_ != nullptr || fd_ >= 0; }
    // Writes out the buffer and closes the file. True when the file opened
    // and every write, the flush and the close succeeded (for reading: when
    // it opened). A second call gives the first one's answer.
    bool Close();
    // Why the stream failed: the path and the system's reason; empty while
    // nothing failed.
    const std::string& Error() const { return error_; }

    // False without a file, on a file opened for reading, or when a write
    // failed (this one or an earlier one).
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
    bool Fail(const std::string& reason);
    bool FlushBuffer();

    std::string path_;
    std::string error_;
    // Reading: the standard I/O file. Writing: the descriptor and the buffer.
    FILE* file_ = nullptr;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    size_t buffered_ = 0;
    int64_t flushed_ = 0;  // bytes handed to the file system before the buffer
    bool write_ = false;
    bool failed_ = false;
    bool closed_ = false;
    bool closeResult_ = false;
};
