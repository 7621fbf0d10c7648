#pragma once
// What the path grid file tests share: a read-only WFileBase over bytes (handing
// out at most a few bytes per call when asked to, as a slow stream may) and a
// small version-1002 grid in its stored form.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/wfile_base.h"
#include "testing/bytes.h"

namespace path_file_test {

class BytesFile : public WFileBase {
public:
    explicit BytesFile(std::vector<uint8_t> bytes, bool open = true, int32_t perRead = 1 << 30)
        : bytes_(std::move(bytes)), open_(open), perRead_(perRead) {}
    // A stream as the engine's file service gives: it knows its size and position,
    // and a read of more than remains fails whole (answering 0) after using up the
    // rest, as a short fread under the engine's stream does.
    static BytesFile Engine(std::vector<uint8_t> bytes) {
        BytesFile file(std::move(bytes));
        file.engine_ = true;
        return file;
    }
    int32_t Open(const char*, int32_t) override { return 0; }
    int32_t Close() override { return 0; }
    bool IsOpen() override { return open_; }
    int32_t Write(const void*, int32_t) override { return -1; }
    int32_t Read(void* bytes, int32_t n) override {
        if (!open_) return -1;
        ++reads_;
        const auto left = static_cast<int32_t>(bytes_.size() - at_);
        if (engine_ && n > left) {
            at_ = bytes_.size();
            return 0;
        }
        const int32_t count = std::min({n, left, perRead_});
        if (count > 0) std::memcpy(bytes, bytes_.data() + at_, static_cast<size_t>(count));
        at_ += static_cast<size_t>(count);
        return count;
    }
    int32_t GetSize() override { return engine_ ? static_cast<int32_t>(bytes_.size()) : -1; }
    int32_t Tell() override { return engine_ ? static_cast<int32_t>(at_) : -1; }
    size_t Position() const { return at_; }
    int Reads() const { return reads_; }

private:
    std::vector<uint8_t> bytes_;
    bool open_;
    int32_t perRead_;
    bool engine_ = false;
    size_t at_ = 0;
    int reads_ = 0;
};

// A stored header: the version, file word 7, cell sizes 0.5 (vertical) and 2
// (horizontal), origin (-1, 0, 3, 1), two vectors, and the cell count.
inline test_support::Bytes Header(int32_t version, int64_t count) {
    test_support::Bytes b;
    b.I32(version).I32(7).F32(0.5f).F32(2.0f);
    b.F32(-1.0f).F32(0.0f).F32(3.0f).F32(1.0f);
    b.F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f);
    b.F32(5.0f).F32(6.0f).F32(7.0f).F32(8.0f);
    return b.I32(count);
}

// A cell record up to its link count.
inline void Cell(test_support::Bytes& b, int32_t version, uint8_t flags, int32_t index, int16_t x,
                 int16_t y, int16_t z, float radius, float cx, float cy, float cz) {
    b.U8(flags).I32(index).U16(static_cast<uint16_t>(x)).U16(static_cast<uint16_t>(y));
    b.U16(static_cast<uint16_t>(z)).F32(1.0f).F32(radius);
    b.F32(cx).F32(cy).F32(cz).F32(1.0f);
    if (version == 1002) b.F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f);
}

// Offsets into SmallGrid's bytes.
constexpr size_t kCountAt = 64;
constexpr size_t kVerticalSizeAt = 8;
constexpr size_t kCell0 = 68;
constexpr size_t kCell1 = kCell0 + 53 + 2 * 5;
constexpr size_t kCell2 = kCell1 + 53 + 1 * 5;

// Three version-1002 cells: 0 at (0, 0, 0) linked to 1 and 2, 1 at (1, 0, 0)
// (blocked) linked to 0, 2 at (0, 1, 0) without links. Cell 0's centre is
// (1.5, 0.25, -2) with radius 0.5.
inline std::vector<uint8_t> SmallGrid() {
    test_support::Bytes b = Header(1002, 3);
    Cell(b, 1002, 0, 0, 0, 0, 0, 0.5f, 1.5f, 0.25f, -2.0f);
    b.U16(2).U8(10).I32(1).U8(255).I32(2);
    Cell(b, 1002, 16 | 1, 1, 1, 0, 0, 1.0f, 3.0f, 0.25f, -2.0f);
    b.U16(1).U8(3).I32(0);
    Cell(b, 1002, 0, 2, 0, 1, 0, 1.0f, 1.5f, 0.75f, -2.0f);
    b.U16(0);
    return b.data;
}

inline void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
}

inline void PutF32(std::vector<uint8_t>& bytes, size_t at, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutI32(bytes, at, static_cast<int32_t>(bits));
}

}  // namespace path_file_test
