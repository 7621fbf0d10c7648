#pragma once
// WFileBase: the framework side's file. Results are integers: counts, 0 for
// success, 1 when an open or close failed, -1 when the file is not open or the
// operation is not offered.

#include <cstdint>

class WFileBase {
public:
    // File modes.
    static constexpr int32_t kModeNone = -1;
    static constexpr int32_t kModeRead = 0;    // "rb"
    static constexpr int32_t kModeWrite = 1;   // "wb"
    static constexpr int32_t kModeAppend = 2;  // "ab+"
    // Seek origins.
    static constexpr int32_t kSeekStart = 0;
    static constexpr int32_t kSeekCurrent = 1;
    static constexpr int32_t kSeekEnd = 2;

    virtual ~WFileBase() = default;

    // The file's name; null in the base.
    virtual const char* GetName();
    virtual int32_t Open(const char* path, int32_t mode) = 0;
    virtual int32_t Close() = 0;
    virtual bool IsOpen() = 0;
    virtual int32_t Write(const void* bytes, int32_t n) = 0;
    virtual int32_t Read(void* bytes, int32_t n) = 0;
    // One line into a buffer of max + 1 bytes, read byte by byte (ReadLineBytes).
    virtual int32_t ReadLine(char* buffer, int32_t max);
    // The operations below answer -1 in the base.
    virtual int32_t GetSize();
    virtual int32_t Tell();
    virtual int32_t GetMode();
    virtual int32_t IsEof();
    virtual int32_t Seek(int32_t offset, int32_t origin);
    virtual int32_t Flush();

protected:
    // Reads one line through Read, one byte at a time, into a buffer of max + 1
    // bytes. CR ends a line and the byte after it is consumed (the LF of CR LF);
    // LF ends a line. Answers the characters stored (0 for an empty line), max
    // when the line is longer (the rest comes with the next call), or -1 at the
    // end of the data with nothing read. max < 1 reads nothing and answers -1
    // (with max 0 the buffer gets the empty text).
    int32_t ReadLineBytes(char* buffer, int32_t max);
};
