/*
 * Serves streams from a map of path to bytes. Each stream owns its copy and its position, so
 * changing the map does not affect streams already open; it also points back to the service to
 * keep openStreams right, so the service must outlive its streams.
 */
#include "testing/memory_file_service.h"

#include <cstring>
#include <utility>

namespace test_support {

namespace {

class MemoryFile final : public platform::EngineStream {
public:
    MemoryFile(MemoryFileService* owner, std::string bytes)
        : owner_(owner), bytes_(std::move(bytes)) {}
    void Release() override {
        --owner_->openStreams;
        delete this;
    }
    int32_t Read(void* bytes, uint32_t n) override {
        // The position never passes the size, so the subtraction cannot wrap. At 8 of 10 bytes, 2
        // can be read; asking for 3 fails and moves nothing.
        if (n > bytes_.size() - at_) return 1;
        if (n > 0) std::memcpy(bytes, bytes_.data() + at_, n);
        at_ += n;
        return 0;
    }
    int32_t Write(const void*, uint32_t) override { return 1; }
    int32_t SeekTo(uint32_t position) override {
        if (position > bytes_.size()) return 1;
        at_ = position;
        return 0;
    }
    int32_t GetPos(uint32_t* position) override {
        *position = static_cast<uint32_t>(at_);
        return 0;
    }
    int32_t GetLen(uint32_t* length) override {
        *length = static_cast<uint32_t>(bytes_.size());
        return 0;
    }

private:
    // Private, so a stream ends only through Release().
    ~MemoryFile() = default;
    MemoryFileService* owner_;
    std::string bytes_;
    size_t at_ = 0;
};

}  // namespace

int32_t MemoryFileService::OpenFile(const char* path, platform::EngineStream** stream) {
    const auto found = files.find(path != nullptr ? path : "");
    if (found == files.end()) return 1;
    *stream = new MemoryFile(this, found->second);
    ++openStreams;
    return 0;
}

}  // namespace test_support
