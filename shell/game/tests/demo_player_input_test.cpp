// The player's keys and clicks in the demo game, played by the script client:
// a key on the action bar's first slot, pressed and released, opens the
// yard's shop (Hobb's, the slot's "Trade"); a new day sends the HUD's date;
// a click on the ground sends the hero running there.

#include <sstream>
#include <string>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "interface/db_interface.h"
#include "platform/client/script_client.h"
#include "script/script_host.h"
#include "shell/game/tests/demo_game.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

DbObject* Find(const char* id) {
    return DbFindObject(AtomTable::Intern(id), 0);
}

class DemoPlayerInput : public GameTest {
protected:
    // Plays the script with the script client; what it printed.
    std::string Play(const std::string& script) {
        platform::client::EngineClientHost host(engine_, client_);
        std::istringstream in(script);
        std::ostringstream out;
        EXPECT_EQ(platform::client::RunScriptClient(in, out, host), 0) << out.str();
        return out.str();
    }
};

Vec3 PositionOf(DbObject* record) {
    PlacedProxy* placed = FindVisualComponent(ProxyOfRecord(record));
    return placed ? placed->position : Vec3();
}

float Distance(const Vec3& a, const Vec3& b) {
    Vec3 gap = a;
    gap -= b;
    return gap.Length();
}

TEST_F(DemoPlayerInput, KeysAndClicksReachTheHero) {
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    auto* interface = dynamic_cast<DbInterface*>(hero->Interface);
    ASSERT_NE(interface, nullptr);
    // Hobb and the wolf keep out of the way: no errand, no dialog, no fight.
    DbObject* hobb = Find("CHA_01_Hobb");
    ASSERT_NE(hobb, nullptr);
    hobb->ShowProxy(false);
    if (DbObject* wolf = Find("CHA_02_Wolf")) wolf->ShowProxy(false);

    // A turn event carries the new yaw as its first value, a whole number of
    // degrees (the client's "input 6 A B C").
    Play("input 6 90 0 0\n");
    ASSERT_NE(FindVisualComponent(ProxyOfRecord(hero)), nullptr);
    EXPECT_EQ(FindVisualComponent(ProxyOfRecord(hero))->orientation.y, 90.0f);

    // The bar is refilled every tenth tick; the slot key acts when it goes up.
    std::string printed = Play("frames 12\nkey 10\n");
    EXPECT_EQ(printed.find("text shop_on"), std::string::npos) << printed;
    EXPECT_EQ(interface->GetOpenShop(), nullptr);
    printed = Play("key 10 0\n");
    EXPECT_NE(printed.find("text shop_on"), std::string::npos) << printed;
    EXPECT_EQ(interface->GetOpenShop(), Find("SHP_Hobb"));
    printed = Play("key 10\nkey 10 0\nframes 2\n");
    EXPECT_NE(printed.find("text shop_off"), std::string::npos) << printed;

    // A day of the hero's pending turns: the date panel follows the new day.
    printed = Play("frames 3\n");
    EXPECT_EQ(printed.find("data 2 5 "), std::string::npos) << printed;
    hero->PenaltyTurns = 24;
    printed = Play("frames 3\n");
    EXPECT_NE(printed.find("data 2 5 "), std::string::npos) << printed;

    // A click on the ground in the yard's far corner (the ray's hit is the
    // stand-in engine's answer): the hero runs there.
    const Vec3 corner(-128.0f, 0.0f, -128.0f);
    const float before = Distance(PositionOf(hero), corner);
    ASSERT_GT(before, 100.0f) << "the hero starts away from the corner";
    SegmentHit ground;
    ground.point.x = corner.x;
    ground.point.y = corner.y;
    ground.point.z = corner.z;
    Server().QueueSegmentHit(ground);
    Play("pick 1 0 100 0 0 -1 0\nframes 60\n");
    EXPECT_LT(Distance(PositionOf(hero), corner), before / 2.0f);

    // The pointer over open ground: the hero's script value "FOCUS" reads
    // that point.
    ground.point.x = 32.0f;
    ground.point.z = -64.0f;
    Server().QueueSegmentHit(ground);
    Play("pick -1 0 100 0 0 -1 0\n");
    ScriptHost* host = FindScriptHost(ProxyOfRecord(hero));
    ASSERT_NE(host, nullptr);
    const Vec3 focus = host->GetVectorValue(AtomTable::Intern("FOCUS"));
    EXPECT_EQ(focus.x, 32.0f);
    EXPECT_EQ(focus.z, -64.0f);
}

}  // namespace
