/*
 * Serialises each client message into a fresh byte vector: a builder writes the id first, then the
 * fields in wire order through the Put helpers. Signed and float values pass through PutU32 as
 * their bit patterns. Shifts pick out the bytes, so the layout does not depend on the host's byte
 * order.
 */
#include "platform/client/client_message.h"

#include <cstring>

namespace platform::client {

namespace {

void PutU8(std::vector<uint8_t>& out, uint8_t value) {
    out.push_back(value);
}

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    // The lowest byte goes first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutI32(std::vector<uint8_t>& out, int32_t value) {
    PutU32(out, static_cast<uint32_t>(value));
}

void PutF32(std::vector<uint8_t>& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

void PutString(std::vector<uint8_t>& out, const std::string& text) {
    // The cut keeps the length within its uint16 prefix: a text of 40000 bytes goes out as length
    // 32767 and its first 32767 bytes.
    const size_t n = text.size() < kMaxMessageString ? text.size() : kMaxMessageString;
    PutU16(out, static_cast<uint16_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

std::vector<uint8_t> BuildPanelRequest(uint32_t requestId, const std::string& panel,
                                       const std::string& a1, const std::string& a2,
                                       const std::string& a3) {
    std::vector<uint8_t> out;
    PutU32(out, kPanelRequestId);
    PutU32(out, requestId);
    PutString(out, panel);
    PutString(out, a1);
    PutString(out, a2);
    PutString(out, a3);
    return out;
}

std::vector<uint8_t> BuildInputEvent(const Event& event) {
    std::vector<uint8_t> out;
    PutU32(out, kInputEventId);
    PutI32(out, event.type);
    PutI32(out, event.a);
    PutI32(out, event.b);
    PutI32(out, event.c);
    return out;
}

std::vector<uint8_t> BuildPick(int32_t button, const std::array<float, 3>& start,
                               const std::array<float, 3>& direction) {
    std::vector<uint8_t> out;
    // The sign of button chooses the id here and the final byte below, so the two tests must
    // agree: -1 gives message 12 ending in 0, while 0 gives message 13 ending in 0.
    PutU32(out, button < 0 ? kPointerPickId : kButtonPickId);
    for (float v : start)
        PutF32(out, v);
    for (float v : direction)
        PutF32(out, v);
    PutU8(out, button < 0 ? 0 : static_cast<uint8_t>(button));
    return out;
}

std::vector<uint8_t> BuildConsoleClick(uint32_t x, uint32_t y) {
    std::vector<uint8_t> out;
    PutU32(out, kConsoleClickId);
    PutU32(out, x);
    PutU32(out, y);
    return out;
}

}  // namespace platform::client
