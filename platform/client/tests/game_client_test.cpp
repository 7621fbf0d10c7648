/*
 * Checks how the client reads, joins and answers server messages, and the exact bytes it builds
 * for the server, without an engine. Parser, assembler and builder are called directly with
 * handmade bytes. The GameClient tests queue messages on a fake host, call Poll once, and compare
 * what it returns with what the host was given to send.
 */
#include "platform/client/game_client.h"

#include <gtest/gtest.h>

#include <numeric>

#include "platform/client/client_message.h"
#include "platform/client/server_message.h"
#include "platform/client/tests/fake_client_host.h"
#include "testing/bytes.h"

namespace platform::client {
namespace {

using test_support::Bytes;
using testing::FakeClientHost;

// The values wrap from 255 to 0, so any length works. Each blob gets its own seed, so bytes joined
// to the wrong kind show up in the comparison.
std::vector<uint8_t> Counting(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

// Cuts a blob as the server does: 512-byte chunks, the last flag on the last one, and
// one empty chunk for an empty blob.
std::vector<std::vector<uint8_t>> Chunks(uint32_t kind, const std::vector<uint8_t>& blob) {
    std::vector<std::vector<uint8_t>> chunks;
    size_t offset = 0;
    // The loop body runs before the test, so an empty blob still yields its one chunk. 1025 bytes
    // give chunks of 512, 512 and 1, and exactly 512 bytes give a single chunk already marked
    // last, with no empty one after it.
    do {
        const size_t n = std::min<size_t>(512, blob.size() - offset);
        const std::vector<uint8_t> part(blob.begin() + offset, blob.begin() + offset + n);
        offset += n;
        chunks.push_back(Bytes::Chunk(kind, offset == blob.size(), part));
    } while (offset < blob.size());
    return chunks;
}

TEST(ServerMessage, ReadsChunksAndEventsAndRefusesShortOnes) {
    // 16 bytes: the id (4), the kind (4), the last flag (1), the size (4) and three data bytes.
    // The temporary vector lives until the call returns, so its pointer is good for the parse but
    // not after it.
    ServerMessage chunk = ParseServerMessage(Bytes::Chunk(3, true, {7, 8, 9}).data(), 16);
    ASSERT_EQ(chunk.type, ServerMessage::Type::kData);
    EXPECT_EQ(chunk.chunk.kind, 3u);
    EXPECT_TRUE(chunk.chunk.last);
    EXPECT_EQ(chunk.chunk.bytes, (std::vector<uint8_t>{7, 8, 9}));

    ServerMessage event = ParseServerMessage(Bytes::EventMessage(1, 4, 0, -2).data(), 20);
    ASSERT_EQ(event.type, ServerMessage::Type::kEvent);
    EXPECT_EQ(event.event, (Event{1, 4, 0, -2}));

    Bytes other;
    other.I32(131).U8(1);
    EXPECT_EQ(ParseServerMessage(other.data.data(), other.data.size()).type,
              ServerMessage::Type::kOther);

    // A chunk whose size passes the message's end or 512, a short event, a short id.
    std::vector<uint8_t> lying = Bytes::Chunk(3, true, {7, 8, 9});
    // All 513 bytes are present here, so the message's end is respected and only the 512 limit can
    // refuse it.
    Bytes oversized;
    oversized.I32(10).I32(2).U8(1).I32(513).Raw(std::vector<uint8_t>(513, 0));
    const std::vector<uint8_t> event15 = Bytes::EventMessage(0, 1, 0, 0);
    struct Case {
        const uint8_t* bytes;
        // In order: a chunk that announces 3 bytes with 2 left, the 513-byte chunk, an event one
        // byte short of its 20, and 3 bytes that cannot hold the 4-byte id.
        size_t size;
    } bad[] = {{lying.data(), lying.size() - 1},
               {oversized.data.data(), oversized.data.size()},
               {event15.data(), 19},
               {event15.data(), 3}};
    for (const Case& c : bad) {
        EXPECT_EQ(ParseServerMessage(c.bytes, c.size).type, ServerMessage::Type::kBad) << c.size;
    }
}

TEST(ChunkAssembler, JoinsInterleavedKindsInOrder) {
    // Blobs of 0, 512, 513 and 1025 bytes on four kinds, their chunks interleaved.
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blobs = {
        {1001, {}}, {2, Counting(512, 1)}, {1, Counting(513, 2)}, {3, Counting(1025, 3)}};

    std::vector<std::vector<std::vector<uint8_t>>> chunks;
    for (const auto& [kind, blob] : blobs)
        chunks.push_back(Chunks(kind, blob));
    EXPECT_EQ(chunks[3].size(), 3u);

    FakeClientHost host;
    // Each round queues the next chunk of every blob that still has one: four chunks, then two,
    // then one. Kinds 1 and 3 are thus both unfinished at the same time.
    for (size_t round = 0; round < 3; ++round) {
        for (const auto& list : chunks) {
            if (round < list.size()) host.Queue(list[round]);
        }
    }
    GameClient client(host);
    const std::vector<Received> received = client.Poll();
    ASSERT_EQ(received.size(), 4u);
    // Completed in the order their last chunks came: 0 and 512 bytes in the first
    // round, 513 in the second, 1025 in the third.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(received[i].type, Received::Type::kBlob);
        EXPECT_EQ(received[i].blob.kind, blobs[i].first);
        EXPECT_EQ(received[i].blob.bytes, blobs[i].second) << "kind " << blobs[i].first;
    }
    EXPECT_EQ(client.Assembler().PendingBytes(3), 0u);
}

TEST(ChunkAssembler, DropsABlobPastTheLimitUpToItsLastChunk) {
    // Two chunks of 512 fill the limit of 1024 exactly and are still accepted; the single byte
    // after them is the 1025th and is refused.
    ChunkAssembler assembler(1024);
    Blob blob;
    DataChunk big{5, false, std::vector<uint8_t>(512, 1)};
    ASSERT_EQ(assembler.Add(big, &blob), ChunkAssembler::Result::kPending);
    ASSERT_EQ(assembler.Add(big, &blob), ChunkAssembler::Result::kPending);
    EXPECT_EQ(assembler.Add(DataChunk{5, false, {1}}, &blob), ChunkAssembler::Result::kTooLarge);
    // The bytes held so far are let go at once, but the kind stays in its dropping state until a
    // chunk marked last, which is itself still reported as too large.
    EXPECT_EQ(assembler.PendingBytes(5), 0u);
    EXPECT_EQ(assembler.Add(DataChunk{5, true, {1}}, &blob), ChunkAssembler::Result::kTooLarge);
    // The next blob of the kind starts afresh.
    EXPECT_EQ(assembler.Add(DataChunk{5, true, {9}}, &blob), ChunkAssembler::Result::kComplete);
    EXPECT_EQ(blob.bytes, std::vector<uint8_t>{9});
}

TEST(GameClient, AnswersStateRequestsAndReportsFourAfterEnteringAWorld) {
    FakeClientHost host;
    GameClient client(host);
    host.Queue(Bytes::EventMessage(0, 1, 0, 0));
    // This event is handed to the caller like the others but gets no answer, which is why three
    // are received and only two requests are counted.
    host.Queue(Bytes::EventMessage(4, 12, 0, 0));
    host.Queue(Bytes::EventMessage(0, 3, 0, 0));
    // The fake host hands this count out once and resets it to 0, so one entry gives one report.
    host.worldEntries = 1;
    const std::vector<Received> received = client.Poll();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].event, (Event{4, 12, 0, 0}));
    EXPECT_EQ(client.AnsweredRequests(), 2);

    // Answers in order, then the report of 4: message 11 with {0, N, 0, 0}.
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[0], Bytes::EventMessage(0, 1, 0, 0));
    EXPECT_EQ(host.sent[1], Bytes::EventMessage(0, 3, 0, 0));
    EXPECT_EQ(host.sent[2], Bytes::EventMessage(0, 4, 0, 0));
}

TEST(GameClient, ReportsBadAndForeignMessagesWithoutActing) {
    FakeClientHost host;
    GameClient client(host);
    const std::vector<uint8_t> event = Bytes::EventMessage(0, 1, 0, 0);
    // Whole, this would be a request for state 1 that the client answers. One byte short, it must
    // be reported as bad, with the id still read from its start, and nothing may be sent.
    host.Queue(std::vector<uint8_t>(event.begin(), event.end() - 1));
    Bytes other;
    other.I32(10000).I32(0);
    host.Queue(other.data);
    const std::vector<Received> received = client.Poll();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, Received::Type::kBadMessage);
    EXPECT_EQ(received[0].id, 11u);
    EXPECT_EQ(received[1].type, Received::Type::kOther);
    EXPECT_EQ(received[1].id, 10000u);
    EXPECT_TRUE(host.sent.empty());
}

TEST(ClientMessage, BuildsTheServersForms) {
    Bytes panel;
    // Each of the four strings is a 16-bit length followed by its characters with no closing zero,
    // so an empty one is just two zero bytes.
    panel.I32(10).I32(7).U16(6).Raw("CSheet").U16(0).U16(2).Raw("ab").U16(0);
    EXPECT_EQ(BuildPanelRequest(7, "CSheet", "", "ab", ""), panel.data);

    Bytes key;
    key.I32(11).I32(2).I32(1).I32(150).I32(0);
    EXPECT_EQ(BuildInputEvent(Event{2, 1, 150, 0}), key.data);

    Bytes pointer;
    // A button of -1 goes out as 0, where a plain cast to a byte would give 255; the next case
    // shows that 255 itself is kept.
    pointer.I32(12).F32(1).F32(2).F32(3).F32(0).F32(0).F32(-1).U8(0);
    EXPECT_EQ(BuildPick(-1, {1, 2, 3}, {0, 0, -1}), pointer.data);
    Bytes button;
    button.I32(13).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).U8(255);
    EXPECT_EQ(BuildPick(255, {0, 0, 0}, {0, 0, 0}), button.data);

    Bytes click;
    click.I32(14).I32(3).I32(52);
    EXPECT_EQ(BuildConsoleClick(3, 52), click.data);

    // A string longer than the 16-bit signed length is cut to 32767 characters.
    const std::vector<uint8_t> longName = BuildPanelRequest(1, std::string(40000, 'x'), "", "", "");
    // Id and request id take 8 bytes, then come the length (2), the 32767 characters kept, and
    // three empty strings of 2 bytes each.
    EXPECT_EQ(longName.size(), 8u + 2 + 32767 + 3 * 2);
    // The length sits at offset 8, low byte first.
    EXPECT_EQ(longName[8] | (longName[9] << 8), 32767);
}

}  // namespace
}  // namespace platform::client
