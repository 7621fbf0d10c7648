/*
 * Decodes numbers, counts and text by sending each read through Take, which checks the length,
 * hands back a pointer into the caller's bytes and moves the position on. The wider readers build
 * on the narrower ones, and both text forms get their length from ReadCount. A reader that fails
 * leaves its output as it was.
 */
#include "platform/client/byte_reader.h"

#include <cstring>

namespace platform::client {

namespace {

// The longest text the atom form carries.
constexpr int32_t kMaxAtomText = 1024;

}  // namespace

bool ByteReader::Take(size_t n, const uint8_t** at) {
    // position_ never passes size_, so this subtraction cannot wrap, while position_ + n could for
    // a huge n.
    if (failed_ || n > size_ - position_) {
        failed_ = true;
        return false;
    }
    *at = bytes_ + position_;
    position_ += n;
    return true;
}

bool ByteReader::ReadU8(uint8_t* value) {
    const uint8_t* at = nullptr;
    if (!Take(1, &at)) return false;
    *value = at[0];
    return true;
}

bool ByteReader::ReadU16(uint16_t* value) {
    const uint8_t* at = nullptr;
    if (!Take(2, &at)) return false;
    *value = static_cast<uint16_t>(at[0] | (at[1] << 8));
    return true;
}

bool ByteReader::ReadU32(uint32_t* value) {
    const uint8_t* at = nullptr;
    if (!Take(4, &at)) return false;
    *value = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
             (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    return true;
}

bool ByteReader::ReadI32(int32_t* value) {
    uint32_t bits = 0;
    if (!ReadU32(&bits)) return false;
    *value = static_cast<int32_t>(bits);
    return true;
}

bool ByteReader::ReadF32(float* value) {
    uint32_t bits = 0;
    if (!ReadU32(&bits)) return false;
    std::memcpy(value, &bits, 4);
    return true;
}

bool ByteReader::ReadBytes(size_t n, std::string* out) {
    const uint8_t* at = nullptr;
    if (!Take(n, &at)) return false;
    out->assign(reinterpret_cast<const char*>(at), n);
    return true;
}

bool ByteReader::ReadCount(size_t minBytes, int32_t* count) {
    int32_t n = 0;
    if (!ReadI32(&n)) return false;
    // Dividing avoids the overflow a product could have: with 10 bytes left and minBytes 4, 10 / 4
    // is 2, so a count of 3 fails. A minBytes of 0 skips the division and leaves only the sign
    // check.
    if (n < 0 || (minBytes > 0 && static_cast<size_t>(n) > Remaining() / minBytes)) {
        failed_ = true;
        return false;
    }
    *count = n;
    return true;
}

bool ByteReader::ReadWireString(std::string* text) {
    int32_t n = 0;
    if (!ReadCount(1, &n)) return false;
    std::string bytes;
    if (!ReadBytes(static_cast<size_t>(n), &bytes)) return false;
    // All n bytes are consumed before the cut, so the next read starts after them even when the
    // NUL comes early.
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    *text = std::move(bytes);
    return true;
}

bool ByteReader::ReadAtomText(std::string* text) {
    int32_t n = 0;
    if (!ReadCount(1, &n)) return false;
    if (n > kMaxAtomText) {
        failed_ = true;
        return false;
    }
    return ReadBytes(static_cast<size_t>(n), text);
}

}  // namespace platform::client
