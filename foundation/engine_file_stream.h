#pragma once
// EngineFileStream: a read-only WFileBase over a file opened through the
// engine's open-file service (world path grids, model files, hit boxes,
// animation-move files), so packed resource files work. Users construct it as
// a local object. Files open only once the service is set, which the server
// shell does when the server is initialised.

#include "foundation/wfile_base.h"
#include "platform/engine/api/file_service.h"

class EngineFileStream : public WFileBase {
public:
    EngineFileStream() = default;
    ~EngineFileStream() override;
    EngineFileStream(const EngineFileStream&) = delete;
    EngineFileStream& operator=(const EngineFileStream&) = delete;

    // The engine's file service every EngineFileStream opens through (null: none).
    static void SetService(platform::FileService* service);
    static platform::FileService* Service();

    // Closes first; only kModeRead opens: 0 on success, 1 when the engine
    // reports a failure, gives no stream, no service is set, or for any other mode.
    int32_t Open(const char* path, int32_t mode) override;
    // 0 when closed now (the engine stream released), 1 when nothing was open.
    int32_t Close() override;
    bool IsOpen() override { return open_; }
    // n when the engine reports success, 0 on an engine error, -1 when not open.
    int32_t Write(const void* bytes, int32_t n) override;
    int32_t Read(void* bytes, int32_t n) override;
    // The byte-by-byte line reader over Read.
    int32_t ReadLine(char* buffer, int32_t max) override { return ReadLineBytes(buffer, max); }
    // Length and position; -1 when not open.
    int32_t GetSize() override;
    int32_t Tell() override;
    int32_t GetMode() override { return mode_; }
    // 1 when Tell >= GetSize, else 0.
    int32_t IsEof() override;
    // Origin 0 to offset, 1 to Tell + offset, 2 to GetSize + offset, any other
    // origin nothing; 0, or -1 when not open, the target is negative or the
    // engine refuses the seek.
    int32_t Seek(int32_t offset, int32_t origin) override;

private:
    platform::EngineStream* stream_ = nullptr;
    bool open_ = false;
    int32_t mode_ = kModeNone;
};
