// The demo yard's objects once it is shown: its environment document, the torch
// on the mill wall (a decor object whose flame reaches the client as a visual
// instance, kind 10), the mill's door, which swings open over the frames and
// whose events the script trace writes down (it is in the user's DebugList),
// the way into the mill, and the snare by the well, which hears a character
// step on it and tells the client.

// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "platform/client/blob_decoders.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#undef ModelSocket

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "database/db_ops.h"
#include "world/location_proxy.h"
#include "world/object_proxies.h"

namespace {

using platform::client::Received;

std::vector<platform::client::Visual> VisualsCreated(const std::vector<Received>& received) {
    std::vector<platform::client::Visual> visuals;
    for (const Received& r : received) {
        if (r.type != Received::Type::kBlob ||
            r.blob.kind != platform::client::kKindVisualCreated) {
            continue;
        }
        platform::client::Visual visual;
        EXPECT_TRUE(platform::client::DecodeVisual(r.blob.bytes, &visual));
        visuals.push_back(visual);
    }
    return visuals;
}

class DemoYardObjects : public GameTest {
protected:
    template <class P>
    P* Proxy(const char* id) {
        DbObject* record = DbFindObject(AtomTable::Intern(id), 0);
        return record != nullptr ? static_cast<P*>(record->GetProxy()) : nullptr;
    }
    LocationProxy* Yard() {
        return LocationProxy::FromProxy(
            FindLocationProxy(GameSession::Instance().GetCurrentLocation()));
    }
};

TEST_F(DemoYardObjects, TheEnvironmentAndTheTorchReachTheClient) {
    const std::vector<Received> start = StartRunning();
    const auto environment = DocumentsWithTag(start, 7);
    ASSERT_EQ(environment.size(), 1u);
    ASSERT_EQ(environment[0].ints.size(), 3u) << "EEnvironment: Fog Interior FPCamera";
    EXPECT_EQ(environment[0].ints[0], std::vector<int32_t>{1}) << "the yard has fog";
    ASSERT_GE(environment[0].floats.size(), 10u);
    EXPECT_EQ(environment[0].floats[0], std::vector<float>{120.0f}) << "FogR";
    EXPECT_EQ(environment[0].floats[3], std::vector<float>{400.0f}) << "FogNearZ";
    EXPECT_EQ(environment[0].floats[5], std::vector<float>{400.0f}) << "FogNearestZ = FogNearZ";
    EXPECT_EQ(environment[0].floats[9], std::vector<float>{0.6f}) << "Illumination";

    LocationProxy* yard = Yard();
    ASSERT_NE(yard, nullptr);
    ASSERT_EQ(yard->DecorCount(), 1);
    EXPECT_STREQ(yard->DecorHostAt(0)->OwnerName().CStr(), "Torch");
    int flames = 0;
    for (const auto& visual : VisualsCreated(start)) {
        if (visual.name != "fx_torch_flame") continue;
        ++flames;
        EXPECT_GE(visual.id, 0) << "a server effect has a pooled id";
    }
    EXPECT_EQ(flames, 1) << "the torch's flame, lit by its VISUAL Show";

    // The exit and the snare stand in the yard with their footprints.
    ExitProxy* way = Proxy<ExitProxy>("EXT_MillDoor");
    ASSERT_NE(way, nullptr);
    EXPECT_FALSE(way->IsHidden());
    EXPECT_EQ(way->FindVariable(AtomTable::Intern("Passable")).ToInt(), 1);
    EXPECT_EQ(way->Footprint().flags, 4);
    EXPECT_EQ(Proxy<EventProxy>("EVT_Snare")->Footprint().flags, 2);
}

TEST_F(DemoYardObjects, TheDoorSwingsOpenOverTheFramesAndItsTraceListsItsEvents) {
    StartRunning();
    PropProxy* door = Proxy<PropProxy>("PRP_Door");
    ASSERT_NE(door, nullptr);
    ASSERT_FALSE(door->IsHidden());
    EXPECT_EQ(door->Model().GetPosition().x, 120.0f) << "in the mill wall, as its vars say";
    std::vector<float> angles;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        angles.push_back(door->Model().GetRotation().y);
    }
    EXPECT_EQ(angles.front(), 0.0f) << "still latched";
    EXPECT_EQ(angles.back(), 90.0f) << "a quarter turn, open";
    bool between = false;
    for (size_t i = 1; i < angles.size(); ++i) {
        EXPECT_GE(angles[i], angles[i - 1]) << "it only opens";
        between = between || (angles[i] > 0.0f && angles[i] < 90.0f);
    }
    EXPECT_TRUE(between) << "it swings over several frames";
    EXPECT_EQ(door->FindVariable(AtomTable::Intern("Opened")).ToInt(), 1);

    // The trace of the door: one line per event, in the order they came.
    std::ifstream trace(DemoFolder() + "/Debug/PRP_Door.hxm");
    ASSERT_TRUE(trace.good());
    std::vector<std::string> events;
    for (std::string line; std::getline(trace, line);) {
        const size_t bar = line.find("| ");
        if (bar != std::string::npos) events.push_back(line.substr(bar + 2));
    }
    const std::vector<std::string> expected = {
        "   VISUAL Create", ">> DOOR unlatch",
        "XX VISUAL Show",  // the door has no handler for it
        "   DOOR unlatch",  ">> DOOR open",    "   DOOR open",
    };
    ASSERT_GE(events.size(), expected.size());
    // The first show of this run: the lines written by this test's frames.
    std::vector<std::string> starts;
    for (size_t i = 0; i < expected.size(); ++i) {
        starts.push_back(events[events.size() - expected.size() + i].substr(0, expected[i].size()));
    }
    EXPECT_EQ(starts, expected);
}

TEST_F(DemoYardObjects, TheSnareHearsTheHeroStepOnItAndTellsTheClient) {
    StartRunning();
    EventProxy* snare = Proxy<EventProxy>("EVT_Snare");
    ASSERT_NE(snare, nullptr);
    ASSERT_FALSE(snare->IsHidden());
    EXPECT_EQ(snare->Presence().shape.radius, 25.0f) << "the snare's RadOuter";

    // Hobb's walk toward the well crosses the snare: it snaps for him once.
    // (On the way he notices the hero and gives him his errand, which the
    // hero's script prints too.)
    const std::vector<std::vector<std::string>> walked = PrintedStrings(Frames(120));
    const std::vector<std::string> snapped = {"a snare snaps shut "};
    EXPECT_EQ(std::count(walked.begin(), walked.end(), snapped), 1);

    // The hero's body (kind 1), standing where the snare lies, as the hero's
    // world object registers it in the yard.
    PathFootprint hero(0, 1, 0);
    hero.shape.centre = snare->Presence().shape.centre;
    hero.shape.radius = 15.0f;
    hero.shape.upper = 180.0f;
    LocationProxy::AddPresent(Yard(), &hero);
    LocationProxy::AddMoved(Yard(), &hero);
    const std::vector<Received> stepped = Frames(1);
    EXPECT_EQ(PrintedStrings(stepped),
              (std::vector<std::vector<std::string>>{{"a snare snaps shut "}}));
    // Standing on it tells nothing more.
    LocationProxy::AddMoved(Yard(), &hero);
    EXPECT_TRUE(PrintedStrings(Frames(1)).empty());
    LocationProxy::RemoveContacts(Yard(), &hero);
}

}  // namespace
