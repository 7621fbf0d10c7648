#include "database/scramble_stream.h"

#include <cstring>
#include <string>

#include "database/archive.h"
#include "platform/win/files.h"

namespace {

// Bytes are scrambled through a bounded buffer so that a large write never
// copies the whole input at once, and many small units reach the inner stream
// in few calls.
constexpr int32_t kWriteChunk = 4096;

void Advance(ScrambleState& state) {
    state.a = static_cast<int8_t>(state.a >> 1);
    state.b = static_cast<uint8_t>(state.b << 1);
}

// Bytes read from a large block of one-byte items at a time.
constexpr int32_t kReadChunk = 1 << 15;

// Unscrambles one byte already XORed with its call-position mask; advances
// the state. The same steps as the scheme's (shift both state bytes, subtract
// b, XOR a, fold the plain byte into b and a), with b's new value taken as
// u ^ (a ^ b) instead of b ^ x: the same byte, but a ^ b is ready before the
// subtraction is, so each byte waits on one operation less of the one before
// it. Unscrambling is a chain through every byte of the file: that wait is
// what the loops spend their time on.
inline uint8_t UnscrambleStep(int8_t& a, uint8_t& b, uint8_t masked) {
    const int8_t shiftedA = static_cast<int8_t>(a >> 1);
    const uint8_t shiftedB = static_cast<uint8_t>(b << 1);
    const uint8_t u = static_cast<uint8_t>(masked - shiftedB);
    const uint8_t x = static_cast<uint8_t>(u ^ static_cast<uint8_t>(shiftedA));
    b = static_cast<uint8_t>(u ^ static_cast<uint8_t>(static_cast<uint8_t>(shiftedA) ^ shiftedB));
    a = static_cast<int8_t>(static_cast<uint8_t>(shiftedA) + x);
    return x;
}

// Unscrambles `count` items of one byte from `in` to `out` (which may be the
// same): every mask is 1.
void UnscrambleUnits(ScrambleState& state, const uint8_t* in, uint8_t* out, int32_t count) {
    int8_t a = state.a;
    uint8_t b = state.b;
    for (int32_t k = 0; k < count; ++k)
        out[k] = UnscrambleStep(a, b, static_cast<uint8_t>(in[k] ^ 1));
    state.a = a;
    state.b = b;
}

}  // namespace

ScrambleStream::ScrambleStream(Stream& inner, ScrambleState start) : inner_(inner), state_(start) {}

void ScrambleStream::Unscramble(uint8_t* bytes, int32_t size) {
    int8_t a = state_.a;
    uint8_t b = state_.b;
    for (int32_t k = 0; k < size; ++k)
        bytes[k] = UnscrambleStep(a, b, static_cast<uint8_t>(bytes[k] ^ ((size - k) & 0xFF)));
    state_.a = a;
    state_.b = b;
}

bool ScrambleStream::InnerWrite(const uint8_t* stored, int32_t size) {
    if (!inner_.Write(stored, size)) return false;
    if (size > 0) stored_.Add(stored, static_cast<size_t>(size));
    return true;
}

bool ScrambleStream::InnerRead(void* stored, int32_t size) {
    if (!inner_.Read(stored, size)) return false;
    if (size > 0) stored_.Add(static_cast<const uint8_t*>(stored), static_cast<size_t>(size));
    return true;
}

bool ScrambleStream::Read(void* bytes, int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) return false;
    if (!InnerRead(bytes, size)) return false;
    Unscramble(static_cast<uint8_t*>(bytes), size);
    return true;
}

bool ScrambleStream::ReadItems(void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    if (!StreamItemBytes(elementSize, count, total) || (total > 0 && !bytes)) return false;
    uint8_t* item = static_cast<uint8_t*>(bytes);
    if (elementSize == 1 && total > kReadChunk) {
        // A large block of one-byte items (an archive's body): read through a
        // small buffer that stays in the cache and unscrambled from it into
        // the target, so the block's memory is written once and not read back.
        uint8_t buffer[kReadChunk];
        ScrambleState state = state_;
        for (int32_t done = 0; done < total;) {
            const int32_t step = total - done < kReadChunk ? total - done : kReadChunk;
            if (!InnerRead(buffer, step)) return false;
            UnscrambleUnits(state, buffer, item + done, step);
            done += step;
        }
        state_ = state;
        return true;
    }
    if (!InnerRead(bytes, total)) return false;
    if (total == 0) return true;
    if (elementSize == 1) {
        ScrambleState state = state_;
        UnscrambleUnits(state, item, item, count);
        state_ = state;
        return true;
    }
    for (int32_t i = 0; i < count; ++i, item += elementSize)
        Unscramble(item, elementSize);
    return true;
}

uint8_t ScrambleStream::ScrambleByte(uint8_t plain, int32_t mask) {
    Advance(state_);
    uint8_t y = static_cast<uint8_t>(plain ^ static_cast<uint8_t>(state_.a));
    y = static_cast<uint8_t>(y + state_.b);
    state_.b = static_cast<uint8_t>(state_.b ^ plain);
    state_.a = static_cast<int8_t>(static_cast<uint8_t>(state_.a) + plain);
    return static_cast<uint8_t>(y ^ (mask & 0xFF));
}

bool ScrambleStream::Write(const void* bytes, int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) return false;
    return WriteUnits(static_cast<const uint8_t*>(bytes), size, 1);
}

bool ScrambleStream::WriteItems(const void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    if (!StreamItemBytes(elementSize, count, total) || (total > 0 && !bytes)) return false;
    if (total == 0) return true;
    return WriteUnits(static_cast<const uint8_t*>(bytes), elementSize, count);
}

// Scrambles `count` units of `unitSize` bytes (byte k of a unit masked with
// unitSize - k) through a bounded buffer, writing the buffer whenever it fills.
bool ScrambleStream::WriteUnits(const uint8_t* plain, int32_t unitSize, int32_t count) {
    uint8_t buffer[kWriteChunk];
    int32_t used = 0;
    for (int32_t unit = 0; unit < count; ++unit, plain += unitSize) {
        for (int32_t k = 0; k < unitSize; ++k) {
            buffer[used++] = ScrambleByte(plain[k], unitSize - k);
            if (used == kWriteChunk) {
                if (!InnerWrite(buffer, used)) return false;
                used = 0;
            }
        }
    }
    return used == 0 || InnerWrite(buffer, used);
}

int64_t ReadAheadStream::InnerLeft() {
    if (innerLeft_ < 0) {
        const int32_t size = inner_.Size();
        const int32_t at = inner_.Tell();
        innerLeft_ = size >= 0 && at >= 0 && at <= size ? size - at : 0;
        // A stream that cannot tell its size or position is read through.
        if (size <= 0 || at < 0) innerLeft_ = INT64_MAX;
    }
    return innerLeft_;
}

bool ReadAheadStream::Read(void* bytes, int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) return false;
    uint8_t* out = static_cast<uint8_t*>(bytes);
    const int32_t held = end_ - at_;
    if (size <= held) {
        if (size > 0) std::memcpy(out, block_ + at_, static_cast<size_t>(size));
        at_ += size;
        return true;
    }
    const int64_t left = InnerLeft();
    const int32_t wanted = size - held;
    if (left == INT64_MAX) {
        // Unbuffered: nothing is ever read ahead of such a stream.
        return inner_.Read(out, size);
    }
    if (wanted > left) return false;
    if (held > 0) std::memcpy(out, block_ + at_, static_cast<size_t>(held));
    if (wanted >= kBlock) {
        if (!inner_.Read(out + held, wanted)) {
            at_ = end_ = 0;
            innerLeft_ = 0;
            return false;
        }
        innerLeft_ -= wanted;
        at_ = end_ = 0;
        return true;
    }
    if (!block_) {
        storage_ = std::make_unique<uint8_t[]>(static_cast<size_t>(kBlock));
        block_ = storage_.get();
    }
    const int32_t fill = left < kBlock ? static_cast<int32_t>(left) : kBlock;
    if (!inner_.Read(block_, fill)) {
        // The stream failed inside the bytes it said it held: nothing more
        // is read from it.
        at_ = end_ = 0;
        innerLeft_ = 0;
        return false;
    }
    innerLeft_ -= fill;
    std::memcpy(out + held, block_, static_cast<size_t>(wanted));
    at_ = wanted;
    end_ = fill;
    return true;
}

bool ReadAheadStream::ReadItems(void* bytes, int32_t elementSize, int32_t count) {
    int32_t total = 0;
    return StreamItemBytes(elementSize, count, total) && Read(bytes, total);
}

bool ReadAheadStream::Seek(int32_t position) {
    at_ = end_ = 0;
    innerLeft_ = -1;
    return inner_.Seek(position);
}

int32_t ReadAheadStream::Tell() {
    const int32_t at = inner_.Tell();
    return at < 0 ? at : at - (end_ - at_);
}

namespace {

void StoreCheck(uint32_t sum, uint8_t* check) {
    std::memcpy(check, kBaseFileCheckTag, sizeof kBaseFileCheckTag);
    for (int i = 0; i < 4; ++i)
        check[4 + i] = static_cast<uint8_t>(sum >> (8 * i));
}

}  // namespace

ScrambledFile::ScrambledFile(const char* path, bool write)
    : file_(platform::win::ResolvePathCase(path).c_str(), write),
      ahead_(file_),
      scrambled_(write ? static_cast<Stream&>(file_) : static_cast<Stream&>(ahead_)) {}

bool ScrambledFile::Close(bool complete) {
    // Once closed the file is no longer open: the check is written once.
    if (complete && file_.IsOpen()) {
        uint8_t check[kBaseFileCheckSize];
        StoreCheck(scrambled_.StoredSum(), check);
        // A failed write is kept by the file and answered by its close.
        file_.Write(check, kBaseFileCheckSize);
    }
    return file_.Close();
}

BaseFileFault ScrambledFile::CheckEnd() {
    if (!file_.IsOpen()) return BaseFileFault::kCannotOpen;
    uint8_t expected[kBaseFileCheckSize];
    StoreCheck(scrambled_.StoredSum(), expected);
    uint8_t stored[kBaseFileCheckSize];
    // The read-ahead block answers these from what it holds, or fails whole
    // when fewer bytes are left: a file that ends with the archive has none.
    if (!ahead_.Read(stored, kBaseFileCheckSize)) return BaseFileFault::kNoCheck;
    if (std::memcmp(stored, expected, kBaseFileCheckSize) != 0) return BaseFileFault::kDamaged;
    uint8_t beyond = 0;
    return ahead_.Read(&beyond, 1) ? BaseFileFault::kDamaged : BaseFileFault::kNone;
}

bool ReadCheckedBaseFile(const char* path, const std::function<bool(Archive&)>& read,
                         BaseFileFault* fault) {
    BaseFileFault found = BaseFileFault::kCannotOpen;
    if (path && *path) {
        ScrambledFile file(path, false);
        Archive archive;
        if (file.IsOpen()) {
            found = archive.OpenRead(file.Scrambled()) ? file.CheckEnd() : BaseFileFault::kDamaged;
            if (found == BaseFileFault::kNone && !read(archive)) found = BaseFileFault::kDamaged;
        }
    }
    if (fault) *fault = found;
    return found == BaseFileFault::kNone;
}

const char* BaseFileFaultHint(BaseFileFault fault) {
    return fault == BaseFileFault::kNoCheck
               ? " (it ends without its check: it is cut short, or an older dbtool packed it; "
                 "pack it again)"
               : "";
}
