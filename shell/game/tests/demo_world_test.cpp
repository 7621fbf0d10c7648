// The demo game's yard places scene objects through node proxies: a light over the
// mill, a trigger at the gate, a cart on a path of three marker nodes and the mill
// pond. Once the yard runs they exist, and the cart moves by itself from frame to
// frame.

#include <cmath>

#include "foundation/vec4.h"
#include "scene/area.h"
#include "scene/light.h"
#include "scene/mover.h"
#include "scene/scene_classes.h"
#include "scene/trigger.h"
#include "shell/game/tests/demo_game.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"

namespace {

class DemoWorld : public GameTest {
protected:
    // The first object of the class on the node of that name; null when none.
    template <class T>
    T* Placed(const char* nodeName) {
        WNode* node = TheNodeMng != nullptr ? TheNodeMng->FindNodeByName(nodeName) : nullptr;
        if (node == nullptr) return nullptr;
        for (int i = 0; i < node->GetObjectCount(); ++i) {
            if (T* object = dynamic_cast<T*>(node->GetObject(i))) return object;
        }
        return nullptr;
    }
    // The engine's position of the object; fails the test when the engine has none.
    EngineVector EnginePosition(EngineHandle handle) {
        const platform::engine::ServerObject* object = Server().FindObject(handle);
        EXPECT_NE(object, nullptr);
        return object != nullptr ? object->position : EngineVector{};
    }
};

float Distance(const EngineVector& a, const EngineVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

TEST_F(DemoWorld, TheLightTheTriggerAndThePondArePlaced) {
    StartRunning();
    ASSERT_EQ(Server().WorldName(), "worlds/mossgate.dat");

    // The light reads its radius and colour (0 to 255 in the world) on the server;
    // its engine light is made where it is started, on the receiving side.
    ALight* light = Placed<ALight>("mill_light");
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->GetRadius(), 300.0f);
    EXPECT_NEAR(light->GetColor().y, 200.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(TheNodeMng->FindNodeByName("mill_light")->WorldMatrix().At(3, 1), 140.0f, 1e-3f);

    ATrigger* gate = Placed<ATrigger>("yard_gate");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(TheTriggerMng, nullptr);
    bool listed = false;
    for (int i = 0; i < TheTriggerMng->GetCount(); ++i)
        listed = listed || TheTriggerMng->GetAt(i) == gate;
    EXPECT_TRUE(listed);
    EXPECT_FLOAT_EQ(gate->Size().x, 64.0f);
    EXPECT_FLOAT_EQ(gate->Size().y, 48.0f);
    EXPECT_STREQ(gate->Target().Text(), "yard_cart");

    ALiquidArea* pond = Placed<ALiquidArea>("mill_pond");
    ASSERT_NE(pond, nullptr);
    ASSERT_NE(TheAreaMng, nullptr);
    EXPECT_EQ(TheAreaMng->FindAt(Vec4(250.0f, -10.0f, 100.0f, 1.0f), "liquid"), pond);
    EXPECT_EQ(TheAreaMng->FindAt(Vec4(0.0f, 0.0f, 0.0f, 1.0f), "liquid"), nullptr);
}

TEST_F(DemoWorld, TheCartFindsItsThreeKeysAndMovesOnItsOwn) {
    StartRunning();
    AMover* cart = Placed<AMover>("yard_cart");
    ASSERT_NE(cart, nullptr);
    Frames(1);
    ASSERT_EQ(cart->KeyCount(), 3);
    EXPECT_EQ(cart->Key(0), Placed<AMoverNode>("cart_path00"));
    EXPECT_EQ(cart->Key(2), Placed<AMoverNode>("cart_path02"));
    EXPECT_TRUE(cart->IsMoving());
    ASSERT_NE(cart->EngineObject(), 0u);

    // Four seconds a leg from (160, 0, -160) to (-160, 0, -160): 8 units a frame.
    const EngineVector before = EnginePosition(cart->EngineObject());
    Frames(1);
    const EngineVector after = EnginePosition(cart->EngineObject());
    EXPECT_GT(Distance(before, after), 1.0f);
    EXPECT_LT(after.x, before.x);
    EXPECT_NEAR(after.z, -160.0f, 1e-3f);

    // The path loops: after three legs and the rest at the mill it is still going.
    Frames(150);
    EXPECT_TRUE(cart->IsMoving());
    const EngineVector later = EnginePosition(cart->EngineObject());
    Frames(1);
    EXPECT_GT(Distance(later, EnginePosition(cart->EngineObject())), 1.0f);
}

}  // namespace
