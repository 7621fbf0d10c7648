/*
 * Reads engine files through one service pointer shared by the whole class, which must be set
 * before an Open can succeed. Open obtains an engine stream that the object holds until Close
 * releases it, and the transfer and position calls forward to it while open_ is set. The engine
 * answers 0 for success, which the methods turn into a byte count, a position or an error code.
 */
#include "foundation/engine_file_stream.h"

namespace {

// The engine's file service, handed over at the engine boundary.
platform::FileService* g_service = nullptr;

}  // namespace

void EngineFileStream::SetService(platform::FileService* service) {
    g_service = service;
}

platform::FileService* EngineFileStream::Service() {
    return g_service;
}

EngineFileStream::~EngineFileStream() {
    Close();
}

int32_t EngineFileStream::Open(const char* path, int32_t mode) {
    Close();
    // Recorded before the checks, so GetMode gives the last mode asked for even when the open
    // fails.
    mode_ = mode;
    // The engine offers no writing: only the read mode opens.
    if (mode != kModeRead || !path || !g_service) return 1;
    platform::EngineStream* stream = nullptr;
    if (g_service->OpenFile(path, &stream) != 0 || !stream) return 1;
    stream_ = stream;
    open_ = true;
    return 0;
}

int32_t EngineFileStream::Close() {
    if (!open_) return 1;
    stream_->Release();
    stream_ = nullptr;
    open_ = false;
    return 0;
}

int32_t EngineFileStream::Read(void* bytes, int32_t n) {
    if (!open_) return -1;
    if (n <= 0) return 0;
    return stream_->Read(bytes, static_cast<uint32_t>(n)) == 0 ? n : 0;
}

int32_t EngineFileStream::Write(const void* bytes, int32_t n) {
    if (!open_) return -1;
    if (n <= 0) return 0;
    return stream_->Write(bytes, static_cast<uint32_t>(n)) == 0 ? n : 0;
}

int32_t EngineFileStream::GetSize() {
    if (!open_) return -1;
    uint32_t length = 0;
    if (stream_->GetLen(&length) != 0) return -1;
    return static_cast<int32_t>(length);
}

int32_t EngineFileStream::Tell() {
    if (!open_) return -1;
    uint32_t position = 0;
    if (stream_->GetPos(&position) != 0) return -1;
    return static_cast<int32_t>(position);
}

int32_t EngineFileStream::IsEof() {
    // With nothing open both calls give -1, and -1 >= -1 answers 1, so a read-until-end loop
    // stops.
    return Tell() >= GetSize() ? 1 : 0;
}

int32_t EngineFileStream::Seek(int32_t offset, int32_t origin) {
    if (!open_) return -1;
    // 64 bits wide so the sum cannot overflow: position 2147483647 plus 1 becomes 2147483648,
    // which the range check below refuses.
    int64_t target;
    switch (origin) {
        case kSeekStart:
            target = offset;
            break;
        case kSeekCurrent:
            target = static_cast<int64_t>(Tell()) + offset;
            break;
        case kSeekEnd:
            target = static_cast<int64_t>(GetSize()) + offset;
            break;
        default:
            return 0;
    }
    if (target < 0 || target > INT32_MAX) return -1;
    return stream_->SeekTo(static_cast<uint32_t>(target)) == 0 ? 0 : -1;
}
