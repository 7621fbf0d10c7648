/*
 * Packs values into a growing bit buffer and unpacks them again, least significant bit first.
 * WriteMessage appends at size_, and its Read copies the finished bits and the resolver into a
 * separate ReadMessage that walks them with its own position_. The typed reads and writes come
 * down to ReadBits and WriteBits, so fields must be read in the order and widths they were
 * written. Running out of bits sets failed_, which nothing here clears, and the missing bits read
 * as zero. Both classes count references and delete themselves when the count reaches zero.
 */
#include "platform/engine/bit_message.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform::engine {

namespace {

// Rounds half away from zero: 0.5 becomes 16383.5 and is stored as 16384. The result stays within
// -32767..32767, so -32768 is not produced.
int16_t ToFixed(float component) {
    float clamped = std::clamp(component, -1.0f, 1.0f);
    // NaN passes through std::clamp unchanged, and std::lround has no defined result for it, so it
    // is stored as 0.
    if (std::isnan(component)) clamped = 0.0f;
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

float FromFixed(uint32_t bits) {
    // The int16_t cast restores the sign: 0x8001 becomes -32767 and so -1.0.
    return static_cast<float>(static_cast<int16_t>(bits & 0xffffu)) / 32767.0f;
}

}  // namespace

// Rounds to the nearest half, ties to the even one. 1.0f has exponent 127, which rebiases to 15,
// giving 0x3c00.
uint16_t FloatToHalf(float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t exponent = (bits >> 23) & 0xffu;
    uint32_t mantissa = bits & 0x7fffffu;
    if (exponent == 0xffu) {  // infinity or NaN
        // The NaN payload is dropped, but one mantissa bit is set so that NaN does not turn into
        // infinity.
        return static_cast<uint16_t>(sign | 0x7c00u | (mantissa != 0 ? 0x200u : 0u));
    }
    int32_t halfExponent = static_cast<int32_t>(exponent) - 127 + 15;
    if (halfExponent >= 0x1f) return static_cast<uint16_t>(sign | 0x7c00u);  // too large
    if (halfExponent <= 0) {
        // Subnormal half or zero.
        if (halfExponent < -10) return static_cast<uint16_t>(sign);
        // A subnormal half has no implied leading one, so it is made explicit before shifting. For
        // 2^-24, halfExponent is -9 and the shift 23, leaving 1, the smallest subnormal.
        mantissa |= 0x800000u;
        uint32_t shift = static_cast<uint32_t>(14 - halfExponent);
        uint32_t half = mantissa >> shift;
        uint32_t rest = mantissa & ((1u << shift) - 1u);
        uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u) != 0)) ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    uint32_t rest = mantissa & 0x1fffu;
    // The carry runs from the mantissa into the exponent and is still right: 65520 gives 0x7bff
    // with a tie on an odd value, and rounds up to 0x7c00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0)) ++half;  // may carry up
    return static_cast<uint16_t>(sign | half);
}

float HalfToFloat(uint16_t half) {
    uint32_t sign = (static_cast<uint32_t>(half) & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1fu;
    uint32_t mantissa = half & 0x3ffu;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise.
            int32_t e = -1;
            // Shifts until the leading one reaches bit 10, which then becomes the implied one.
            // 0x0001 takes ten shifts, so e is 9 and the float exponent 103, which is 2^-24.
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3ffu) << 13);
        }
    } else if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    }
    return std::bit_cast<float>(bits);
}

// ---- ReadMessage ----

ReadMessage::ReadMessage(std::vector<uint8_t> bytes, uint32_t bitCount, ObjectResolver resolver)
    : bytes_(std::move(bytes)), resolver_(std::move(resolver)) {
    // Counted in 64 bits so that the multiplication by 8 cannot wrap for a large buffer.
    uint64_t available = static_cast<uint64_t>(bytes_.size()) * 8;
    size_ = static_cast<uint32_t>(std::min<uint64_t>(bitCount, available));
}

ReadMessage* ReadMessage::Create(std::vector<uint8_t> bytes, uint32_t bitCount,
                                 ObjectResolver resolver) {
    return new ReadMessage(std::move(bytes), bitCount, std::move(resolver));
}

void ReadMessage::Release() {
    if (--refs_ <= 0) delete this;
}

void ReadMessage::Seek(uint32_t bitPosition) {
    // Keeping position_ at or below size_ is what stops the subtraction in TellEnd and ReadData
    // from wrapping.
    position_ = std::min(bitPosition, size_);
}

uint32_t ReadMessage::ReadBits(uint32_t count) {
    count = std::min<uint32_t>(count, 32);
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (position_ >= size_) {
            // Bits already read are kept: an 8-bit read with 3 bits left returns those 3 in the
            // low bits.
            failed_ = true;
            break;  // the remaining bits read as zero
        }
        uint32_t bit = (bytes_[position_ >> 3] >> (position_ & 7u)) & 1u;
        value |= bit << i;
        ++position_;
    }
    return value;
}

void ReadMessage::ReadData(void* bytes, uint32_t bitCount) {
    auto* out = static_cast<uint8_t*>(bytes);
    uint32_t whole = bitCount / 8;
    // The direct copy needs a byte-aligned position and enough bits. A short message takes the
    // loop instead, so that failed_ is set and the rest of the output is zeroed.
    if ((position_ & 7u) == 0 && size_ - position_ >= whole * 8) {
        std::memcpy(out, bytes_.data() + (position_ >> 3), whole);
        position_ += whole * 8;
    } else {
        for (uint32_t i = 0; i < whole; ++i)
            out[i] = static_cast<uint8_t>(ReadBits(8));
    }
    uint32_t rest = bitCount % 8;
    // Leftover bits fill the low end of one more byte, so the output needs bitCount / 8 rounded
    // up: 12 bits take 2 bytes.
    if (rest != 0) out[whole] = static_cast<uint8_t>(ReadBits(rest));
}

EngineVector ReadMessage::ReadCompVector() {
    EngineVector v;
    v.x = HalfToFloat(static_cast<uint16_t>(ReadBits(16)));
    v.y = HalfToFloat(static_cast<uint16_t>(ReadBits(16)));
    v.z = HalfToFloat(static_cast<uint16_t>(ReadBits(16)));
    return v;
}

EngineRotation ReadMessage::ReadCompRotation() {
    EngineRotation r;
    r.x = FromFixed(ReadBits(16));
    r.y = FromFixed(ReadBits(16));
    r.z = FromFixed(ReadBits(16));
    r.w = FromFixed(ReadBits(16));
    return r;
}

EngineHandle ReadMessage::ReadObject() {
    // failed_ may be set from an earlier read, so its old value shows whether this read ran out.
    // If so, the cut-off number is not looked up.
    bool wasFailed = failed_;
    uint32_t number = ReadBits(32);
    if (failed_ && !wasFailed) return 0;
    if (number == 0) return 0;
    return resolver_ ? resolver_(number) : number;
}

// ---- WriteMessage ----

WriteMessage* WriteMessage::Create(ObjectResolver resolver) {
    return new WriteMessage(std::move(resolver));
}

void WriteMessage::Release() {
    if (--refs_ <= 0) delete this;
}

ILTMessageRead* WriteMessage::Read() {
    // The bytes are copied, so later writes do not reach the reader. The caller owns its one
    // reference.
    return ReadMessage::Create(bytes_, size_, resolver_);
}

void WriteMessage::WriteBits(uint32_t value, uint32_t count) {
    count = std::min<uint32_t>(count, 32);
    for (uint32_t i = 0; i < count; ++i) {
        // A zeroed byte is added at each byte boundary, so bytes_.back() holds the bit being
        // written and only ones need setting.
        if ((size_ & 7u) == 0) bytes_.push_back(0);
        if (((value >> i) & 1u) != 0) bytes_.back() |= static_cast<uint8_t>(1u << (size_ & 7u));
        ++size_;
    }
}

void WriteMessage::WriteData(const void* bytes, uint32_t bitCount) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    uint32_t whole = bitCount / 8;
    if ((size_ & 7u) == 0) {
        bytes_.insert(bytes_.end(), in, in + whole);
        size_ += whole * 8;
    } else {
        for (uint32_t i = 0; i < whole; ++i)
            WriteBits(in[i], 8);
    }
    uint32_t rest = bitCount % 8;
    if (rest != 0) WriteBits(in[whole], rest);
}

void WriteMessage::WriteCompVector(const EngineVector& vector) {
    WriteBits(FloatToHalf(vector.x), 16);
    WriteBits(FloatToHalf(vector.y), 16);
    WriteBits(FloatToHalf(vector.z), 16);
}

void WriteMessage::WriteCompRotation(const EngineRotation& rotation) {
    WriteBits(static_cast<uint16_t>(ToFixed(rotation.x)), 16);
    WriteBits(static_cast<uint16_t>(ToFixed(rotation.y)), 16);
    WriteBits(static_cast<uint16_t>(ToFixed(rotation.z)), 16);
    WriteBits(static_cast<uint16_t>(ToFixed(rotation.w)), 16);
}

void WriteMessage::WriteObject(EngineHandle object) {
    WriteBits(object, 32);
}

}  // namespace platform::engine
