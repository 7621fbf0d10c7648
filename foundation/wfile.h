#pragma once
// WFile: a WFileBase over a standard I/O file (logs, the resource cache list,
// the profiler report, compiled scripts).

#include <cstdio>

#include "foundation/wfile_base.h"
#include "foundation/wstring.h"

class WFile : public WFileBase {
public:
    WFile() = default;
    // Remembers the name and opens it in the mode (kModeNone opens nothing).
    WFile(const char* name, int32_t mode);
    ~WFile() override;
    WFile(const WFile&) = delete;
    WFile& operator=(const WFile&) = delete;

    // The name given at construction ("" when none was given).
    const char* GetName() override { return name_.Text(); }
    // Closes first; modes 0, 1, 2 open with "rb", "wb", "ab+"; 0 on success,
    // 1 for kModeNone, an unknown mode or a failed open. Only a regular file
    // opens (a pipe or a device is refused without waiting), and a file opened
    // for writing or appending never through a symbolic link.
    int32_t Open(const char* path, int32_t mode) override;
    // 0 when closed now, 1 when nothing was open or the close failed (a
    // written file's last flush fails there).
    int32_t Close() override;
    bool IsOpen() override { return open_; }
    // The bytes transferred; -1 when not open.
    int32_t Write(const void* bytes, int32_t n) override;
    int32_t Read(void* bytes, int32_t n) override;
    // One line of at most max - 1 characters into a buffer of max bytes, without
    // its line end (up to two CR/LF characters); its length, or 0 with the empty
    // text when nothing can be read.
    int32_t ReadLine(char* buffer, int32_t max) override;
    // The size, leaving the position where it was; -1 when not open.
    int32_t GetSize() override;
    int32_t Tell() override;
    int32_t GetMode() override { return mode_; }
    // 1 at the end of the file, else 0 (0 when not open).
    int32_t IsEof() override;
    // Origin 1 from the current position, 2 from the end, any other from the
    // start; 0 on success, -1 when not open or the seek fails.
    int32_t Seek(int32_t offset, int32_t origin) override;
    // fflush; 0 on success, -1 when not open.
    int32_t Flush() override;

private:
    FILE* file_ = nullptr;
    bool open_ = false;
    int32_t mode_ = kModeNone;
    WString name_;
};
