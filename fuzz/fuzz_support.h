#pragma once
// What the fuzz targets share: the bound on an input, a scratch folder of the
// process for readers that take a path, a read-only WFileBase over bytes, and
// the splitting of one input into parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/wfile_base.h"

namespace fuzz {

// Inputs larger than this are skipped: a slow input is a finding only when the
// reader is slow in its size.
inline constexpr size_t kMaxInputBytes = size_t{4} << 20;

// A folder of this process's own (in /dev/shm where there is one), made on the
// first call and removed when the process ends.
const std::string& ScratchFolder();
// Writes the bytes to ScratchFolder()/relative (its folders made), replacing the
// file; the full path.
std::string WriteScratchFile(const std::string& relative, std::string_view bytes);

// The input cut at each `separator` byte into at most `most` parts (the last part
// keeps any further separators).
std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, char separator,
                                         size_t most);

// A read-only WFileBase over bytes, as the engine's file service gives one: it knows
// its size and position, and a read of more than remains answers what is left.
class BytesFile final : public WFileBase {
public:
    explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
    int32_t Open(const char*, int32_t) override { return 0; }
    int32_t Close() override { return 0; }
    bool IsOpen() override { return true; }
    int32_t Write(const void*, int32_t) override { return -1; }
    int32_t Read(void* bytes, int32_t n) override;
    int32_t ReadLine(char* buffer, int32_t max) override { return ReadLineBytes(buffer, max); }
    int32_t GetSize() override { return static_cast<int32_t>(bytes_.size()); }
    int32_t Tell() override { return static_cast<int32_t>(at_); }
    int32_t IsEof() override { return at_ >= bytes_.size() ? 1 : 0; }
    int32_t Seek(int32_t offset, int32_t origin) override;

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

}  // namespace fuzz

// The fuzz target every program of this folder defines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
