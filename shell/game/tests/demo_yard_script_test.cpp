// The demo yard runs its script: the skin of the yard's definition names a Script
// node whose "VISUAL" "Create" handler sets the saved variable GateState and
// queues the event that changes it half a second later. Once the game has run
// past the delay, the world objects' part of a save holds the changed value.

#include "database/archive.h"
#include "foundation/memory_stream.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "world/location_proxy.h"
#include "world/world_proxy.h"

namespace {

class DemoYardScript : public GameTest {
protected:
    int32_t GateState(LocationProxy& yard) {
        const TypedValue value = yard.FindVariable(AtomTable::Intern("GateState"));
        EXPECT_EQ(value.kind, kTypeInteger);
        return value.kind == kTypeInteger ? value.ToInt() : -1;
    }
};

TEST_F(DemoYardScript, TheDelayedEventChangesTheSavedVariable) {
    StartRunning();
    LocationProxy* yard =
        LocationProxy::FromProxy(FindLocationProxy(GameSession::Instance().GetCurrentLocation()));
    ASSERT_NE(yard, nullptr);
    ASSERT_EQ(yard->Host().Tables().Count(), 1) << "the skin's Script node gives the table";
    EXPECT_EQ(GateState(*yard), 1) << "\"VISUAL\" \"Create\" ran when the yard was shown";
    EXPECT_TRUE(yard->IsEventPending(AtomTable::Intern("GATE"), AtomTable::Intern("open")));

    Frames(8);
    EXPECT_FALSE(yard->IsEventPending(AtomTable::Intern("GATE"), AtomTable::Intern("open")));
    ASSERT_EQ(GateState(*yard), 2) << "the delayed event fired";

    MemoryStream stream;
    Archive writer;
    ASSERT_TRUE(writer.BeginWrite(stream));
    ASSERT_TRUE(GameSession::SaveVisualRecords(writer));
    ASSERT_TRUE(writer.FinishWrite());

    yard->SetVarInteger(AtomTable::Intern("GateState"), 0);
    ASSERT_TRUE(stream.Seek(0));
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(stream));
    EXPECT_TRUE(GameSession::LoadVisualRecords(reader));
    EXPECT_EQ(GateState(*yard), 2) << "the save held the changed value";
}

}  // namespace
