#include "database/scramble_stream.h"

#include <string>

#include "platform/win/files.h"

namespace {

// Bytes are scrambled through a bounded buffer so that a large write never
// copies the whole input at once.
constexpr int32_t kWriteChunk = 4096;

void Advance(ScrambleState& state) {
    state.a = static_cast<int8_t>(state.a >> 1);
    state.b = static_cast<uint8_t>(state.b << 1);
}

}  // namespace

ScrambleStream::ScrambleStream(Stream& inner, ScrambleState start) : inner_(inner), state_(start) {}

void ScrambleStream::Unscramble(uint8_t* bytes, int32_t size) {
    for (int32_t k = 0; k < size; ++k) {
        Advance(state_);
        uint8_t x = static_cast<uint8_t>(bytes[k] ^ ((size - k) & 0xFF));
        x = static_cast<uint8_t>(x - state_.b);
        x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(state_.a));
        state_.b = static_cast<uint8_t>(state_.b ^ x);
        state_.a = static_cast<int8_t>(static_cast<uint8_t>(state_.a) + x);
        bytes[k] = x;
    }
}

bool ScrambleStream::Read(void* bytes, int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) return false;
    if (!inner_.Read(bytes, size)) return false;
    Unscramble(static_cast<uint8_t*>(bytes), size);
    return true;
}

bool ScrambleStream::ReadItems(void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    if (!StreamItemBytes(elementSize, count, total) || (total > 0 && !bytes)) return false;
    if (!inner_.Read(bytes, total)) return false;
    if (total == 0) return true;
    uint8_t* item = static_cast<uint8_t*>(bytes);
    for (int32_t i = 0; i < count; ++i, item += elementSize)
        Unscramble(item, elementSize);
    return true;
}

bool ScrambleStream::Write(const void* bytes, int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) return false;
    const uint8_t* plain = static_cast<const uint8_t*>(bytes);
    uint8_t buffer[kWriteChunk];
    for (int32_t done = 0; done < size;) {
        const int32_t chunk = size - done < kWriteChunk ? size - done : kWriteChunk;
        for (int32_t i = 0; i < chunk; ++i) {
            const int32_t k = done + i;
            const uint8_t p = plain[k];
            Advance(state_);
            uint8_t y = static_cast<uint8_t>(p ^ static_cast<uint8_t>(state_.a));
            y = static_cast<uint8_t>(y + state_.b);
            state_.b = static_cast<uint8_t>(state_.b ^ p);
            state_.a = static_cast<int8_t>(static_cast<uint8_t>(state_.a) + p);
            buffer[i] = static_cast<uint8_t>(y ^ ((size - k) & 0xFF));
        }
        if (!inner_.Write(buffer, chunk)) return false;
        done += chunk;
    }
    return true;
}

ScrambledFile::ScrambledFile(const char* path, bool write)
    : file_(platform::win::ResolvePathCase(path).c_str(), write), scrambled_(file_) {}
