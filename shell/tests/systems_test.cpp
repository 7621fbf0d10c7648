/*
 * Checks the frame timer and frame list on their own, then the life of the shell's global managers
 * through CreateSystems, ResetSystems and DestroySystems. The manager tests share process-wide
 * pointers and scene hooks, so their fixture destroys the managers and restores empty hooks after
 * each test. Order is checked by recording: hooks call Note, which appends a snapshot of the
 * existing managers to gSceneCalls, and the test compares the whole list. Ownership is checked by
 * counting destructor calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/plugin_mng.h"
#include "shell/anode.h"
#include "shell/distribution_mng.h"
#include "shell/player_shell.h"
#include "shell/scene_hooks.h"
#include "shell/systems.h"
#include "shell/wmessage.h"

namespace {

// A timer whose engine frame time the test sets.
class TestTimer : public WGameTimer {
public:
    float GetEngineFrameTime() override { return engineFrameTime; }
    float engineFrameTime = 0.0f;
};

// Counts destructor calls across the whole process, so a test sets it to 0 before it makes the
// entries it wants to count.
int gEntriesGone = 0;

class CountingEntry : public WFrameEntry {
public:
    ~CountingEntry() override { ++gEntriesGone; }
    void Step(float frameTime) override {
        (void)frameTime;
        ++steps;
    }
    int steps = 0;
};

// The numbers follow one timer through its rules. A raw 0.25 is cut to 0.1, then 0.05 passes
// unchanged and brings the total to 0.15. At scale 3 a raw 0.02 gives 0.06, which is below the
// cap.
TEST(GameTimerTest, FrameTimeIsScaledCappedAndPausable) {
    TestTimer timer;
    timer.engineFrameTime = 0.25f;
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 0.1f);
    EXPECT_FLOAT_EQ(timer.GetTime(), 0.1f);
    timer.engineFrameTime = 0.05f;
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetTime(), 0.15f);
    timer.Pause();
    // If the second call saved the current frame time it would save 0, and Resume below would then
    // give 0 instead of 0.05.
    timer.Pause();  // pausing twice keeps the first saved frame time
    EXPECT_EQ(timer.GetFrameTime(), 0.0f);
    // The engine still reports 0.05 here, yet the total must stay at 0.15 because the timer is
    // paused.
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetTime(), 0.15f);
    timer.Resume();
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 0.05f);
    timer.SetScale(3);
    timer.engineFrameTime = 0.02f;
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 0.06f);
}

TEST(FrameListTest, StepsEntriesWithBothFlagsAndOwnsThem) {
    gEntriesGone = 0;
    {
        WFrameList list;
        auto* on = new CountingEntry;
        auto* off = new CountingEntry;
        off->active = 0;
        list.Add(on);
        list.Add(off);
        // The result is 2 although one of the two entries is inactive, so it must not be read as
        // the number of entries that were stepped.
        EXPECT_EQ(list.Step(0.1f), 2);
        EXPECT_EQ(on->steps, 1);
        EXPECT_EQ(off->steps, 0);
    }
    // The list has left its scope and deleted both entries, the inactive one included. The test
    // itself must not delete them.
    EXPECT_EQ(gEntriesGone, 2);
}

// Each scene hook notes its name and which of the shell's managers exist when it
// runs: N nodes (n: with the node "thing"), F frame list, M messages, T timer,
// D distribution, S spare array.
std::vector<std::string> gSceneCalls;

// The positions are fixed and a dash marks a missing manager, so "dropSkyObjects --MTDS" means
// that the nodes and the frame list are gone and the rest still exists. The node manager is tested
// for null before it is asked for "thing", because hooks also run after it has been destroyed.
void Note(const char* name) {
    std::string state = name;
    state += ' ';
    if (TheNodeMng == nullptr)
        state += '-';
    else
        state += TheNodeMng->FindNodeByName("thing") != nullptr ? 'n' : 'N';
    state += TheFrameList != nullptr ? 'F' : '-';
    state += TheMessageMng != nullptr ? 'M' : '-';
    state += TheGameTimer != nullptr ? 'T' : '-';
    state += TheDistributionMng != nullptr ? 'D' : '-';
    state += TheSpareArray != nullptr ? 'S' : '-';
    gSceneCalls.push_back(state);
}

class SystemsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Runs while the test's hooks are still set, so drop hooks may add to gSceneCalls once
        // more. Clearing the list last keeps those entries out of the next test.
        DestroySystems();
        GetSceneHooks() = SceneHooks();
        gSceneCalls.clear();
    }
};

TEST_F(SystemsTest, ResetAndDestroyBeforeCreateDoNothing) {
    ResetSystems();
    // A reset must not build managers that were never created.
    EXPECT_EQ(TheNodeMng, nullptr);
    EXPECT_EQ(DestroySystems(), 0);
    EXPECT_EQ(DestroySystems(), 0);
}

TEST_F(SystemsTest, CreateBuildsEveryManager) {
    ASSERT_EQ(CreateSystems(), 0);
    EXPECT_NE(ThePlayerShellMng, nullptr);
    EXPECT_NE(TheDistributionMng, nullptr);
    EXPECT_NE(TheGameTimer, nullptr);
    EXPECT_NE(TheMessageMng, nullptr);
    ASSERT_NE(TheNodeMng, nullptr);
    EXPECT_STREQ(TheNodeMng->GetRoot()->NameText(), "$Root");
    // These two are further pointers to objects already checked above. They must become null
    // together with them on destruction, or they would point at freed managers.
    EXPECT_EQ(TheNodeDirectory, TheNodeMng);
    EXPECT_EQ(ReplicationClock(), TheGameTimer);
    EXPECT_NE(TheFrameList, nullptr);
    EXPECT_NE(TheSpareArray, nullptr);
    DestroySystems();
    EXPECT_EQ(TheNodeMng, nullptr);
    EXPECT_EQ(TheMessageMng, nullptr);
    EXPECT_EQ(TheNetMessageRouter, nullptr);
    EXPECT_EQ(TheNodeDirectory, nullptr);
    EXPECT_EQ(ReplicationClock(), nullptr);
    EXPECT_EQ(TheFrameList, nullptr);
    EXPECT_EQ(TheSpareArray, nullptr);
    EXPECT_EQ(DestroySystems(), 0);
}

TEST_F(SystemsTest, TheScenesManagersComeAndGoAtTheirPlacesAmongTheShells) {
    SceneHooks& hooks = GetSceneHooks();
    hooks.makeWorldScoped = [] { Note("makeWorldScoped"); };
    hooks.makeLasting = [] { Note("makeLasting"); };
    hooks.dropEffects = [] { Note("dropEffects"); };
    hooks.dropWorldScoped = [] { Note("dropWorldScoped"); };
    hooks.dropControllers = [] { Note("dropControllers"); };
    hooks.dropAfterNodes = [] { Note("dropAfterNodes"); };
    hooks.dropSkyObjects = [] { Note("dropSkyObjects"); };
    hooks.dropAfterTimer = [] { Note("dropAfterTimer"); };
    hooks.dropLast = [] { Note("dropLast"); };

    ASSERT_EQ(CreateSystems(), 0);
    // The spare array is the one manager missing at the first hook and present at the second,
    // which fixes its creation between the two.
    EXPECT_EQ(gSceneCalls,
              (std::vector<std::string>{"makeWorldScoped NFMTD-", "makeLasting NFMTDS"}));
    gSceneCalls.clear();
    // The world's nodes are still there when the scene's lists go.
    ANodeMng::MakeNode("thing", nullptr);
    ResetSystems();
    // The frame list is gone by the second hook while "thing" still exists. By the third, "thing"
    // is gone and a frame list exists again. makeLasting is absent because a reset keeps what it
    // made.
    EXPECT_EQ(gSceneCalls, (std::vector<std::string>{"dropEffects nFMTDS", "dropWorldScoped n-MTDS",
                                                     "makeWorldScoped NFMTDS"}));
    gSceneCalls.clear();
    EXPECT_EQ(DestroySystems(), 0);
    // The letters give the order of destruction: nodes, then the frame list, then messages and
    // timer, then the distribution manager and spare array. The two hooks that a reset uses for
    // dropping are not called here.
    EXPECT_EQ(gSceneCalls,
              (std::vector<std::string>{"dropControllers NFMTDS", "dropAfterNodes -FMTDS",
                                        "dropSkyObjects --MTDS", "dropAfterTimer ----DS",
                                        "dropLast ------"}));
}

TEST_F(SystemsTest, ResetReplacesTheWorldButKeepsMessagesTimeAndDollarNodes) {
    ASSERT_EQ(CreateSystems(), 0);
    // The shell's world content (the scene's is in the scene's tests).
    ANodeMng::MakeNode("thing", nullptr);
    // The leading dollar sign is what lets this node outlive the reset, unlike "thing".
    ANodeMng::MakeNode("$keep", nullptr);
    gEntriesGone = 0;
    TheFrameList->Add(new CountingEntry);

    // The timer keeps its total; a queued message waits for the next dispatch.
    auto* timer = static_cast<WGameTimer*>(TheGameTimer);
    WMessage* pending = TheMessageMng->Post("start", "prop", nullptr, 0);
    ASSERT_NE(pending, nullptr);
    for (int i = 0; i < 3; ++i)
        timer->Update();
    const float total = timer->GetTime();
    // The addresses are kept so that the checks after the reset can tell a surviving manager from
    // a replaced one.
    WMessageMng* messages = TheMessageMng;
    WGameTimer* clock = TheGameTimer;

    ResetSystems();
    EXPECT_EQ(gEntriesGone, 1);
    EXPECT_EQ(TheFrameList->GetCount(), 0);
    EXPECT_EQ(TheNodeMng->FindNodeByName("thing"), nullptr);
    EXPECT_NE(TheNodeMng->FindNodeByName("$keep"), nullptr);
    EXPECT_EQ(TheMessageMng, messages);
    EXPECT_TRUE(TheMessageMng->IsRegistered("start", "prop"));
    // The reset neither dispatches nor deletes the queue, so the very same message is still at its
    // head.
    EXPECT_EQ(TheMessageMng->GetQueued(0), pending);
    EXPECT_EQ(TheGameTimer, clock);
    // An exact comparison is right here: nothing may be added to the total or recomputed between
    // the two readings.
    EXPECT_EQ(TheGameTimer->GetTime(), total);
}

TEST_F(SystemsTest, DestroyTwiceAndCreateAgain) {
    ASSERT_EQ(CreateSystems(), 0);
    ANodeMng::MakeNode("thing", nullptr);
    EXPECT_EQ(DestroySystems(), 0);
    EXPECT_EQ(DestroySystems(), 0);
    ResetSystems();  // after destruction: nothing
    EXPECT_EQ(TheNodeMng, nullptr);
    ASSERT_EQ(CreateSystems(), 0);
    EXPECT_TRUE(TheMessageMng->IsRegistered("oninside", "trigger"));
    // The count is 0 although CreateSystems has made a root node, so the root is not included in
    // it.
    EXPECT_EQ(TheNodeMng->GetNodeCount(), 0);
    // A second start without a stop replaces the whole set.
    ANodeMng::MakeNode("thing", nullptr);
    // No DestroySystems comes before this call, so the old nodes must go as part of creating the
    // new set.
    ASSERT_EQ(CreateSystems(), 0);
    EXPECT_EQ(TheNodeMng->FindNodeByName("thing"), nullptr);
    EXPECT_EQ(TheNodeMng->GetRoot()->GetChildCount(), 0);
}

TEST_F(SystemsTest, PlayerShellsLiveFromCreateToDestroyAndSurviveAReset) {
    ASSERT_EQ(CreateSystems(), 0);
    ASSERT_NE(ThePlayerShellMng, nullptr);
    APlayerShellMng* shells = ThePlayerShellMng;
    APlayerShellBase* shell = shells->CreateShell(nullptr);
    ASSERT_NE(shell, nullptr);
    shells->AddPlayer(shell);
    // The shell can be looked up by its object id in the distribution manager, so both managers
    // refer to the same object.
    EXPECT_EQ(TheDistributionMng->FindObject(shell->ObjectId()), shell);

    ResetSystems();
    EXPECT_EQ(ThePlayerShellMng, shells);
    EXPECT_EQ(ThePlayerShellMng->GetCount(), 1);

    // The shell goes with its manager (LeakSanitizer would report it otherwise).
    EXPECT_EQ(DestroySystems(), 0);
    EXPECT_EQ(ThePlayerShellMng, nullptr);
    EXPECT_EQ(TheDistributionMng, nullptr);
}

TEST(RegistrationTest, MessagesAreMadeByClassAndPlugInName) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin("WMessage", "MessagePlugin");
    // A dynamic_cast of null gives null, so this one check covers both a missing registration and
    // an object of the wrong class. No fixture is needed, since the plug-in registry works without
    // CreateSystems.
    EXPECT_NE(dynamic_cast<WMessage*>(object), nullptr);
    delete object;
}

}  // namespace
