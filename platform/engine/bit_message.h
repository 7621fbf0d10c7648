#pragma once
// The stand-in engine's message objects over a bit buffer.
//
// Bit order: bits are kept least-significant first. Bit i of a message is bit
// (i % 8) of byte i / 8, and WriteBits(value, n) stores bit 0 of value first, so a
// message built from whole bytes and 8-, 16- and 32-bit values holds them as
// little-endian bytes one after the other.
//
// Compact forms: a vector is three IEEE half-precision floats (48 bits, x first); a
// rotation is four signed 16-bit fixed-point numbers, each component times 32767
// rounded and clamped to -1..1 (64 bits, x, y, z, w). An object is its 32-bit handle;
// the reading side maps it back through its resolver (no resolver: the number as it
// stands).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/api/messages.h"

namespace platform::engine {

// Maps an object number read from a message to the reading side's handle (0: unknown).
using ObjectResolver = std::function<EngineHandle(uint32_t number)>;

class ReadMessage final : public ILTMessageRead {
public:
    // A read message over the first bitCount bits of the bytes (bitCount is clamped to
    // the bytes given); one reference for the caller.
    static ReadMessage* Create(std::vector<uint8_t> bytes, uint32_t bitCount,
                               ObjectResolver resolver = {});

    void AddRef() override { ++refs_; }
    void Release() override;

    uint32_t Size() const override { return size_; }
    uint32_t Tell() const override { return position_; }
    uint32_t TellEnd() const override { return size_ - position_; }
    void Seek(uint32_t bitPosition) override;
    bool Failed() const override { return failed_; }

    uint32_t ReadBits(uint32_t count) override;
    void ReadData(void* bytes, uint32_t bitCount) override;
    EngineVector ReadCompVector() override;
    EngineRotation ReadCompRotation() override;
    EngineHandle ReadObject() override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    ReadMessage(std::vector<uint8_t> bytes, uint32_t bitCount, ObjectResolver resolver);
    ~ReadMessage() = default;

    std::vector<uint8_t> bytes_;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    bool failed_ = false;
    int refs_ = 1;
    ObjectResolver resolver_;
};

class WriteMessage final : public ILTMessageWrite {
public:
    // An empty message; one reference for the caller. Read messages made from it
    // resolve objects through the resolver.
    static WriteMessage* Create(ObjectResolver resolver = {});

    void AddRef() override { ++refs_; }
    void Release() override;

    uint32_t Size() const override { return size_; }
    ILTMessageRead* Read() override;

    void WriteBits(uint32_t value, uint32_t count) override;
    void WriteData(const void* bytes, uint32_t bitCount) override;
    void WriteCompVector(const EngineVector& vector) override;
    void WriteCompRotation(const EngineRotation& rotation) override;
    void WriteObject(EngineHandle object) override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    explicit WriteMessage(ObjectResolver resolver) : resolver_(std::move(resolver)) {}
    ~WriteMessage() = default;

    std::vector<uint8_t> bytes_;
    uint32_t size_ = 0;
    int refs_ = 1;
    ObjectResolver resolver_;
};

// IEEE half-precision conversions used by the compact vector.
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

}  // namespace platform::engine
