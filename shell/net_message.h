#pragma once
// ANetMessage: the framework's typed network message, a thin object over the engine's
// message objects. It writes and reads unsigned 8-, 16- and 32-bit integers, floats,
// vectors, rotations, strings and raw bytes, and sends what was written to a client.
// Senders create it through the class registry as ("ANetMessage", "NetMessagePlugin"),
// write it in their format's order, send it once and delete it; a received engine
// message is wrapped in one to be read front to back.
//
// Wire forms: integers go through the engine's bit writer (8, 16 or 32 bits); a string
// is its length as 16 bits, then its characters, no terminator; a vector or rotation
// is 96 or 128 raw bits (x, y, z[, w]) or, with the compressed flag, the engine's
// compact form. Writer and reader of one format always use the same flag.
//
// A message without engine objects (the engine refused to make one) writes nothing,
// reads zeros and answers 1 to Send.

#include <cstdint>

#include "foundation/vec3.h"
#include "foundation/vec4.h"
#include "foundation/wstring.h"
#include "platform/engine/api/messages.h"
#include "shell/wobject.h"

class ANetMessage : public WObject {
public:
    // The longest string WriteString sends whole: longer texts are cut to it, since
    // the reader takes the 16-bit length as signed.
    static constexpr int kMaxStringLength = 32767;

    // An empty message for writing, made through the engine's common services.
    ANetMessage();
    // A message over a received engine message, for reading; the engine message stays
    // the caller's.
    explicit ANetMessage(ILTMessageRead* received);
    ~ANetMessage() override;
    ANetMessage(const ANetMessage&) = delete;
    ANetMessage& operator=(const ANetMessage&) = delete;

    virtual int WriteUInt32(uint32_t value);
    virtual uint32_t ReadUInt32();
    // Reads n bytes into buffer (n <= 0: nothing).
    virtual void ReadRaw(void* buffer, int n);
    // The receiving side's handle of the object, 0 when it does not know it.
    virtual EngineHandle ReadObjectHandle();
    virtual uint32_t ReadUInt8();
    virtual uint32_t ReadUInt16();
    // The same as ReadUInt32 (a second entry of the operation table).
    virtual uint32_t ReadUInt32B();
    virtual float ReadFloat();
    // A negative length, or one longer than what remains, gives the empty string and
    // reads nothing after the length.
    virtual WString ReadString();
    virtual Vec3 ReadVector(int compressed);
    virtual Vec4 ReadRotation(int compressed);
    virtual int WriteRaw(const void* buffer, int n);
    virtual int WriteObjectHandle(EngineHandle object);
    // The low 8 / 16 bits.
    virtual int WriteUInt8(uint32_t value);
    virtual int WriteUInt16(uint32_t value);
    virtual int WriteUInt32B(uint32_t value);
    virtual int WriteInt32(int32_t value);
    virtual int WriteString(const WString& text);
    virtual int WriteVector(const Vec3& vector, int compressed);
    virtual int WriteRotation(const Vec4& rotation, int compressed);
    // For a written message, takes a fresh read view of what was written; then moves
    // the read position to the byte offset.
    virtual void ResetRead(int byteOffset);
    // The read view's size in bytes, and the bytes from its read position to its end.
    virtual int ReadSize();
    virtual int WriteSize();
    // Sends what was written to the client (0: every client); only bit 0 of flags
    // passes, as guaranteed delivery. 0 when the engine accepted it, else 1.
    virtual int Send(EngineClient client, uint32_t flags);

private:
    ILTMessageRead* read_ = nullptr;
    ILTMessageWrite* write_ = nullptr;
    bool owned_ = false;
};
