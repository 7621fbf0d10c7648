#pragma once
// The engine's message objects as the module sees them: a write message that
// collects bits, and read messages that hand them back in the same order.
//
// Ownership: an object handed out by the engine (ILTCommon::CreateMessage,
// ILTMessageWrite::Read) carries one reference for the receiver, who gives it back
// with Release. AddRef takes a further reference.
//
// Reading never goes outside the message: a read past the end answers zeros (for the
// part past the end) and sets a failure flag that stays set.

#include <cstdint>

#include "platform/engine/api/engine_types.h"

// Delivery flags of ILTServer::SendToClient.
inline constexpr uint32_t kMessageGuaranteed = 1;

class ILTMessageRead {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    // Bits in the message.
    virtual uint32_t Size() const = 0;
    // The read position in bits.
    virtual uint32_t Tell() const = 0;
    // Bits from the read position to the end.
    virtual uint32_t TellEnd() const = 0;
    // Moves the read position (clamped to the end).
    virtual void Seek(uint32_t bitPosition) = 0;
    // True once a read went past the end.
    virtual bool Failed() const = 0;

    // The next count bits (1 to 32) as an unsigned value, zero-extended.
    virtual uint32_t ReadBits(uint32_t count) = 0;
    // Copies the next bitCount bits as bytes, the first bit into bit 0 of bytes[0].
    virtual void ReadData(void* bytes, uint32_t bitCount) = 0;
    virtual EngineVector ReadCompVector() = 0;
    virtual EngineRotation ReadCompRotation() = 0;
    // The receiving side's handle of the object written, 0 when it does not know it.
    virtual EngineHandle ReadObject() = 0;

protected:
    ~ILTMessageRead() = default;
};

class ILTMessageWrite {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    // Bits written so far.
    virtual uint32_t Size() const = 0;
    // A new read message over what was written so far (one reference for the caller).
    virtual ILTMessageRead* Read() = 0;

    // Appends the low count bits (1 to 32) of value.
    virtual void WriteBits(uint32_t value, uint32_t count) = 0;
    // Appends bitCount bits of the bytes, bit 0 of bytes[0] first.
    virtual void WriteData(const void* bytes, uint32_t bitCount) = 0;
    // The compact forms: a vector in 48 bits, a rotation in 64 bits.
    virtual void WriteCompVector(const EngineVector& vector) = 0;
    virtual void WriteCompRotation(const EngineRotation& rotation) = 0;
    virtual void WriteObject(EngineHandle object) = 0;

protected:
    ~ILTMessageWrite() = default;
};
