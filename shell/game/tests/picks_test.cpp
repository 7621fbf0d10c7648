// Ray picks from the client (messages 12 and 13): which ray each button casts,
// what the client is answered, the editor's pick marker and the pick hold.

#include "interface/location_editor.h"
#include "script/script_switches.h"
#include "shell/game/client_link.h"
#include "shell/game/frame_loop.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"

namespace {

using platform::client::Event;
using platform::client::Received;

std::vector<uint8_t> Pick(uint32_t id, uint8_t button) {
    // From (0, 100, 0) straight down.
    std::vector<uint8_t> bytes = MessageBytes(id, {0, 0x42c80000, 0, 0, 0xbf800000, 0});
    bytes.push_back(button);
    return bytes;
}

SegmentHit Hit(EngineHandle object, float x, float y, float z) {
    SegmentHit hit;
    hit.object = object;
    hit.point.x = x;
    hit.point.y = y;
    hit.point.z = z;
    return hit;
}

class Picks : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        StartRunning();
    }
    // Whether the shell cast a ray since `before` queries. (The rays go through the
    // collider manager, which passes what they may hit as group lists of its own:
    // the world tests check those.)
    bool CastRay(size_t before) { return Server().SegmentQueries().size() > before; }
};

TEST_F(Picks, EachButtonCastsItsRay) {
    const struct {
        uint32_t id;
        uint8_t button;
        bool cast;
    } kRows[] = {
        {12, 0, true},    // pointer move, whatever the byte
        {12, 7, true},    //
        {13, 200, true},  // a byte of 128 or more is a negative button: a pointer move
        {13, 0, true},    // a click on an object
        {13, 1, true},    // a click on the ground
        {13, 2, false},   // other buttons: nothing
        {13, 127, false},
    };
    for (const auto& row : kRows) {
        const size_t before = Server().SegmentQueries().size();
        Deliver(Pick(row.id, row.button));
        EXPECT_EQ(CastRay(before), row.cast)
            << "message " << row.id << ", byte " << static_cast<int>(row.button);
    }
}

TEST_F(Picks, PointerMovesAreAnswered) {
    Poll();
    // Over open ground: a go-to.
    Server().QueueSegmentHit(Hit(0, 5.0f, 0.0f, 5.0f));
    Deliver(Pick(12, 0));
    // Over an object the interface does not know: nothing to do there.
    Server().QueueSegmentHit(Hit(999, 1.0f, 0.0f, 1.0f));
    Deliver(Pick(13, 200));
    // Over nothing: no answer.
    Deliver(Pick(12, 0));
    EXPECT_EQ(Events(Poll()), (std::vector<Event>{{1, 4, 0, 0}, {1, 4, 0, 0}}));
}

TEST_F(Picks, TheEditorMarksTheGroundItPicks) {
    Poll();
    EditorActive = 1;
    Server().QueueSegmentHit(Hit(0, 4.0f, 0.0f, -2.0f));
    const size_t before = Server().SegmentQueries().size();
    Deliver(Pick(13, 0));
    EXPECT_TRUE(CastRay(before));
    EXPECT_FLOAT_EQ(GetEditorPlacePosition().x, 4.0f);
    EXPECT_FLOAT_EQ(GetEditorPlacePosition().z, -2.0f);
    bool marked = false;
    for (const Received& item : Poll()) {
        if (item.type == Received::Type::kBlob &&
            item.blob.kind == platform::client::kKindEditorPick) {
            platform::client::EditorRecord record;
            ASSERT_TRUE(platform::client::DecodeEditorRecord(item.blob.bytes, &record));
            EXPECT_EQ(record.first, 1);
            EXPECT_FLOAT_EQ(record.vectors[0][0], 4.0f);
            EXPECT_FLOAT_EQ(record.vectors[2][1], 1.0f);
            marked = true;
        }
    }
    EXPECT_TRUE(marked);
    // Pointer moves are not cast while the editor holds the game.
    const size_t moves = Server().SegmentQueries().size();
    Deliver(Pick(12, 0));
    EXPECT_FALSE(CastRay(moves));
    EditorActive = 0;
}

TEST_F(Picks, Byte255OnlyClearsTheHold) {
    ClientLink* link = GameSession::Instance().FindLink(client_);
    ASSERT_NE(link, nullptr);
    link->PickTarget(0);
    link->StepHold();
    link->StepHold();
    ASSERT_TRUE(link->Hold());
    const size_t before = Server().SegmentQueries().size();
    Deliver(Pick(13, 255));
    EXPECT_FALSE(link->Hold());
    EXPECT_FALSE(CastRay(before)) << "no ray is cast";
}

TEST_F(Picks, AClientWithoutALinkIsNotAnswered) {
    const EngineClient stranger = engine_.ConnectClient();
    Server().QueueSegmentHit(Hit(0, 5.0f, 0.0f, 5.0f));
    const size_t before = Server().SegmentQueries().size();
    engine_.DeliverClientMessage(stranger, Pick(12, 0),
                                 static_cast<uint32_t>(Pick(12, 0).size() * 8));
    EXPECT_TRUE(CastRay(before)) << "the ray is still cast";
    EXPECT_TRUE(Server().ClientMessages(stranger).empty());
    engine_.DisconnectClient(stranger);
}

}  // namespace
