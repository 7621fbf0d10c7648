/*
 * Checks that the plug-in registry makes the scene's objects by class and plug-in name, and that
 * the scene's managers follow create, reset and destroy. The registration tests need no managers:
 * they ask the registry for an object, look at it and delete it. The other tests share a fixture
 * that installs the scene's hooks beforehand and destroys the systems afterwards, while the test
 * itself calls CreateSystems if it needs the managers. Those managers are reached through global
 * pointers, so whatever a test leaves standing would be seen by the next one.
 */
#include "scene/scene_classes.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/plugin_mng.h"
#include "foundation/wfile.h"
#include "scene/effects.h"
#include "scene/rain.h"
#include "scene/scene_systems.h"
#include "scene/sky.h"
#include "scene/tests/scene_engine.h"
#include "scene/vegi_area.h"
#include "scene/visibility.h"
#include "shell/anode.h"
#include "shell/scene_hooks.h"
#include "shell/systems.h"
#include "shell/wnode_mng.h"
#include "testing/temp_folder.h"

namespace {

TEST(RegistrationTest, SceneClassesAreMadeByClassAndPlugInName) {
    ARain* rain = CreatePlaced<ARain>("ARain", "user");
    EXPECT_NE(rain, nullptr);
    delete rain;
    // The lookup needs both names to match: ARain is found under "user" above, but the same class
    // under another plug-in gives null.
    EXPECT_EQ(GlobalPluginMng().CreateByPlugin("ARain", "EffectPlugin"), nullptr);
    ASprite* sprite = CreatePlaced<ASprite>("ASprite", "EffectPlugin");
    AFlare* flare = CreatePlaced<AFlare>("AFlare", "EffectPlugin");
    ALensFlare* lens = CreatePlaced<ALensFlare>("ALensFlare", "EffectPlugin");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(lens, nullptr);
    // Going up to WEffect first makes the cast a run-time question. A flare must not pass for a
    // sprite, so the answer is null.
    EXPECT_EQ(dynamic_cast<ASprite*>(static_cast<WEffect*>(flare)), nullptr);
    EXPECT_STREQ(sprite->ClassNameText(), "ASprite");
    EXPECT_STREQ(sprite->PluginNameText(), "EffectPlugin");
    // These are the values a sprite has straight from creation, since nothing has been set on it
    // and Initialize has not been called.
    EXPECT_FLOAT_EQ(sprite->Scale().x, 1.0f);
    EXPECT_FLOAT_EQ(sprite->Color().z, 255.0f);
    EXPECT_EQ(sprite->GetKind(), 2);
    delete sprite;
    delete flare;
    delete lens;
    // Every class and plug-in pair the world files and the node proxies name, with the
    // type code it answers (kAny: not a placed object, or a code of its own file).
    constexpr int kAny = 1000;
    const struct {
        const char* className;
        const char* pluginName;
        int typeCode;
    } pairs[] = {
        {"AModelInstance", "ModelPlugin", kTypeModel},
        {"ARain", "user", kAny},
        {"ASkyCube", "SkyObjectPlugin", kAny},
        {"ASprite", "EffectPlugin", kTypeEffect},
        {"AFlare", "EffectPlugin", kTypeEffect},
        {"ALensFlare", "EffectPlugin", kTypeEffect},
        {"AVisibility", "VisibilityPlugin", kTypeVisibility},
        {"ADecal", "DecalPlugin", kTypeEffect},
        {"ATrigger", "TriggerPlugin", kAny},
        {"WTriggerMessage", "MessagePlugin", kAny},
        {"ABrush", "BrushPlugin", kTypeBrush},
        {"ABrushTrigger", "BrushPlugin", kTypeBrush},
        {"AMoverNode", "MoverNodePlugin", kTypeMover},
        {"AMover", "MoverPlugin", kTypeMover},
        {"AColliderSphere", "ColliderPlugin", kAny},
        {"AColliderBox", "ColliderPlugin", kAny},
        {"AColliderCylinder", "ColliderPlugin", kAny},
        {"ALight", "LightPlugin", kTypeLight},
        {"ALightGroup", "LightGroupPlugin", kTypeEffect},
        {"AVegiAreaFX", "AreaFxPlugin", kTypeEffect},
        {"ALiquidArea", "AreaPlugin", kTypeAreaOrTrigger},
        {"AForceArea", "AreaPlugin", kTypeAreaOrTrigger},
        {"AArea", "AreaPlugin", kTypeAreaOrTrigger},
        {"ASoundFXArea", "AreaPlugin", kTypeAreaOrTrigger},
        {"TPathOccluder", "NodeObjectPlugin", 1},
        {"ACamera", "CameraPlugin", kAny},
        {"WMessage", "MessagePlugin", kAny},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.className);
        PluginObject* object = GlobalPluginMng().CreateByPlugin(pair.className, pair.pluginName);
        // An assertion, not an expectation, because the lines below use the object. The first
        // missing pair therefore ends the test, and the trace names its class.
        ASSERT_NE(object, nullptr);
        // The cast stays inside this branch because a kAny row may hold something that is no
        // WNodeObject; the cast would then give null and end the test.
        if (pair.typeCode != kAny) {
            auto* placed = dynamic_cast<WNodeObject*>(object);
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->GetTypeCode(), pair.typeCode);
        }
        // The caller owns what the registry hands out, so the object goes before the next row is
        // tried.
        delete object;
    }
}

// The file is written by one effect class and read by another, so that the kind seen afterwards
// can only have come from the file.
TEST(RegistrationTest, EffectsSaveAndLoadTheirKind) {
    const test_support::TempFolder folder("effect_kind");
    const std::string path = folder.File("effect_kind.bin");
    AVegiAreaFX vegetation;
    ASprite sprite;
    {
        // The inner block ends the writer's life before the same path is opened for reading.
        WFile out(path.c_str(), WFileBase::kModeWrite);
        EXPECT_EQ(vegetation.Save(out), 0);
    }
    {
        WFile in(path.c_str(), WFileBase::kModeRead);
        EXPECT_EQ(sprite.Load(in), 0);
        // A fresh sprite answers kind 2, as the test above shows, so 1 here is the vegetation
        // effect's kind taken over by Load.
        EXPECT_EQ(sprite.GetKind(), 1);
        EXPECT_EQ(sprite.Load(in), 0);  // nothing left to read: the kind stays
        EXPECT_EQ(sprite.GetKind(), 1);
    }
}

// The framework systems with the scene's managers: the scene fills the shell's
// scene hooks first, as the game shell does when the server starts.
class SceneSystemsTest : public ::testing::Test {
protected:
    // Only the hooks are installed here. CreateSystems is left to the tests, so that one of them
    // can look at the state before creation.
    void SetUp() override { InstallSceneSystems(); }
    // This also runs after tests that have already destroyed the systems, which works because a
    // repeated DestroySystems does nothing and answers 0.
    void TearDown() override { DestroySystems(); }
};

TEST_F(SceneSystemsTest, ResetAndDestroyBeforeCreateDoNothing) {
    ResetSystems();
    EXPECT_EQ(TheCameraMng, nullptr);
    EXPECT_EQ(DestroySystems(), 0);
    EXPECT_EQ(DestroySystems(), 0);
}

TEST_F(SceneSystemsTest, CreateBuildsEveryManager) {
    ASSERT_EQ(CreateSystems(), 0);
    // The managers have unrelated types; casting them to const void* lets one list and one loop
    // cover them.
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
    // This list is shorter than the one above: TheFrameList and TheSpareArray are left out, so
    // nothing is claimed about them after destruction.
    for (const void* manager :
         {static_cast<const void*>(TheCameraMng), static_cast<const void*>(TheModelMng),
          static_cast<const void*>(TheControllerMng), static_cast<const void*>(TheColliderMng),
          static_cast<const void*>(TheSequenceMng), static_cast<const void*>(TheTriggerMng),
          static_cast<const void*>(TheSkyObjectList), static_cast<const void*>(TheEffectMng),
          static_cast<const void*>(TheObjectList), static_cast<const void*>(TheVisibilityList),
          static_cast<const void*>(TheDecalList), static_cast<const void*>(TheMovieMng),
          static_cast<const void*>(TheAreaMng)}) {
        EXPECT_EQ(manager, nullptr);
    }
    EXPECT_EQ(DestroySystems(), 0);
}

TEST_F(SceneSystemsTest, ResetReplacesTheWorldsSceneObjects) {
    ASSERT_EQ(CreateSystems(), 0);
    // World content of every kind.
    ANode* thing = ANodeMng::MakeNode("thing", nullptr);
    // The test keeps no ownership of the objects made from here on and deletes none of them; the
    // reset below is what must clear them from the managers.
    auto* sprite = CreatePlaced<ASprite>("ASprite", "EffectPlugin");
    sprite->Initialize();
    thing->AttachObject(sprite);
    CreatePlaced<ASkyCube>("ASkyCube", "SkyObjectPlugin")->Start();
    // No further call is made on the area, so its count of 1 below shows that creation alone
    // enters it with its manager. The sky cube is started and the sprite, decal and model are
    // initialized before they are counted.
    CreatePlaced<AArea>("AArea", "AreaPlugin");
    auto* decal = CreatePlaced<ADecal>("ADecal", "DecalPlugin");
    decal->Initialize();
    auto* model = CreatePlaced<AModelInstance>("AModelInstance", "ModelPlugin");
    model->Initialize();
    thing->AttachObject(model);
    EXPECT_EQ(TheEffectMng->GetCount(), 1);
    EXPECT_EQ(TheSkyObjectList->GetCount(), 1);
    EXPECT_EQ(TheAreaMng->GetCount(), 1);
    EXPECT_EQ(TheModelMng->GetInstanceCount(), 1);
    EXPECT_EQ(TheDecalList->GetCount(), 1);
    // The addresses are kept from before the reset, to tell a manager that survives it from one
    // made anew.
    ASequenceMng* sequences = TheSequenceMng;
    WMovieMng* movies = TheMovieMng;

    ResetSystems();
    EXPECT_EQ(TheEffectMng->GetCount(), 0);
    EXPECT_EQ(TheSkyObjectList->GetCount(), 0);
    EXPECT_EQ(TheAreaMng->GetCount(), 0);
    EXPECT_EQ(TheModelMng->GetInstanceCount(), 0);
    EXPECT_EQ(TheDecalList->GetCount(), 0);
    EXPECT_EQ(TheNodeMng->FindNodeByName("thing"), nullptr);
    // The sequence and movie managers must be the very same objects as before, whereas the
    // managers above are only checked for being empty.
    EXPECT_EQ(TheSequenceMng, sequences);
    EXPECT_EQ(TheMovieMng, movies);
}

TEST_F(SceneSystemsTest, DestroyTwiceAndCreateAgain) {
    ASSERT_EQ(CreateSystems(), 0);
    // A node in the world gives the first destruction some content to take down.
    ANodeMng::MakeNode("thing", nullptr);
    EXPECT_EQ(DestroySystems(), 0);
    EXPECT_EQ(DestroySystems(), 0);
    ResetSystems();  // after destruction: nothing
    EXPECT_EQ(TheCameraMng, nullptr);
    ASSERT_EQ(CreateSystems(), 0);
    EXPECT_NE(TheCameraMng, nullptr);
}

TEST_F(SceneSystemsTest, SpritesAnswerTheirNodesVisibility) {
    ASSERT_EQ(CreateSystems(), 0);
    ANode* node = ANodeMng::MakeNode("sprite_node", nullptr);
    auto* sprite = CreatePlaced<ASprite>("ASprite", "EffectPlugin");
    node->AttachObject(sprite);
    node->Show();
    // The sprite itself is not touched between the two checks: it answers 1 and then 0 because the
    // node it is attached to is shown and then hidden.
    EXPECT_EQ(sprite->SecondId(), 1);
    node->Hide();
    EXPECT_EQ(sprite->SecondId(), 0);
}

// The hook accepts an object of another class, or null, and must sort them out itself. The calls
// with the light and with null have to pass without effect, and the group must still hold its own
// settings afterwards. The hooks from SetUp are enough here, so CreateSystems is not called.
TEST_F(SceneSystemsTest, OnlyALightGroupTakesTheLightGroupSettings) {
    const float color[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    ALightGroup group;
    ALight light;
    GetSceneHooks().setLightGroup(&group, 7, 0, color);
    GetSceneHooks().setLightGroup(&light, 7, 0, color);
    GetSceneHooks().setLightGroup(nullptr, 7, 0, color);
    EXPECT_EQ(group.GroupId(), 7);
    EXPECT_EQ(group.StartOn(), 0);
    EXPECT_FLOAT_EQ(group.InitialColor()[1], 0.25f);
}

}  // namespace
