#pragma once
// The engine's open-file service as the game module sees it. The engine opens
// files of its resource tree (packed archives included) and hands back a
// read-only stream; the module passes paths through unchanged. The engine host
// implements FileService (its server interface offers it); tests use a small
// in-memory or folder-backed implementation.
//
// Every operation answers 0 for success and a non-zero engine code for failure.

#include <cstdint>

namespace platform {

// One open engine file. The module never deletes it: Release hands it back.
class EngineStream {
public:
    virtual void Release() = 0;
    virtual int32_t Read(void* bytes, uint32_t n) = 0;
    virtual int32_t Write(const void* bytes, uint32_t n) = 0;
    // Moves to an absolute position.
    virtual int32_t SeekTo(uint32_t position) = 0;
    virtual int32_t GetPos(uint32_t* position) = 0;
    virtual int32_t GetLen(uint32_t* length) = 0;

protected:
    ~EngineStream() = default;
};

class FileService {
public:
    virtual ~FileService() = default;
    // Opens a file for reading; on success stores the stream and answers 0.
    virtual int32_t OpenFile(const char* path, EngineStream** stream) = 0;
};

}  // namespace platform
