#include <gtest/gtest.h>

#include <string>

#include "foundation/plugin_mng.h"
#include "foundation/wfile.h"
#include "shell/anode.h"
#include "shell/distribution_mng.h"
#include "shell/player_shell.h"
#include "shell/scene_stubs.h"
#include "shell/systems.h"
#include "shell/wmessage.h"
#include "testing/temp_folder.h"

namespace {

// A timer whose engine frame time the test sets.
class TestTimer : public WGameTimer {
public:
    float GetEngineFrameTime() override { return engineFrameTime; }
    float engineFrameTime = 0.0f;
};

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

template <class T>
T* Create(const char* className, const char* pluginName) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(className, pluginName);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr) delete object;
    return typed;
}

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
    timer.Pause();  // pausing twice keeps the first saved frame time
    EXPECT_EQ(timer.GetFrameTime(), 0.0f);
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
        EXPECT_EQ(list.Step(0.1f), 2);
        EXPECT_EQ(on->steps, 1);
        EXPECT_EQ(off->steps, 0);
    }
    EXPECT_EQ(gEntriesGone, 2);
}

TEST(RegistrationTest, SceneClassesAreMadeByClassAndPlugInName) {
    ARain* rain = Create<ARain>("ARain", "user");
    EXPECT_NE(rain, nullptr);
    delete rain;
    EXPECT_EQ(GlobalPluginMng().CreateByPlugin("ARain", "EffectPlugin"), nullptr);
    ASprite* sprite = Create<ASprite>("ASprite", "EffectPlugin");
    AFlare* flare = Create<AFlare>("AFlare", "EffectPlugin");
    ALensFlare* lens = Create<ALensFlare>("ALensFlare", "EffectPlugin");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(dynamic_cast<ASprite*>(static_cast<WEffect*>(flare)), nullptr);
    EXPECT_STREQ(sprite->ClassNameText(), "ASprite");
    EXPECT_STREQ(sprite->PluginNameText(), "EffectPlugin");
    EXPECT_FLOAT_EQ(sprite->Scale().x, 1.0f);
    EXPECT_FLOAT_EQ(sprite->Color().z, 255.0f);
    EXPECT_EQ(sprite->GetKind(), 2);
    delete sprite;
    delete flare;
    delete lens;
    const char* pairs[][2] = {
        {"AModelInstance", "ModelPlugin"},   {"ASkyCube", "SkyObjectPlugin"},
        {"AVisibility", "VisibilityPlugin"}, {"ADecal", "DecalPlugin"},
        {"ABrush", "BrushPlugin"},           {"ALight", "LightPlugin"},
        {"AVegiAreaFX", "AreaFxPlugin"},     {"ALiquidArea", "AreaPlugin"},
        {"AForceArea", "AreaPlugin"},        {"AArea", "AreaPlugin"},
        {"ASoundFXArea", "AreaPlugin"},      {"AMoverNode", "MoverNodePlugin"},
        {"AMover", "MoverPlugin"},           {"ALightGroup", "LightGroupPlugin"},
        {"ABrushTrigger", "BrushPlugin"},    {"WMessage", "MessagePlugin"},
    };
    for (const auto& pair : pairs) {
        PluginObject* object = GlobalPluginMng().CreateByPlugin(pair[0], pair[1]);
        EXPECT_NE(object, nullptr) << pair[0];
        delete object;
    }
}

TEST(RegistrationTest, EffectsSaveAndLoadTheirKind) {
    const test_support::TempFolder folder("effect_kind");
    const std::string path = folder.File("effect_kind.bin");
    AVegiAreaFX vegetation;
    ASprite sprite;
    {
        WFile out(path.c_str(), WFileBase::kModeWrite);
        EXPECT_EQ(vegetation.Save(out), 0);
    }
    {
        WFile in(path.c_str(), WFileBase::kModeRead);
        EXPECT_EQ(sprite.Load(in), 0);
        EXPECT_EQ(sprite.GetKind(), 1);
        EXPECT_EQ(sprite.Load(in), 0);  // nothing left to read: the kind stays
        EXPECT_EQ(sprite.GetKind(), 1);
    }
}

class SystemsTest : public ::testing::Test {
protected:
    void TearDown() override { DestroySystems(); }
};

TEST_F(SystemsTest, ResetAndDestroyBeforeCreateDoNothing) {
    ResetSystems();
    EXPECT_EQ(TheNodeMng, nullptr);
    EXPECT_EQ(TheCameraMng, nullptr);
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
    EXPECT_EQ(TheNodeDirectory, TheNodeMng);
    EXPECT_EQ(ReplicationClock(), TheGameTimer);
    for (const void* manager :
         {static_cast<const void*>(TheCameraMng), static_cast<const void*>(TheModelMng),
          static_cast<const void*>(TheControllerMng), static_cast<const void*>(TheColliderMng),
          static_cast<const void*>(TheFrameList), static_cast<const void*>(TheSequenceMng),
          static_cast<const void*>(TheTriggerMng), static_cast<const void*>(TheSkyObjectList),
          static_cast<const void*>(TheEffectMng), static_cast<const void*>(TheObjectList),
          static_cast<const void*>(TheVisibilityList), static_cast<const void*>(TheDecalList),
          static_cast<const void*>(TheSpareArray), static_cast<const void*>(TheMovieMng),
          static_cast<const void*>(TheAreaMng)}) {
        EXPECT_NE(manager, nullptr);
    }
    DestroySystems();
    EXPECT_EQ(TheNodeMng, nullptr);
    EXPECT_EQ(TheMessageMng, nullptr);
    EXPECT_EQ(TheNetMessageRouter, nullptr);
    EXPECT_EQ(TheNodeDirectory, nullptr);
    EXPECT_EQ(ReplicationClock(), nullptr);
    EXPECT_EQ(TheAreaMng, nullptr);
    EXPECT_EQ(DestroySystems(), 0);
}

TEST_F(SystemsTest, ResetReplacesTheWorldButKeepsMessagesTimeAndDollarNodes) {
    ASSERT_EQ(CreateSystems(), 0);
    // World content of every kind.
    ANode* thing = ANodeMng::MakeNode("thing", nullptr);
    ANodeMng::MakeNode("$keep", nullptr);
    auto* sprite = Create<ASprite>("ASprite", "EffectPlugin");
    sprite->Initialize();
    thing->AttachObject(sprite);
    Create<ASkyCube>("ASkyCube", "SkyObjectPlugin");
    Create<AArea>("AArea", "AreaPlugin");
    auto* decal = Create<ADecal>("ADecal", "DecalPlugin");
    decal->Initialize();
    thing->AttachObject(Create<AModelInstance>("AModelInstance", "ModelPlugin"));
    gEntriesGone = 0;
    TheFrameList->Add(new CountingEntry);
    EXPECT_EQ(TheEffectMng->GetCount(), 1);
    EXPECT_EQ(TheSkyObjectList->GetCount(), 1);
    EXPECT_EQ(TheAreaMng->GetCount(), 1);
    EXPECT_EQ(TheModelMng->GetCount(), 1);
    EXPECT_EQ(TheDecalList->GetCount(), 1);

    // The timer keeps its total; a queued message waits for the next dispatch.
    auto* timer = static_cast<WGameTimer*>(TheGameTimer);
    WMessage* pending = TheMessageMng->Post("start", "prop", nullptr, 0);
    ASSERT_NE(pending, nullptr);
    for (int i = 0; i < 3; ++i)
        timer->Update();
    const float total = timer->GetTime();
    WMessageMng* messages = TheMessageMng;
    WGameTimer* clock = TheGameTimer;

    ResetSystems();
    EXPECT_EQ(gEntriesGone, 1);
    EXPECT_EQ(TheEffectMng->GetCount(), 0);
    EXPECT_EQ(TheSkyObjectList->GetCount(), 0);
    EXPECT_EQ(TheAreaMng->GetCount(), 0);
    EXPECT_EQ(TheModelMng->GetCount(), 0);
    EXPECT_EQ(TheDecalList->GetCount(), 0);
    EXPECT_EQ(TheFrameList->GetCount(), 0);
    EXPECT_EQ(TheNodeMng->FindNodeByName("thing"), nullptr);
    EXPECT_NE(TheNodeMng->FindNodeByName("$keep"), nullptr);
    EXPECT_EQ(TheMessageMng, messages);
    EXPECT_TRUE(TheMessageMng->IsRegistered("start", "prop"));
    EXPECT_EQ(TheMessageMng->GetQueued(0), pending);
    EXPECT_EQ(TheGameTimer, clock);
    EXPECT_EQ(TheGameTimer->GetTime(), total);
}

TEST_F(SystemsTest, DestroyTwiceAndCreateAgain) {
    ASSERT_EQ(CreateSystems(), 0);
    ANodeMng::MakeNode("thing", nullptr);
    EXPECT_EQ(DestroySystems(), 0);
    EXPECT_EQ(DestroySystems(), 0);
    ResetSystems();  // after destruction: nothing
    EXPECT_EQ(TheCameraMng, nullptr);
    ASSERT_EQ(CreateSystems(), 0);
    EXPECT_TRUE(TheMessageMng->IsRegistered("oninside", "trigger"));
    EXPECT_EQ(TheNodeMng->GetNodeCount(), 0);
    // A second start without a stop replaces the whole set.
    ANodeMng::MakeNode("thing", nullptr);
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
    EXPECT_EQ(TheDistributionMng->FindObject(shell->ObjectId()), shell);

    ResetSystems();
    EXPECT_EQ(ThePlayerShellMng, shells);
    EXPECT_EQ(ThePlayerShellMng->GetCount(), 1);

    // The shell goes with its manager (LeakSanitizer would report it otherwise).
    EXPECT_EQ(DestroySystems(), 0);
    EXPECT_EQ(ThePlayerShellMng, nullptr);
    EXPECT_EQ(TheDistributionMng, nullptr);
}

TEST_F(SystemsTest, SpritesAnswerTheirNodesVisibility) {
    ASSERT_EQ(CreateSystems(), 0);
    ANode* node = ANodeMng::MakeNode("sprite_node", nullptr);
    auto* sprite = Create<ASprite>("ASprite", "EffectPlugin");
    node->AttachObject(sprite);
    node->Show();
    EXPECT_EQ(sprite->SecondId(), 1);
    node->Hide();
    EXPECT_EQ(sprite->SecondId(), 0);
}

}  // namespace
