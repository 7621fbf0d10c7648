#pragma once
// Every client message id the module sends or reads. A message starts with its uint32
// id; the payloads are described by the code that reads or writes them (named beside
// each id). The ids 10 and 11 mean one message from the client and another to it.
//
// The engine's own messages to the module's objects (create, first update, update,
// all objects created) belong to the engine's interface: platform/engine/api/class_def.h.

#include <cstdint>

// ---- from the client: the game's own (game shell, shell/game/tlts_shell.h)
// uint32 request id, four strings: a panel request or an interface command.
inline constexpr uint32_t kMsgPanelRequest = 10;
// The 16-byte input event {int32 type, a, b, c}.
inline constexpr uint32_t kMsgInputEvent = 11;
// Six float32 (ray start, ray direction) and a uint8 that is not used.
inline constexpr uint32_t kMsgPointerPick = 12;
// The same with a button byte; 255 clears the pick hold.
inline constexpr uint32_t kMsgButtonPick = 13;
// uint32 x, uint32 y: a click at a cell of the text console.
inline constexpr uint32_t kMsgConsoleClick = 14;

// ---- to the client: the client data channel (shell/channel/client_channel.h)
// One chunk of a data blob.
inline constexpr uint32_t kMsgClientData = 10;
// The 16-byte event record {int32 type, a, b, c}.
inline constexpr uint32_t kMsgClientEvent = 11;

// ---- both ways: replication (shell/distribution_mng.h)
// A distribution packet behind its uint8 sub-type.
inline constexpr uint32_t kMsgDistribution = 128;
// A custom packet of a replicated object (its type byte is not read).
inline constexpr uint32_t kMsgCustom = 129;
// From the client only: a custom packet without a type byte.
inline constexpr uint32_t kMsgCustomNoType = 130;
// To the client only: a client entered (with the next id) or left.
inline constexpr uint32_t kMsgClientPresence = 131;

// ---- from the client: the framework's own (shell/server_shell_base.h)
// A string: the world to load, "worlds/<name>.dat".
inline constexpr uint32_t kMsgLoadWorld = 200;

// ---- the object data transfer (shell/object_data_mng.h)
// To the client: one node's data.
inline constexpr uint32_t kMsgNodeData = 10000;
// From the client: send that node again.
inline constexpr uint32_t kMsgRequestNode = 10001;
// To the client: the counts of objects and brushes to wait for.
inline constexpr uint32_t kMsgNodeCounts = 10002;
// Both ways: the transfer is finished.
inline constexpr uint32_t kMsgTransferFinished = 10003;
