#include "shell/game/client_link.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "interface/db_interface.h"
#include "interface/ui_document.h"
#include "interface/ui_schema.h"
#include "platform/client/blob_decoders.h"
#include "platform/client/client_message.h"
#include "platform/client/server_message.h"
#include "platform/engine/bit_message.h"
#include "platform/engine/engine.h"
#include "shell/engine_interfaces.h"
#include "shell/net_message.h"
#include "testing/bytes.h"

namespace {

using platform::client::ParseServerMessage;
using platform::client::ServerMessage;
using test_support::Bytes;

// Interning adds a text the table does not hold yet, so a test that compares AtomTable::Count must
// not call this between its two counts.
Atom Word(const char* text) {
    return AtomTable::Intern(text);
}

// The module's engine interfaces point at a stand-in engine with one client, whose
// received messages the tests read back.
class ClientLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCommon_ = EngineCommon;
        savedServer_ = FrameworkServer;
        savedTable_ = GetClientTableAccess();
        EngineCommon = &engine_.GetCommon();
        FrameworkServer = &engine_.GetServer();
        client_ = engine_.GetServer().AddClient();
        RegisterUiSchemas();
    }
    // The globals point into engine_, which is destroyed with the fixture, so they have to be put
    // back before a later test in the same process uses them. GetClientTableAccess returns a
    // reference, so the assignment replaces the shared table itself.
    void TearDown() override {
        EngineCommon = savedCommon_;
        FrameworkServer = savedServer_;
        GetClientTableAccess() = savedTable_;
    }

    // Taking empties the client's queue: a second call returns just what was sent since the first.
    // Tests rely on this to check several sends one after another.
    std::vector<platform::engine::ClientMessage> Take() {
        return engine_.GetServer().TakeClientMessages(client_);
    }

    // The one blob of the given kind the client was sent, joined from its chunks.
    std::vector<uint8_t> TakeBlob(uint32_t kind) {
        // The result is empty both when nothing was sent and when an empty blob was sent; a test
        // that must tell these apart counts the messages from Take instead. The last flag of the
        // chunks is not looked at here.
        std::vector<uint8_t> blob;
        for (const auto& message : Take()) {
            ServerMessage parsed = ParseServerMessage(message.bytes.data(), message.bitCount / 8);
            EXPECT_EQ(parsed.type, ServerMessage::Type::kData);
            EXPECT_EQ(parsed.chunk.kind, kind);
            blob.insert(blob.end(), parsed.chunk.bytes.begin(), parsed.chunk.bytes.end());
        }
        return blob;
    }

    // Hands a client message (after its id) to the link's panel request.
    void PanelRequest(ClientLink& link, const std::vector<uint8_t>& bytes) {
        // The message length is given in bits, hence the size times 8. The wrapper reads through
        // this raw pointer, so the message is released only after the link has finished with it.
        auto* read =
            platform::engine::ReadMessage::Create(bytes, static_cast<uint32_t>(bytes.size() * 8));
        ANetMessage message(read);
        // Steps over the message id, since the link's request reader expects to start at the first
        // field after it.
        message.ReadUInt32();
        link.OnPanelRequest(message);
        read->Release();
    }

    platform::engine::Engine engine_;
    EngineClient client_ = 0;
    ILTCommon* savedCommon_ = nullptr;
    ILTServer* savedServer_ = nullptr;
    ClientTableAccess savedTable_;
};

TEST_F(ClientLinkTest, BlobsGoOutInChunksOfAtMost512) {
    // An empty blob still goes out as one empty chunk marked last, so the receiver learns that it
    // is complete. A size that is an exact multiple of 512 gets no extra empty chunk: 512 bytes
    // make one chunk, 513 make 512 and 1.
    struct Case {
        int32_t size;
        std::vector<std::pair<uint32_t, bool>> chunks;  // size, last
    } cases[] = {
        {0, {{0, true}}},
        {512, {{512, true}}},
        {513, {{512, false}, {1, true}}},
        {1025, {{512, false}, {512, false}, {1, true}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blob(static_cast<size_t>(c.size));
        // The bytes count up from the low byte of the size and wrap at 256: for 513 the first byte
        // is 1, and so is the single byte of the second chunk, at offset 512.
        std::iota(blob.begin(), blob.end(), static_cast<uint8_t>(c.size));
        MemoryStream stream;
        stream.Write(blob.data(), c.size);
        SendClientData(client_, 1003, stream);

        const auto messages = Take();
        // Stops the test on a wrong count, because the loop below uses the message index to read
        // c.chunks.
        ASSERT_EQ(messages.size(), c.chunks.size()) << c.size;
        size_t offset = 0;
        for (size_t i = 0; i < messages.size(); ++i) {
            const auto [size, last] = c.chunks[i];
            EXPECT_TRUE(messages[i].guaranteed);
            // {10, kind, last, size} and the bytes, nothing more.
            const std::vector<uint8_t> expected =
                Bytes::Chunk(1003, last, {blob.begin() + offset, blob.begin() + offset + size});
            EXPECT_EQ(messages[i].bytes, expected) << c.size << " chunk " << i;
            EXPECT_EQ(messages[i].bitCount, expected.size() * 8);
            offset += size;
        }
    }
}

// The two-argument SendEvent fills the remaining two values with 0, so both forms give records of
// the same length.
TEST_F(ClientLinkTest, EventRecordIsIdAndSixteenBytes) {
    ClientLink link(client_);
    link.SendEvent(ClientEvent{1, 4, 0, 0});
    link.SendEvent(0, 3);
    const auto messages = Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].guaranteed);
    EXPECT_EQ(messages[0].bytes, Bytes::EventMessage(1, 4, 0, 0));
    EXPECT_EQ(messages[1].bytes, Bytes::EventMessage(0, 3, 0, 0));
}

TEST_F(ClientLinkTest, BlobFormsAreExact) {
    ClientLink link(client_);

    // Text message: the class atom's text and the text, each with its NUL counted.
    link.SendTextMessage(Word("notice"), "Hi");
    EXPECT_EQ(TakeBlob(kDataTextMessage), Bytes().WireString("notice").WireString("Hi").data);

    // Client command: code, strings (the empty handle as 0), records, floats, atoms
    // as their text form (-1 as 0), ints.
    ClientCommand command;
    command.code = 1;
    command.strings.Resize(2);
    command.strings[0] = "movie";
    command.records.Resize(1);
    command.records[0].words[3] = 9;
    command.floats.Resize(1);
    command.floats[0] = 1.0f;
    // The second atom is left at its default on purpose, to cover the atom without a text, which
    // is written as a bare 0.
    command.atoms.Resize(2);
    command.atoms[0] = Word("Panel");
    command.ints.Resize(1);
    command.ints[0] = -2;
    link.SendCommand(command);
    // Read in order: code 1, two strings ("movie", then 0 for the empty one), one record of four
    // words 0 0 0 9, one float with the bits of 1.0, two atoms, one int -2. Atom texts differ from
    // strings: "Panel" has length 5 and no NUL, while WireString counts the NUL.
    std::vector<uint8_t> expected = Bytes()
                                        .I32s({1, 2})
                                        .WireString("movie")
                                        .I32s({0, 1, 0, 0, 0, 9, 1, 0x3f800000, 2, 5})
                                        .Raw("Panel")
                                        .I32s({0, 1, -2})
                                        .data;
    EXPECT_EQ(TakeBlob(kDataCommand), expected);

    // A visual of the instance's default name: id -1, owner, "test", the unit
    // axes, no spot, four 1.0. A name of none is the null text (length 0).
    VisualDescription named;
    named.name = AtomTable::Intern("test");
    link.SendVisualCreated(named);
    // The bit pattern of 1.0f, so that floats can be listed among the int32 values.
    const int32_t one = 0x3f800000;
    // Everything after the name is the same for both visuals, so it is built once: three zeros,
    // the three axes, a 0 for the missing spot and the four 1.0 values.
    const std::vector<uint8_t> rest =
        Bytes().I32s({0, 0, 0, one, 0, 0, 0, one, 0, 0, 0, one, 0, one, one, one, one}).data;
    expected = Bytes().I32s({-1, 0}).WireString("test").data;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(TakeBlob(kDataVisualCreated), expected);
    link.SendVisualCreated(VisualDescription{});
    expected = Bytes().I32s({-1, 0, 0}).data;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(TakeBlob(kDataVisualCreated), expected);
    link.SendVisualReleased(4);
    EXPECT_EQ(TakeBlob(kDataVisualReleased), Bytes().I32(4).data);
}

// The client table of the broadcast test: two links and an entry without one.
const ClientChannel* TableLinks[3] = {};

TEST_F(ClientLinkTest, BroadcastsReachEveryLinkOfTheTableInOrder) {
    const EngineClient second = engine_.GetServer().AddClient();
    ClientLink first(client_);
    ClientLink other(second);
    // The second client's link comes first and the empty entry sits in the middle, so a broadcast
    // that stopped at the null entry would miss the first client.
    TableLinks[0] = &other;
    TableLinks[1] = nullptr;
    TableLinks[2] = &first;
    GetClientTableAccess().count = [] { return 3; };
    GetClientTableAccess().linkAt = [](int i) { return TableLinks[i]; };

    EditorRecordArray records(2);
    records[1].first = 7;
    records[1].vectors[2] = Vec3(1.0f, 2.0f, 3.0f);
    BroadcastEditorRecords(records);
    BroadcastEditorReset();
    BroadcastEditorValue(-1);
    IntArray values(2);
    values[0] = 4;
    values[1] = 5;
    BroadcastEditorValues(values);
    BroadcastEditorPick(Vec3(5.0f, 6.0f, 7.0f));
    // With the default table in place the next broadcast finds no links. Its value 3 must
    // therefore be absent from both queues, which the count of five messages below confirms.
    GetClientTableAccess() = ClientTableAccess();
    BroadcastEditorValue(3);

    const int32_t one = 0x3f800000;
    // A count of 2, then 44 bytes for each record. The first record is untouched and so all zeros;
    // the second starts with 7 and ends with vectors[2], the bits of 1.0, 2.0 and 3.0. At 92 bytes
    // in total it fits one chunk.
    const std::vector<uint8_t> recordBlob =
        Bytes()
            .I32(2)
            .Raw(std::vector<uint8_t>(44, 0))
            .I32s({7, 0, 0, 0, 0, 0, 0, 0, one, 0x40000000, 0x40400000})
            .data;
    // Listed in the order of the broadcasts, as the loop compares by index. The reset has no body
    // but still arrives as a message.
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> expected = {
        {kDataEditorRecords, recordBlob},
        {kDataEditorReset, {}},
        {kDataEditorValue, Bytes().I32(-1).data},
        {kDataEditorValues, Bytes().I32s({2, 4, 5}).data},
        {kDataEditorPick,
         Bytes().I32s({1, 0, 0x40a00000, 0x40c00000, 0x40e00000, 0, 0, 0, one, one, one}).data},
    };
    for (EngineClient client : {client_, second}) {
        const auto messages = engine_.GetServer().TakeClientMessages(client);
        ASSERT_EQ(messages.size(), expected.size()) << client;
        for (size_t i = 0; i < messages.size(); ++i) {
            ServerMessage parsed =
                ParseServerMessage(messages[i].bytes.data(), messages[i].bitCount / 8);
            EXPECT_EQ(parsed.chunk.kind, expected[i].first);
            EXPECT_TRUE(parsed.chunk.last);
            EXPECT_EQ(parsed.chunk.bytes, expected[i].second) << "kind " << expected[i].first;
        }
    }
}

TEST_F(ClientLinkTest, CommandThatCannotBeWrittenIsNotSent) {
    ClientLink link(client_);
    ClientCommand command;
    command.atoms.Resize(1);
    // A 1025-character atom text makes the writing of the command fail. The queue must then stay
    // empty: the part written before the failure is not sent either.
    command.atoms[0] = Word(std::string(1025, 'a').c_str());
    link.SendCommand(command);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ClientLinkTest, PanelIsTagThenDocument) {
    ClientLink link(client_);
    UiDocument health(Word("UHealth"));
    health.Reset();
    health.SetInt(Word("Stamina"), 12);
    link.SendPanel(kHudHealth, health);
    platform::client::Document document;
    ASSERT_TRUE(platform::client::DecodeDocument(TakeBlob(kDataDocument), &document));
    EXPECT_EQ(document.tag, 0);
    // Stamina lands in the second of the schema's four int lists; the lists that were not set stay
    // present but empty, so the client can still find a value by position.
    EXPECT_EQ(document.ints, (std::vector<std::vector<int32_t>>{{}, {12}, {}, {}}));
    EXPECT_EQ(document.floats.size(), 1u);
    EXPECT_TRUE(document.strings.empty());
}

TEST_F(ClientLinkTest, PanelRequestsReachTheInterfaceRecord) {
    DbInterface record;
    ClientLink link(client_);
    const std::vector<uint8_t> command =
        platform::client::BuildPanelRequest(5, "", "vizzart_on", "", "");

    // Without an interface record nothing happens.
    PanelRequest(link, command);
    link.SetInterface(&record);
    // A truncated request is dropped whole, wherever it is cut (here inside the
    // last string's length and inside the first argument).
    PanelRequest(link, {command.begin(), command.end() - 1});
    PanelRequest(link, {command.begin(), command.begin() + 16});
    // Covers the three requests above together: the whole one sent before the record was set and
    // the two cut ones. Had one of them run, the console would already be on.
    EXPECT_FALSE(record.IsConsoleOn());

    // An empty panel name: the arguments are an interface command; no reply.
    PanelRequest(link, command);
    EXPECT_TRUE(record.IsConsoleOn());
    // A name that is no schema ("CSheetMain" has none), a HUD panel and
    // unknown names: no reply, and the names are not interned.
    const int atoms = AtomTable::Count();
    PanelRequest(link, platform::client::BuildPanelRequest(6, "CSheetMain", "", "", ""));
    PanelRequest(link, platform::client::BuildPanelRequest(7, "UHealth", "", "", ""));
    PanelRequest(link, platform::client::BuildPanelRequest(7, "UDate", "", "", ""));
    PanelRequest(link, platform::client::BuildPanelRequest(8, std::string(2000, 'U'), "", "", ""));
    PanelRequest(link, platform::client::BuildPanelRequest(9, "Unknown.link", "", "", ""));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(AtomTable::Count(), atoms);

    // A panel the record fills: the request id, then the document.
    PanelRequest(link, platform::client::BuildPanelRequest(7, "HInfo", "", "index", ""));
    const std::vector<uint8_t> reply = TakeBlob(kDataDocument);
    ASSERT_GE(reply.size(), 4u);
    // The request id 7 as a little-endian int32, in the place where SendPanel puts its panel tag.
    // The size check before it keeps the four-byte range inside the reply.
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 4),
              (std::vector<uint8_t>{7, 0, 0, 0}));
    platform::client::Document document;
    ASSERT_TRUE(platform::client::DecodeDocument(reply, &document));
    EXPECT_EQ(document.strings, (std::vector<std::vector<std::string>>{{"HELP:index"}}));
}

TEST(ClientMessages, TruncatedPanelRequestsAndPicksAreRefused) {
    // Wraps the bytes in a message, skips the id and passes the rest to the reader. The reader's
    // result is kept in a local so that the message can be released before returning.
    auto read = [](const std::vector<uint8_t>& bytes, auto reader) {
        auto* message =
            platform::engine::ReadMessage::Create(bytes, static_cast<uint32_t>(bytes.size() * 8));
        ANetMessage net(message);
        net.ReadUInt32();
        const bool ok = reader(net);
        message->Release();
        return ok;
    };
    auto panel = [](ANetMessage& m) {
        PanelRequest request;
        return ReadPanelRequest(m, &request);
    };
    auto pick = [](ANetMessage& m) {
        PickRay ray;
        return ReadPickRay(m, &ray);
    };
    const std::vector<uint8_t> request =
        platform::client::BuildPanelRequest(3, "JEntry", "a", "bc", "d");
    const std::vector<uint8_t> ray = platform::client::BuildPick(1, {1, 2, 3}, {4, 5, 6});
    // Tries every proper prefix, from no bytes up to one byte short. For lengths below 4 the cut
    // falls within the message id itself, and the reader must still refuse.
    for (size_t n = 0; n < request.size(); ++n) {
        EXPECT_FALSE(read({request.begin(), request.begin() + n}, panel)) << n;
    }
    for (size_t n = 0; n < ray.size(); ++n)
        EXPECT_FALSE(read({ray.begin(), ray.begin() + n}, pick)) << n;

    // The lambda returns just success, so the request is filled through a captured reference. It
    // is inspected after the message was released, so its texts have to outlive the message.
    PanelRequest parsed;
    ASSERT_TRUE(read(request, [&](ANetMessage& m) { return ReadPanelRequest(m, &parsed); }));
    EXPECT_EQ(parsed.requestId, 3u);
    EXPECT_STREQ(parsed.panel.CStr(), "JEntry");
    EXPECT_STREQ(parsed.args[1].CStr(), "bc");
    PickRay picked;
    ASSERT_TRUE(read(ray, [&](ANetMessage& m) { return ReadPickRay(m, &picked); }));
    EXPECT_EQ(picked.start.z, 3.0f);
    EXPECT_EQ(picked.direction.x, 4.0f);
    EXPECT_EQ(picked.button, 1);
}

TEST(ClientLinkHold, PicksStartTheCountdownAndTheHoldStopsThem) {
    DbInterface record;
    ClientLink link(7);

    // Without an interface record the countdown is set but never stepped.
    link.PickTarget(0);
    EXPECT_EQ(link.HoldCountdown(), 2);
    link.StepHold();
    EXPECT_EQ(link.HoldCountdown(), 2);
    // Without a record GoTo and Touch have nothing to act on and answer -1.
    EXPECT_EQ(link.GoTo(1, 2, 3), -1);
    EXPECT_EQ(link.Touch(0), -1);

    link.SetInterface(&record);
    // Two picks in a row both run: the second one restarts the countdown.
    link.MoveTo(1, 2, 3);
    link.StepHold();
    EXPECT_EQ(link.HoldCountdown(), 1);
    link.PickTarget(0);
    EXPECT_EQ(link.HoldCountdown(), 2);
    EXPECT_FALSE(link.Hold());

    // Two location shows after the last pick the hold starts; picks are then ignored.
    link.StepHold();
    link.StepHold();
    EXPECT_TRUE(link.Hold());
    link.MoveTo(1, 2, 3);
    link.PickTarget(0);
    // Stays at 0: a pick ignored during the hold must not restart the countdown, or the next steps
    // would count again.
    EXPECT_EQ(link.HoldCountdown(), 0);
    link.StepHold();
    EXPECT_TRUE(link.Hold());

    // The client's release (message 13, byte 255) clears it.
    link.ClearHold();
    EXPECT_FALSE(link.Hold());
    link.PickTarget(0);
    EXPECT_EQ(link.HoldCountdown(), 2);
}

// The second argument decides: key 152 with 0 leaves the stance unset, with 1 it sets "attack".
// The first call comes before SetInterface, so the record cannot see it.
TEST(ClientLinkKeys, PressedKeysReachTheInterfaceRecord) {
    DbInterface record;
    ClientLink link(7);
    link.OnKey(150, 1, 1);
    EXPECT_FALSE(record.GetStance().IsValid());
    link.SetInterface(&record);
    link.OnKey(152, 0, 1);
    EXPECT_FALSE(record.GetStance().IsValid());
    link.OnKey(152, 1, 1);
    EXPECT_TRUE(record.GetStance().IsText("attack"));
}

}  // namespace
