/*
 * Runs lights and light groups against the test engine's server and compares what the objects
 * report with what the server holds. A light takes its properties in Initialize, but its engine
 * object exists only from Start on, so the tests fetch the handle after Start. They look the
 * server's record up again by that handle after each change. The group is checked through its
 * shown state, its messages and its place in the node manager's update list.
 */
#include "scene/light.h"

#include <gtest/gtest.h>

#include "foundation/plugin_mng.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/anode.h"
#include "shell/game_info.h"
#include "shell/systems.h"
#include "shell/wmessage.h"
#include "shell/wnode_mng.h"

namespace {

using platform::engine::Server;
using platform::engine::ServerObject;

class LightTest : public SceneSystemsFixture {
protected:
    Server& server_ = SceneTestEngine().GetServer();
};

TEST_F(LightTest, ColorPropertyIsScaledAndTheEngineLightFollowsTheNode) {
    auto* light = CreatePlaced<ALight>("ALight", "LightPlugin");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetTypeCode(), 5);
    PropertyValue value;
    // Colour properties run from 0 to 255: 255 becomes 1.0 and 128 becomes 128 / 255 = 0.502. The
    // fourth number, 7, has no effect, as the light reports 1 there.
    value.SetVector4(Vec4(255.0f, 128.0f, 0.0f, 7.0f));
    light->AddProperty("color", value);
    value.SetFloat(12.0f);
    light->AddProperty("radius", value);
    ANode* node = ANodeMng::MakeNode("lamp", nullptr);
    node->SetPosition(Vec4(3.0f, 4.0f, 5.0f, 1.0f), nullptr);
    node->AttachObject(light);
    light->Initialize();
    EXPECT_EQ(light->LightObject(), 0u);  // made by Start
    light->Start();

    const Vec4 color = light->GetColor();
    EXPECT_FLOAT_EQ(color.x, 1.0f);
    EXPECT_NEAR(color.y, 0.502f, 1e-3f);
    EXPECT_FLOAT_EQ(color.z, 0.0f);
    EXPECT_FLOAT_EQ(color.w, 1.0f);
    const EngineHandle handle = light->LightObject();
    const ServerObject* engine = server_.FindObject(handle);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->record->objectType, 4);
    EXPECT_EQ(engine->record->flags, 0x10200001u);
    EXPECT_EQ(engine->record->flags2 & 1u, 1u);
    EXPECT_FLOAT_EQ(engine->lightColor.x, 1.0f);
    EXPECT_NEAR(engine->lightColor.y, 0.502f, 1e-3f);
    EXPECT_FLOAT_EQ(engine->lightRadius, 12.0f);
    EXPECT_FLOAT_EQ(engine->position.z, 5.0f);
    EXPECT_EQ(engine->flags[0] & 0xA8u, 0x8u);  // kind 0, light flag on
    EXPECT_EQ(light->GetEngineObject(), 0u);

    node->SetPosition(Vec4(-1.0f, 0.0f, 0.0f, 1.0f), nullptr);
    // No call on the light stands between the move and this check, so moving the node alone must
    // carry the new position to the engine object.
    EXPECT_FLOAT_EQ(server_.FindObject(handle)->position.x, -1.0f);
    // The handle was copied earlier, so the server can still be asked about it once the light is
    // gone.
    delete light;
    EXPECT_TRUE(server_.WasRemoved(handle));
}

TEST_F(LightTest, ALightWithoutPropertiesIsBlackWithRadiusZero) {
    auto* light = CreatePlaced<ALight>("ALight", "LightPlugin");
    ASSERT_NE(light, nullptr);
    light->Initialize();
    EXPECT_FLOAT_EQ(light->GetRadius(), 0.0f);
    const Vec4 color = light->GetColor();
    EXPECT_FLOAT_EQ(color.x + color.y + color.z, 0.0f);
    EXPECT_FLOAT_EQ(color.w, 1.0f);
    // Outside game mode no property is read.
    auto* other = CreatePlaced<ALight>("ALight", "LightPlugin");
    ASSERT_NE(other, nullptr);
    PropertyValue value;
    value.SetFloat(9.0f);
    other->AddProperty("radius", value);
    // The game info is global. It is changed just for this Initialize and set back before anything
    // else runs.
    GlobalGameInfo().SetFromGameInfo(EngineGameInfo{0, 1});
    other->Initialize();
    GlobalGameInfo().SetFromGameInfo(EngineGameInfo{0, 2});
    EXPECT_FLOAT_EQ(other->GetRadius(), 0.0f);
    delete light;
    delete other;
}

TEST_F(LightTest, LightKindsSetTheirEngineFlags) {
    auto* light = CreatePlaced<ALight>("ALight", "LightPlugin");
    ASSERT_NE(light, nullptr);
    light->Start();
    const EngineHandle handle = light->LightObject();
    struct Case {
        int32_t kind;
        uint32_t flags;  // of 0x80 | 0x20 after the call
    };
    // The cases run in order on one light, so each must also clear the bits of the one before:
    // going from 1 to 2 drops 0x20 and sets 0x80. Kind 7 gives the same bits as 2 but is still
    // reported as 7.
    const Case cases[] = {{1, 0x20}, {2, 0x80}, {7, 0x80}, {0, 0x00}, {1, 0x20}};
    for (const Case& test : cases) {
        light->SetLightKind(test.kind);
        EXPECT_EQ(light->GetLightKind(), test.kind);
        EXPECT_EQ(server_.FindObject(handle)->flags[0] & 0xA0u, test.flags) << test.kind;
    }
    light->SetLightFlag(0);
    EXPECT_EQ(light->GetLightFlag(), 0);
    EXPECT_EQ(server_.FindObject(handle)->flags[0] & 0x8u, 0u);

    // CreateShape hands back a separate light that the caller has to delete.
    ALight* copy = light->CreateShape();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetRadius(), light->GetRadius());
    EXPECT_STREQ(copy->ClassNameText(), "ALight");
    delete copy;
    delete light;
}

TEST_F(LightTest, LightGroupStartsAsItsStartOnValueAndAnswersShowAndHide) {
    auto* group = CreatePlaced<ALightGroup>("ALightGroup", "LightGroupPlugin");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetTypeCode(), 12);
    EXPECT_EQ(group->Shown(), 1);
    const float color[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    group->SetLightGroup(4, 0, color);
    group->Initialize();
    group->Start();
    EXPECT_EQ(group->Shown(), 0);
    EXPECT_FLOAT_EQ(group->GetColor().y, 0.25f);
    // Start put the group in the update list as its single entry; deleting it has to take it out
    // again, as the last check shows.
    EXPECT_EQ(TheNodeMng->GetUpdateCount(), 1);
    EXPECT_EQ(TheNodeMng->GetUpdateObject(0), group);

    struct Step {
        const char* message;
        int32_t shown;
    };
    // "open" comes while the group is shown and "Show" while it is hidden, and neither changes the
    // state, so message names are case-sensitive and unknown ones are ignored.
    const Step steps[] = {{"show", 1}, {"open", 1}, {"hide", 0}, {"Show", 0}, {"show", 1}};
    for (const Step& step : steps) {
        WMessage* message = TheMessageMng->Post(step.message, "prop", nullptr, 0);
        ASSERT_NE(message, nullptr);
        group->ReceiveMessage(message);
        EXPECT_EQ(group->Shown(), step.shown) << step.message;
    }
    group->ReceiveMessage(nullptr);
    delete group;
    EXPECT_EQ(TheNodeMng->GetUpdateCount(), 0);
}

}  // namespace
