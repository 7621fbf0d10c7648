#pragma once
// The messages the client sends the game server, as whole little-endian bytes. Each
// starts with a uint32 id:
//   10 panel request: uint32 request id, four strings (uint16 length, the characters,
//      no NUL): the panel name, then three arguments; an empty name makes the
//      arguments an interface command;
//   11 input event: the 16-byte record {int32 type, a, b, c}; type 0 acknowledges a
//      session state (a = the state), type 2 is a key (a = 1, b = the code, c = the
//      key state: 1 down, 0 up), 3 a debug code (b), 5 input on/off, 6 turning;
//   12 pointer pick: six float32 (ray start, ray direction) and a uint8 (not used);
//   13 button pick: the same with the button byte (255 clears the pick hold);
//   14 console click: uint32 x, uint32 y.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/client/server_message.h"

namespace platform::client {

inline constexpr uint32_t kPanelRequestId = 10;
inline constexpr uint32_t kInputEventId = 11;
inline constexpr uint32_t kPointerPickId = 12;
inline constexpr uint32_t kButtonPickId = 13;
inline constexpr uint32_t kConsoleClickId = 14;
// The longest string a message carries whole; longer ones are cut.
inline constexpr size_t kMaxMessageString = 32767;

std::vector<uint8_t> BuildPanelRequest(uint32_t requestId, const std::string& panel,
                                       const std::string& a1, const std::string& a2,
                                       const std::string& a3);
std::vector<uint8_t> BuildInputEvent(const Event& event);
// button < 0: a pointer pick (message 12, byte 0); otherwise message 13 with the low
// byte of the button.
std::vector<uint8_t> BuildPick(int32_t button, const std::array<float, 3>& start,
                               const std::array<float, 3>& direction);
std::vector<uint8_t> BuildConsoleClick(uint32_t x, uint32_t y);

}  // namespace platform::client
