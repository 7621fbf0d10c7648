// What the interface record sends to its client through the client link: text
// messages (data kind 4), HUD documents (kind 2 behind their slot id) and the
// console screen (kind 1).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_world.h"
#include "interface/db_interface.h"
#include "interface/tests/console_grid.h"
#include "interface/text_grid.h"
#include "interface/ui_schema.h"
#include "shell/channel/client_channel.h"
#include "testing/bytes.h"
#include "testing/game/fake_engine.h"

namespace {

using test_support::Bytes;
using test_support::DataChunk;
using test_support::FakeEngine;

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

class ClientSendingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterUiSchemas();
        interface_test::StartInterface(interface_, &player_);
        interface_.SetClientLink(&link_);
        interface_.BindHudPanels();
    }

    // The blobs of one kind sent so far.
    std::vector<std::vector<uint8_t>> BlobsOf(uint32_t kind) {
        std::vector<std::vector<uint8_t>> found;
        for (const DataChunk& blob : engine_.Blobs()) {
            if (blob.kind == kind) found.push_back(blob.bytes);
        }
        return found;
    }

    FakeEngine engine_;
    ClientChannel link_{7};
    DbPlayer player_;
    DbInterface interface_;
};

TEST_F(ClientSendingTest, NoticesReachTheClientAsTextMessages) {
    interface_.Notify(A("interface"), A("notice"), A("Game saved."));
    ASSERT_EQ(engine_.Sent().size(), 1u);
    EXPECT_EQ(engine_.Sent()[0].client, 7u);
    EXPECT_EQ(engine_.Sent()[0].flags, kMessageGuaranteed);
    // The chunk: id 10, kind 4, last 1, size, then the two wire strings.
    Bytes expected;
    expected.I32(10).I32(4);
    expected.data.push_back(1);
    expected.I32(7 + 4 + 12 + 4).WireString("notice").WireString("Game saved.");
    EXPECT_EQ(engine_.Sent()[0].bytes, expected.data);

    engine_.ClearSent();
    interface_.Notify(A("warning"), A("Too_heavy"), Atom());
    ASSERT_EQ(BlobsOf(kDataTextMessage).size(), 1u);
    EXPECT_EQ(BlobsOf(kDataTextMessage)[0],
              Bytes().WireString("warning").WireString("Too_heavy ").data);

    engine_.ClearSent();
    interface_.SendNotice(A("Found"), Atom(), A("coins"), 0, 2.9f);
    EXPECT_EQ(BlobsOf(kDataTextMessage)[0],
              Bytes().WireString("notice").WireString("Found coins 2").data);

    engine_.ClearSent();
    interface_.SetClientLink(nullptr);
    interface_.Notify(A("interface"), A("notice"), A("Game saved."));
    interface_.SendNotice(A("Found"), Atom(), Atom(), 0, 1.0f);
    EXPECT_TRUE(engine_.Sent().empty());
}

TEST_F(ClientSendingTest, HudPanelsAreSentWhenTheyChange) {
    DbGame game;
    player_.Health = 12.9f;
    player_.Stamina = 3.0f;
    game.Tick = 0;
    interface_.UpdateHud();
    std::vector<std::vector<uint8_t>> documents = BlobsOf(kDataDocument);
    // The first update sends the date (tag 5) first, and tick 0 also
    // refills the action bar (tag 4).
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0][0], 5u);
    // Tag 0, then UHealth: four ints, the empty "Monsters" list, no strings.
    EXPECT_EQ(documents[1], Bytes()
                                .I32(0)
                                .I32(4)
                                .I32(1)
                                .I32(12)
                                .I32(1)
                                .I32(3)
                                .I32(1)
                                .I32(0)
                                .I32(1)
                                .I32(0)
                                .I32(1)
                                .I32(0)
                                .I32(0)
                                .data);

    engine_.ClearSent();
    game.Tick = 2;
    interface_.UpdateHud();  // unchanged: nothing is sent
    EXPECT_TRUE(BlobsOf(kDataDocument).empty());

    game.Tick = 3;  // odd: the focus panel, no focus
    interface_.UpdateHud();
    documents = BlobsOf(kDataDocument);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0], Bytes()
                                .I32(8)
                                .I32(1)
                                .I32(1)
                                .I32(0)
                                .I32(1)
                                .I32(1)
                                .F32(100.0f)
                                .I32(1)
                                .I32(1)
                                .WireString("")
                                .data);

    engine_.ClearSent();
    game.Tick = 5;  // the gem belt without the scythe: empty lists and "valid" 0
    interface_.UpdateHud();
    documents = BlobsOf(kDataDocument);
    ASSERT_EQ(documents.size(), 2u);  // the belt, then the gem belt
    Bytes beltEx;
    beltEx.I32(3).I32(3).I32(0).I32(0).I32(1).I32(0).I32(0).I32(5).I32(0).I32(0).I32(0).I32(0).I32(
        0);
    EXPECT_EQ(documents[1], beltEx.data);

    // A world change resets the copies, so the health panel goes out again
    // (with the action bar, due on this tick).
    engine_.ClearSent();
    interface_.ResetLastSentHud();
    game.Tick = 10;
    interface_.UpdateHud();
    EXPECT_EQ(BlobsOf(kDataDocument).size(), 2u);
}

TEST_F(ClientSendingTest, TheConsoleScreenIsSentOnlyWhileTheConsoleIsOn) {
    interface_.HandleCommand("sendblit", "", "");
    EXPECT_TRUE(engine_.Sent().empty());

    interface_.HandleCommand("vizzart_on", "", "");
    EXPECT_TRUE(engine_.Sent().empty());  // switching on sends nothing by itself
    interface_.HandleCommand("sendblit", "", "");
    std::vector<std::vector<uint8_t>> screens = BlobsOf(kDataConsoleScreen);
    ASSERT_EQ(screens.size(), 1u);
    const std::vector<uint8_t>& screen = screens[0];
    ASSERT_GE(screen.size(), 4u);
    const int32_t length = screen[0] | screen[1] << 8 | screen[2] << 16 | screen[3] << 24;
    EXPECT_EQ(static_cast<size_t>(length) + 4, screen.size());
    EXPECT_GT(engine_.Sent().size(), 1u);  // cut into chunks of 512 bytes
}

}  // namespace
