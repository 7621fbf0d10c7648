/*
 * Wraps the engine's message objects in typed reads and writes that also keep the traffic
 * counters. A message made for writing owns a write object and a read view of it, while a received
 * one only borrows the caller's view. Larger values are built from the small operations: strings
 * from a 16-bit length and raw bytes, uncompressed vectors and rotations from raw floats. Reads
 * consume data from the current position, so they must follow the order of the writes.
 */
#include "shell/net_message.h"

#include <bit>
#include <cstring>

#include "shell/engine_interfaces.h"
#include "shell/net_traffic.h"

namespace {

// Raw transfers larger than this many bytes are refused (their bit count would not
// fit the engine's 32 bits).
constexpr int kMaxRawBytes = 0x1fffffff;

PluginFactoryFor<ANetMessage> Factory("ANetMessage", "NetMessagePlugin");
PluginRegistrar Registrar(&Factory);

}  // namespace

// On failure both pointers stay null and owned_ stays false, which the other methods take as a
// message without engine objects.
ANetMessage::ANetMessage() {
    if (EngineCommon == nullptr || EngineCommon->CreateMessage(&write_) != kEngineOk ||
        write_ == nullptr) {
        // Cleared again in case the failed call left something in the pointer, since later methods
        // test only for null.
        write_ = nullptr;
        return;
    }
    ++GlobalNetTraffic.messagesMade;
    owned_ = true;
    read_ = write_->Read();
}

// owned_ stays false, so the destructor does not release the view. The caller must keep it alive
// as long as this object reads from it.
ANetMessage::ANetMessage(ILTMessageRead* received) : read_(received) {
    ++GlobalNetTraffic.messagesMade;
    ++GlobalNetTraffic.messagesReceived;
}

ANetMessage::~ANetMessage() {
    if (!owned_) return;
    --GlobalNetTraffic.messagesMade;
    if (read_ != nullptr) read_->Release();
    if (write_ != nullptr) write_->Release();
}

// ---- reading ----

uint32_t ANetMessage::ReadUInt32() {
    // The counter grows by the size asked for, even when there is no view and the answer is 0.
    GlobalNetTraffic.bytesRead += 4;
    return read_ != nullptr ? read_->ReadBits(32) : 0;
}

uint32_t ANetMessage::ReadUInt32B() {
    return ReadUInt32();
}

void ANetMessage::ReadRaw(void* buffer, int n) {
    if (n <= 0 || buffer == nullptr) return;
    GlobalNetTraffic.bytesRead += n;
    if (read_ != nullptr && n <= kMaxRawBytes) {
        read_->ReadData(buffer, static_cast<uint32_t>(n) * 8);
    } else {
        // Without a view, or with a size over the limit, the buffer is filled with zeros, so the
        // caller never sees uninitialised bytes.
        std::memset(buffer, 0, static_cast<std::size_t>(n));
    }
}

EngineHandle ANetMessage::ReadObjectHandle() {
    GlobalNetTraffic.bytesRead += 4;
    return read_ != nullptr ? read_->ReadObject() : 0;
}

uint32_t ANetMessage::ReadUInt8() {
    GlobalNetTraffic.bytesRead += 1;
    return read_ != nullptr ? read_->ReadBits(8) : 0;
}

uint32_t ANetMessage::ReadUInt16() {
    GlobalNetTraffic.bytesRead += 2;
    return read_ != nullptr ? read_->ReadBits(16) : 0;
}

float ANetMessage::ReadFloat() {
    GlobalNetTraffic.bytesRead += 4;
    // Reinterprets the 32 bits instead of converting the number: 0x3f800000 becomes 1.0.
    return std::bit_cast<float>(read_ != nullptr ? read_->ReadBits(32) : 0u);
}

WString ANetMessage::ReadString() {
    // The length is taken as signed, so 0xffff becomes -1 and is refused below.
    int n = static_cast<int16_t>(ReadUInt16());
    // Bits left in the view, as whole bytes. Checking the length against them before the string is
    // made keeps a false length from causing a large allocation: a length of 10 with 6 bytes left
    // gives the empty string.
    uint32_t remaining = read_ != nullptr ? read_->TellEnd() / 8 : 0;
    if (n < 0 || static_cast<uint32_t>(n) > remaining) return WString(0);
    WString text(n);
    char* buffer = text.LockBuffer();
    ReadRaw(buffer, n);
    // The wire form has no terminator, so it is added after the n characters.
    buffer[n] = '\0';
    text.UnlockBuffer();
    return text;
}

Vec3 ANetMessage::ReadVector(int compressed) {
    Vec3 vector;
    if (compressed != 0) {
        // The compact form is counted here because it bypasses ReadRaw; the plain form's 12 bytes
        // are counted inside ReadRaw.
        GlobalNetTraffic.bytesRead += 6;
        if (read_ != nullptr) {
            EngineVector v = read_->ReadCompVector();
            vector = Vec3(v.x, v.y, v.z);
        }
        return vector;
    }
    float v[3] = {0.0f, 0.0f, 0.0f};
    ReadRaw(v, sizeof(v));
    return Vec3(v[0], v[1], v[2]);
}

Vec4 ANetMessage::ReadRotation(int compressed) {
    if (compressed != 0) {
        GlobalNetTraffic.bytesRead += 8;
        if (read_ == nullptr) return Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        EngineRotation r = read_->ReadCompRotation();
        return Vec4(r.x, r.y, r.z, r.w);
    }
    float r[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ReadRaw(r, sizeof(r));
    return Vec4(r[0], r[1], r[2], r[3]);
}

// ---- writing ----

int ANetMessage::WriteUInt32(uint32_t value) {
    GlobalNetTraffic.bytesWritten += 4;
    if (write_ != nullptr) write_->WriteBits(value, 32);
    return 0;
}

int ANetMessage::WriteUInt32B(uint32_t value) {
    return WriteUInt32(value);
}

int ANetMessage::WriteInt32(int32_t value) {
    return WriteUInt32(static_cast<uint32_t>(value));
}

int ANetMessage::WriteRaw(const void* buffer, int n) {
    // Refused input writes and counts nothing but still answers 0, so the result does not show
    // whether data was written.
    if (n <= 0 || n > kMaxRawBytes || buffer == nullptr) return 0;
    GlobalNetTraffic.bytesWritten += n;
    // The engine takes a bit count: the largest size allowed, 0x1fffffff bytes, gives 0xfffffff8
    // bits, which still fits 32 bits.
    if (write_ != nullptr) write_->WriteData(buffer, static_cast<uint32_t>(n) * 8);
    return 0;
}

int ANetMessage::WriteObjectHandle(EngineHandle object) {
    GlobalNetTraffic.bytesWritten += 4;
    if (write_ != nullptr) write_->WriteObject(object);
    return 0;
}

int ANetMessage::WriteUInt8(uint32_t value) {
    GlobalNetTraffic.bytesWritten += 1;
    if (write_ != nullptr) write_->WriteBits(value & 0xffu, 8);
    return 0;
}

int ANetMessage::WriteUInt16(uint32_t value) {
    GlobalNetTraffic.bytesWritten += 2;
    if (write_ != nullptr) write_->WriteBits(value & 0xffffu, 16);
    return 0;
}

int ANetMessage::WriteString(const WString& text) {
    int length = text.Length();
    // One character more would break the reader: 32768 read as a signed 16-bit value is -32768,
    // and the whole text would be lost.
    if (length > kMaxStringLength) length = kMaxStringLength;
    // Written after the cut, so the length matches the characters that follow. An empty text is
    // these two bytes alone, since WriteRaw skips a size of 0.
    WriteUInt16(static_cast<uint32_t>(length));
    WriteRaw(text.Text(), length);
    return 0;
}

int ANetMessage::WriteVector(const Vec3& vector, int compressed) {
    if (compressed != 0) {
        GlobalNetTraffic.bytesWritten += 6;
        if (write_ != nullptr) write_->WriteCompVector(EngineVector{vector.x, vector.y, vector.z});
        return 0;
    }
    const float v[3] = {vector.x, vector.y, vector.z};
    return WriteRaw(v, sizeof(v));
}

int ANetMessage::WriteRotation(const Vec4& rotation, int compressed) {
    if (compressed != 0) {
        GlobalNetTraffic.bytesWritten += 8;
        if (write_ != nullptr) {
            write_->WriteCompRotation(
                EngineRotation{rotation.x, rotation.y, rotation.z, rotation.w});
        }
        return 0;
    }
    const float r[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    return WriteRaw(r, sizeof(r));
}

// ---- views and sending ----

void ANetMessage::ResetRead(int byteOffset) {
    // Only a written message replaces its view, releasing the old one first. A received message
    // keeps the borrowed view and just moves within it.
    if (write_ != nullptr) {
        if (read_ != nullptr) read_->Release();
        read_ = write_->Read();
    }
    // Seek counts in bits, so byte offset 4 becomes 32; a negative offset goes to the start.
    if (read_ != nullptr) read_->Seek(byteOffset > 0 ? static_cast<uint32_t>(byteOffset) * 8 : 0);
}

int ANetMessage::ReadSize() {
    return read_ != nullptr ? static_cast<int>(read_->Size() / 8) : 0;
}

int ANetMessage::WriteSize() {
    // Measured from the read position, not from the write object: after reading 4 bytes of a
    // 12-byte view the answer is 8.
    return read_ != nullptr ? static_cast<int>(read_->TellEnd() / 8) : 0;
}

int ANetMessage::Send(EngineClient client, uint32_t flags) {
    if (write_ == nullptr || FrameworkServer == nullptr) return 1;
    ++GlobalNetTraffic.messagesSent;
    // Sends through a temporary view of its own, released right after the call, so the position of
    // read_ is not disturbed.
    ILTMessageRead* view = write_->Read();
    uint32_t result = FrameworkServer->SendToClient(view, client, flags & kMessageGuaranteed);
    view->Release();
    return result == kEngineOk ? 0 : 1;
}
