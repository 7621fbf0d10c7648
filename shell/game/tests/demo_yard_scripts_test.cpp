// The demo yard's chores, done by the yard's own script five seconds after it
// is first shown: it reads the hero's Inventory into its list, adds the well's
// new rope and writes the list back (OBJECT Download and Upload), rings and
// tests the yard's bell (OBJECT Invoke Trigger and Test) and sends Hobb
// walking to the pump (OBJECT Queue of the movement action Walk). A save and a
// load keep the rope in the hero's hands, the bell rung, Hobb by the pump and
// the saved variable that marks the chores done, and the chores are not done
// a second time; the yard shown anew leaves its open gate and the mill's open
// door as they were, and Hobb takes no steps again.

// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "shell/game/tests/demo_game.h"
#undef ModelSocket

#include <cmath>

#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "shell/game/game_session.h"
#include "world/character_proxy.h"
#include "world/location_proxy.h"
#include "world/object_proxies.h"
#include "world/world_proxy.h"

namespace {

// The pump spot of the yard's definition, where the chores send Hobb.
const Vec3 kPump(128.0f, 0.0f, 128.0f);
// The reach the chores give his walk: he stops within it of the pump.
constexpr float kReach = 50.0f;

class DemoYardScripts : public GameTest {
protected:
    static DbObject* Record(const char* id) { return DbFindObject(AtomTable::Intern(id), 0); }
    static DbTrigger* Bell() { return dynamic_cast<DbTrigger*>(Record("TRG_Yard_Bell")); }
    static CharacterProxy* Hobb() {
        DbObject* record = Record("CHA_01_Hobb");
        return record != nullptr ? dynamic_cast<CharacterProxy*>(record->GetProxy()) : nullptr;
    }
    static float FromPump(CharacterProxy& body) {
        const Vec3 at = body.Model().GetPosition();
        return std::hypot(at.x - kPump.x, at.z - kPump.z);
    }
    static LocationProxy* Yard() {
        return LocationProxy::FromProxy(
            FindLocationProxy(GameSession::Instance().GetCurrentLocation()));
    }
    // A variable of a world object's script as an integer; -1 when it has none.
    static int32_t Variable(WorldProxy* object, const char* name) {
        if (object == nullptr) return -1;
        const TypedValue value = object->FindVariable(AtomTable::Intern(name));
        return value.kind == kTypeInteger || value.kind == kTypeFloat ? value.ToInt() : -1;
    }
    static int32_t ChoresDone() { return Variable(Yard(), "ChoresDone"); }
    static PropProxy* Door() {
        DbObject* record = Record("PRP_Door");
        return record != nullptr ? dynamic_cast<PropProxy*>(record->GetProxy()) : nullptr;
    }
    // How often the hero's Inventory holds the record.
    int RopesCarried() {
        DbObject* rope = Record("ITM_Well_Rope");
        int count = 0;
        for (DbObject* item : Player()->Inventory)
            count += item == rope ? 1 : 0;
        return count;
    }
};

TEST_F(DemoYardScripts, TheChoresGiveTheRopeRingTheBellAndSendHobbToThePump) {
    StartRunning();
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(Hobb(), nullptr);
    ASSERT_NE(Yard(), nullptr);
    const int32_t carried = Player()->Inventory.Count();
    EXPECT_EQ(RopesCarried(), 0);
    EXPECT_TRUE(Bell() == nullptr || Bell()->IsTrue == 0);
    EXPECT_EQ(ChoresDone(), 0);
    EXPECT_TRUE(Yard()->IsEventPending(AtomTable::Intern("YARD"), AtomTable::Intern("chores")));

    // Past the delay: the list went through the hero's Inventory.
    Frames(52);
    ASSERT_EQ(ChoresDone(), 1) << "the chores ran";
    ASSERT_NE(Record("ITM_Well_Rope"), nullptr) << "the rope's name made the record";
    EXPECT_EQ(RopesCarried(), 1);
    EXPECT_EQ(Player()->Inventory.Count(), carried + 1) << "the hero's other things stay";
    EXPECT_GE(Player()->Inventory.IndexOf(Record("ITM_Wayfarer_Blade")), 0);
    ASSERT_NE(Bell(), nullptr);
    EXPECT_EQ(Bell()->IsTriggered, 1);
    EXPECT_EQ(Bell()->IsTrue, 1) << "rung, and the test found it true";
    const ScriptValueList* bell = Yard()->Host().FindList(AtomTable::Intern("Bell"));
    ASSERT_NE(bell, nullptr);
    ASSERT_EQ(bell->Count(), 1);
    ScriptValue rung = (*bell)[0];
    EXPECT_EQ(rung.View().ToAtom(), AtomTable::Intern("TRG_Yard_Bell"))
        << "the test kept the bell's name";

    // Hobb walks to the pump and stops there.
    const float start = FromPump(*Hobb());
    auto* hobbRecord = dynamic_cast<DbCharacter*>(Record("CHA_01_Hobb"));
    ASSERT_NE(hobbRecord, nullptr);
    EXPECT_GT(start, kReach) << "he set out from elsewhere";
    EXPECT_EQ(GetCombatBrain(*hobbRecord).travelling, 1) << "on his way";
    for (int i = 0; i < 120 && GetCombatBrain(*hobbRecord).travelling != 0; ++i)
        Frames(1);
    EXPECT_EQ(GetCombatBrain(*hobbRecord).travelling, 0) << "the walk ended";
    EXPECT_LE(FromPump(*Hobb()), kReach) << "he arrived";

    ASSERT_EQ(Variable(Yard(), "GateState"), 2) << "the gate open";
    ASSERT_EQ(Variable(Door(), "Opened"), 1) << "the door open";
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad("yard_chores"));
    ASSERT_NE(Hobb(), nullptr);
    EXPECT_LE(FromPump(*Hobb()), kReach) << "Hobb still stands by the pump";
    ASSERT_NE(Yard(), nullptr);
    EXPECT_EQ(ChoresDone(), 1) << "the saved variable came back";
    EXPECT_EQ(RopesCarried(), 1) << "the rope came back with the hero";
    EXPECT_EQ(Player()->Inventory.Count(), carried + 1);
    ASSERT_NE(Bell(), nullptr);
    EXPECT_EQ(Bell()->IsTriggered, 1);
    EXPECT_EQ(Bell()->IsTrue, 1) << "the bell stays rung";

    // The chores are not done again on the loaded yard.
    EXPECT_FALSE(Yard()->IsEventPending(AtomTable::Intern("YARD"), AtomTable::Intern("chores")));
    // Nor is the gate barred again, nor the door unlatched anew, nor does Hobb walk.
    EXPECT_FALSE(Door()->IsEventPending(AtomTable::Intern("DOOR"), AtomTable::Intern("unlatch")));
    const Vec3 stands = Hobb()->Model().GetPosition();
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        ASSERT_EQ(Variable(Yard(), "GateState"), 2) << "frame " << i;
        ASSERT_EQ(Variable(Door(), "Opened"), 1) << "frame " << i;
        ASSERT_EQ(Door()->Model().GetRotation().y, 90.0f) << "frame " << i;
    }
    const Vec3 stood = Hobb()->Model().GetPosition();
    EXPECT_EQ(std::hypot(stood.x - stands.x, stood.z - stands.z), 0.0f) << "Hobb stays put";
    EXPECT_EQ(RopesCarried(), 1);
    EXPECT_EQ(Player()->Inventory.Count(), carried + 1);
}

}  // namespace
