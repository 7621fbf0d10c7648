#pragma once
// ByteReader: reads little-endian values front to back from a byte range it does not
// own. A read that needs more bytes than remain reads nothing and fails; once a read
// has failed, every later read fails too, so a decoder may check once at the end.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::client {

class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(bytes ? size : 0) {}

    size_t Remaining() const { return failed_ ? 0 : size_ - position_; }
    size_t Position() const { return position_; }
    bool Failed() const { return failed_; }
    bool AtEnd() const { return !failed_ && position_ == size_; }

    bool ReadU8(uint8_t* value);
    bool ReadU16(uint16_t* value);
    bool ReadU32(uint32_t* value);
    bool ReadI32(int32_t* value);
    bool ReadF32(float* value);
    // n bytes into the string as they stand.
    bool ReadBytes(size_t n, std::string* out);
    // A count read as int32: false when negative or when count * minBytes (each
    // element's smallest wire size) exceeds what remains, so nothing is allocated
    // for a count the data cannot hold.
    bool ReadCount(size_t minBytes, int32_t* count);
    // The server's wire string: int32 n (characters plus the NUL), then n bytes; 0 is
    // the empty text. The text ends at the first NUL.
    bool ReadWireString(std::string* text);
    // The atom text form: int32 length (0 to 1024), then the characters, no NUL.
    bool ReadAtomText(std::string* text);

private:
    bool Take(size_t n, const uint8_t** at);

    const uint8_t* bytes_;
    size_t size_;
    size_t position_ = 0;
    bool failed_ = false;
};

}  // namespace platform::client
