// The stand-in client writes the wire down a second time (it sits above the game
// module and does not use its headers): its message ids, data kinds, engine traffic
// and chunk size are held here against the module's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/client/client_message.h"
#include "platform/client/server_message.h"
#include "shell/channel/client_channel.h"
#include "shell/message_ids.h"

namespace {

using namespace platform::client;

template <typename T, size_t N>
std::vector<uint32_t> Sorted(const T (&list)[N]) {
    std::vector<uint32_t> out(std::begin(list), std::end(list));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WireDefinitions, TheClientsMessageIdsAreTheModules) {
    struct Pair {
        const char* what;
        uint32_t client;
        uint32_t module;
    };
    const Pair pairs[] = {
        {"panel request", kPanelRequestId, kMsgPanelRequest},
        {"input event", kInputEventId, kMsgInputEvent},
        {"pointer pick", kPointerPickId, kMsgPointerPick},
        {"button pick", kButtonPickId, kMsgButtonPick},
        {"console click", kConsoleClickId, kMsgConsoleClick},
        {"data chunk", kDataMessageId, kMsgClientData},
        {"event record", kEventMessageId, kMsgClientEvent},
        {"chunk size", kMaxChunkBytes, static_cast<uint32_t>(kClientChunkSize)},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(p.client, p.module) << p.what;
}

TEST(WireDefinitions, TheClientsDataKindsAndEngineTrafficAreTheModules) {
    EXPECT_EQ(Sorted(kDataKinds), Sorted(kClientDataKinds));
    // The engine traffic the client passes over: every message the module sends a
    // client besides the data chunks and event records.
    const uint32_t moduleTraffic[] = {kMsgDistribution,    kMsgCustom,      kMsgClientPresence,
                                      kMsgNodeData,        kMsgRequestNode, kMsgNodeCounts,
                                      kMsgTransferFinished};
    EXPECT_EQ(Sorted(kEngineTrafficIds), Sorted(moduleTraffic));
}

}  // namespace
