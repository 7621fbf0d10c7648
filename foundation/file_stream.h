#pragma once
// FileStream: a Stream over a file opened for reading or for writing. A stream
// whose file did not open is still constructed and fails every transfer;
// callers test the first Read or Write, or IsOpen().
//
// Only a regular file opens: a pipe or a device in the path's place is refused
// at once (never waited on), and for writing a symbolic link is refused too
// (never followed). Writes go through standard I/O's buffer over the checked
// file calls (platform/win/file_service.h); every write, the flush of the
// buffer and the close are checked, and the first failure is kept with the
// system's reason (Error()). The last flush happens at the close, so a writer
// learns whether its file is whole only from Close().

#include <cstdint>
#include <cstdio>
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

    bool IsOpen() const { return file_ != nullptr; }
    // Writes out the buffer and closes the file. True when the file opened
    // and every write, the flush and the close succeeded (for reading: when
    // it opened). A second call gives the first one's answer.
    bool Close();
    // Writes out the buffer and flushes the file's bytes to the disk, for a
    // file that must survive a crash before it is named anywhere. False
    // (Error()) when a write or the flush failed, or the file is not open
    // for writing.
    bool SyncToDisk();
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
    // Keeps the first failure, with the system's reason for `error` (0: none
    // known); gives back false.
    bool Fail(int error);

    std::string path_;
    std::string error_;
    FILE* file_ = nullptr;
    // Writing: the descriptor under the file (closed with it), for its flush
    // to the disk and its size.
    int fd_ = -1;
    bool write_ = false;
    bool failed_ = false;
    bool closed_ = false;
    bool closeResult_ = false;
};
