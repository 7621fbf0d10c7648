/*
 * Loads a world into the test server and checks what the node proxies make of it: nodes in the
 * node tree, components created from the "Plugin" class, and the links between them. The fixture
 * builds the systems and the proxy manager before a world loads. LoadWorld then runs two phases in
 * order: the load that creates the objects, and Initialize, after which the tests expect linked
 * nodes. Two tests create proxies from a WorldObjectSpec instead, to control their properties and
 * the moment of each step. The last test needs no world and asks the classes' editor hooks for
 * their strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/anode.h"
#include "shell/engine_class_root.h"
#include "shell/node_proxy.h"
#include "shell/systems.h"
#include "shell/wnode_mng.h"
#include "testing/editor_hook_strings.h"

namespace {

using platform::engine::Server;
using platform::engine::ServerObject;
using platform::engine::WorldObjectSpec;
using platform::engine::WorldProperty;

// Sets the type together with the text, since the property carries both; its other fields keep
// their defaults.
WorldProperty StringProperty(const char* name, const char* text) {
    WorldProperty property;
    property.name = name;
    property.type = kPropString;
    property.text = text;
    return property;
}

// The node proxies place the scene's classes: the world "nodeproxy" loaded with
// fresh systems (the scene's managers among them) and a fresh proxy manager; the
// second phase of the node proxies (the server shell's PostStartWorld) runs after it.
class NodeProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneTestEngine();
        InstallSceneSystems();
        // A failure here ends SetUp before the manager is made; gtest then skips the test body but
        // still runs TearDown.
        ASSERT_EQ(CreateSystems(), 0);
        TheNodeProxyMng = new ANodeProxyMng;
    }
    void TearDown() override {
        // The world's objects go while the systems still exist.
        RunSceneTestWorld("nodeproxy_empty");
        // The manager goes after the world's proxies and before the systems, the reverse of SetUp.
        delete TheNodeProxyMng;
        TheNodeProxyMng = nullptr;
        DestroySystems();
    }

    // The name is checked first, so that Initialize does not run over a world that failed to load.
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    void LoadWorld() {
        RunSceneTestWorld("nodeproxy");
        ASSERT_EQ(server_.WorldName(), "worlds/nodeproxy");
        TheNodeProxyMng->Initialize();
    }
    EngineObject* Object(const char* name) {
        return server_.HandleToObject(server_.FindByName(name));
    }
    // Null also when the object is of another class, because the cast is checked at run time.
    NodeProxyObject* Proxy(const char* name) {
        return dynamic_cast<NodeProxyObject*>(Object(name));
    }
    // Answers null in three cases: no such proxy, a proxy without a component, or a component
    // without the property. A test that expects null must therefore first show that the component
    // exists.
    const PropertyValue* ComponentProperty(const char* proxy, const char* property) {
        NodeProxyObject* object = Proxy(proxy);
        if (object == nullptr || object->Component() == nullptr) return nullptr;
        return object->Component()->FindProperty(property);
    }

    // Bound while the fixture is constructed, so it is usable before SetUp runs. The fixture does
    // not own the server: a test that changes its class list has to put it back.
    Server& server_ = SceneTestEngine().GetServer();
};

TEST_F(NodeProxyTest, ComponentsTextBecomesComponentProperties) {
    LoadWorld();
    const PropertyValue* speed = ComponentProperty("child_node", "speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_FLOAT_EQ(speed->GetFloat(0.0f), 2.5f);
    const PropertyValue* name = ComponentProperty("child_node", "name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->GetString(""), "b");
    // The lookups above found the component, so null here means that this one property was not
    // copied.
    EXPECT_EQ(ComponentProperty("child_node", "func_x"), nullptr);
    // The world properties copied beside them, with the class table's defaults.
    EXPECT_FLOAT_EQ(ComponentProperty("child_node", "radius")->GetFloat(-1.0f), 0.0f);
    // The fallback passed in differs from the expected value, so a property that cannot answer as
    // a float fails the check instead of passing by its fallback.
    EXPECT_FLOAT_EQ(ComponentProperty("child_node", "sizex")->GetFloat(0.0f), 10.0f);
    const Vec4 color = ComponentProperty("child_node", "color")->GetVector4(Vec4());
    EXPECT_FLOAT_EQ(color.w, 255.0f);
    const Vec4 scale = ComponentProperty("child_node", "scale")->GetVector4(Vec4());
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EXPECT_FLOAT_EQ(scale.w, 1.0f);
    // The component receives the handle of its own proxy as an integer, which leads from the
    // component back to the proxy.
    EXPECT_EQ(ComponentProperty("child_node", "proxyhandle")->GetInt(0),
              static_cast<int32_t>(server_.FindByName("child_node")));
}

TEST_F(NodeProxyTest, AChildListedBeforeItsParentIsLinkedUnderItInPlace) {
    LoadWorld();
    NodeProxyObject* child = Proxy("child_node");
    NodeProxyObject* parent = Proxy("parent_node");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(child->IsLinked());
    EXPECT_TRUE(parent->IsLinked());
    ASSERT_NE(child->Node(), nullptr);
    EXPECT_EQ(child->Node()->Parent(), parent->Node());
    // A proxy without a parent of its own hangs on the root, so the chain is root, parent, child.
    EXPECT_EQ(parent->Node()->Parent(), TheNodeMng->GetRoot());
    const Vec4 at = child->Node()->GetPosition(nullptr);
    // Parent and child are read with the same null argument and stand at x = 10 and x = 11. The
    // tolerance of 1e-4 leaves room for float rounding.
    EXPECT_NEAR(at.x, 11.0f, 1e-4f);
    EXPECT_NEAR(at.z, 0.0f, 1e-4f);
    EXPECT_NEAR(parent->Node()->GetPosition(nullptr).x, 10.0f, 1e-4f);
    // Started: the component hangs on the node.
    auto* component = dynamic_cast<WNodeObject*>(child->Component());
    ASSERT_NE(component, nullptr);
    // The link is checked from both ends: the component names its node, and a search of that node
    // by type gives the same component.
    EXPECT_EQ(component->Node(), child->Node());
    EXPECT_EQ(child->Node()->FindObjectByType(kTypeLight), component);
}

TEST_F(NodeProxyTest, ANodeClassAsPlugInIsTheNodeItself) {
    LoadWorld();
    NodeProxyObject* joint = Proxy("joint");
    ASSERT_NE(joint, nullptr);
    // With a node class as plug-in, one object takes both parts: it becomes the proxy's node, and
    // no separate component is made.
    EXPECT_EQ(joint->Component(), nullptr);
    auto* node = dynamic_cast<AJointNode*>(joint->Node());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->NameText(), "joint");
    EXPECT_FALSE(node->FollowsPosition());
    EXPECT_EQ(TheNodeMng->FindNodeByName("joint"), node);
}

TEST_F(NodeProxyTest, APlugInThatIsNoPlacedClassMakesNoNode) {
    LoadWorld();
    for (const char* name : {"not_placed", "no_class"}) {
        NodeProxyObject* proxy = Proxy(name);
        // The proxy object itself exists even when its plug-in is refused; what is missing is the
        // node, the component and the entry in the node manager.
        ASSERT_NE(proxy, nullptr) << name;
        EXPECT_EQ(proxy->Node(), nullptr) << name;
        EXPECT_EQ(proxy->Component(), nullptr) << name;
        EXPECT_EQ(TheNodeMng->FindNodeByName(name), nullptr) << name;
    }
}

TEST_F(NodeProxyTest, BlendModeAdditiveSetsItsBits) {
    LoadWorld();
    const ServerObject* wall = server_.FindObject(server_.FindByName("wall"));
    ASSERT_NE(wall, nullptr);
    // Masking before comparing requires both bits and ignores the rest: 0x43 would pass, 0x40
    // would not. The next check does the same with bits 8, 16, 20 and 24 of the first flag word.
    EXPECT_EQ(wall->flags[1] & 0x42u, 0x42u);
    EXPECT_EQ(wall->flags[0] & 0x1110100u, 0x1110100u);
    auto* brush = dynamic_cast<BrushProxyObject*>(Object("wall"));
    ASSERT_NE(brush, nullptr);
    EXPECT_TRUE(brush->IsBrushCreated());
    EXPECT_TRUE(brush->IsLinked());
    EXPECT_STREQ(brush->Component()->ClassNameText(), "ABrush");
}

TEST_F(NodeProxyTest, LightGroupsAndTheGlobalLightReadTheirProperties) {
    LoadWorld();
    auto* lights = dynamic_cast<LightGroupProxyObject*>(Object("lights"));
    ASSERT_NE(lights, nullptr);
    auto* group = dynamic_cast<ALightGroup*>(lights->Component());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->StartOn(), 0);
    EXPECT_EQ(group->GroupId(), -1);
    EXPECT_FLOAT_EQ(group->InitialColor()[0], 1.0f);
    EXPECT_NEAR(group->InitialColor()[2], 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(group->InitialColor()[3], 255.0f);
    ASSERT_NE(group->Node(), nullptr);
    EXPECT_STREQ(group->Node()->NameText(), "lights");
    // The global light's values are read from the proxy itself, unlike the light group's, which
    // sit on its component.
    auto* sun = dynamic_cast<GlobalLightProxyObject*>(Object("sun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_FLOAT_EQ(sun->InnerColor().y, 20.0f);
    EXPECT_FLOAT_EQ(sun->OuterColor().x, 0.0f);
    EXPECT_FLOAT_EQ(sun->BrightScale(), 1.0f);
}

// Initialize is not called here; linking is driven by ForwardAllObjectsCreated alone. The manager
// counts the brushes created, and none is linked until the last of them has reported.
TEST_F(NodeProxyTest, BrushProxiesLinkOnTheLastBrushCreated) {
    std::vector<BrushProxyObject*> brushes;
    for (const char* name : {"brush_a", "brush_b", "brush_c"}) {
        WorldObjectSpec spec;
        spec.className = "ABrushProxy";
        spec.properties.push_back(StringProperty("Name", name));
        brushes.push_back(dynamic_cast<BrushProxyObject*>(server_.CreateWorldObject(spec)));
        ASSERT_NE(brushes.back(), nullptr);
    }
    ASSERT_EQ(TheNodeProxyMng->GetBrushCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Inside the loop i stays below 3, so the comparison expects false each time: none of the
        // three is linked before the first, second or third call.
        for (BrushProxyObject* brush : brushes)
            EXPECT_EQ(brush->IsLinked(), i == 3) << i;
        brushes[i]->ForwardAllObjectsCreated();
    }
    for (BrushProxyObject* brush : brushes) {
        EXPECT_TRUE(brush->IsLinked());
        auto* component = dynamic_cast<WNodeObject*>(brush->Component());
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->Node(), brush->Node());
    }
    // The count is back at 0 once the group is linked, so these brushes no longer count towards a
    // later group.
    EXPECT_EQ(TheNodeProxyMng->GetBrushCount(), 0);
    for (BrushProxyObject* brush : brushes)
        server_.RemoveObject(brush->Handle());
}

TEST_F(NodeProxyTest, AMissingNameOrPlugInMakesNoNode) {
    // A class without a property table: what the world does not give is missing.
    static PropDef noProps[1] = {};
    // The constructor and the size both belong to NodeProxyObject, which is what lets the created
    // objects be cast to it below. This definition is a local, so the server's class list must be
    // restored before the test ends.
    ClassDef bare{"BareNodeProxy",         nullptr, 0, ConstructEngineObject<NodeProxyObject>,
                  DestructEngineObject,    nullptr, 0, noProps,
                  sizeof(NodeProxyObject), {0, 0}};
    std::vector<ClassDef*> classes = SceneTestEngine().Classes();
    classes.push_back(&bare);
    server_.SetClasses(classes);

    struct Case {
        const char* label;
        std::vector<WorldProperty> properties;
        bool makesNode;
    };
    // Each case after the first changes one property of the complete set, so a missing node can be
    // traced to that property.
    const Case cases[] = {
        {"complete",
         {StringProperty("Name", "bare"), StringProperty("Plugin", "ALight"),
          StringProperty("Components", "")},
         true},
        {"no name", {StringProperty("Plugin", "ALight"), StringProperty("Components", "")}, false},
        {"empty name",
         {StringProperty("Name", ""), StringProperty("Plugin", "ALight"),
          StringProperty("Components", "")},
         false},
        {"no plug-in", {StringProperty("Name", "bare"), StringProperty("Components", "")}, false},
        {"no components",
         {StringProperty("Name", "bare"), StringProperty("Plugin", "ALight")},
         false},
    };
    for (const Case& test : cases) {
        WorldObjectSpec spec;
        spec.className = "BareNodeProxy";
        spec.properties = test.properties;
        auto* proxy = dynamic_cast<NodeProxyObject*>(server_.CreateWorldObject(spec));
        ASSERT_NE(proxy, nullptr) << test.label;
        EXPECT_EQ(proxy->Node() != nullptr, test.makesNode) << test.label;
        EXPECT_EQ(proxy->Component() != nullptr, test.makesNode) << test.label;
        // Started, the component belongs to the node tree.
        TheNodeProxyMng->Initialize();
        // Removed in each round, because several cases reuse the name "bare" and would otherwise
        // meet the object of an earlier one.
        server_.RemoveObject(proxy->Handle());
    }
    server_.SetClasses(SceneTestEngine().Classes());
}

// The placed classes offered for "Plugin" are those of the class registry, the
// scene's among them.
TEST(NodeProxyEditorHookTest, OffersTheSortedClassesAndTheLightGroupClass) {
    EngineClass nodeProxy = SceneTestEngine().GetServer().GetClass("ANodeProxy");
    ASSERT_NE(nodeProxy, nullptr);
    ASSERT_NE(nodeProxy->editorHook, nullptr);
    const auto classes = test_support::ListEditorHookStrings(*nodeProxy, "Plugin");
    EXPECT_EQ(classes.result, kEngineOk);
    // A lower bound instead of an exact count, so that registering further classes does not break
    // the test.
    ASSERT_GT(classes.strings.size(), 20u);
    EXPECT_TRUE(std::is_sorted(classes.strings.begin(), classes.strings.end()));

    const auto lights = test_support::ListEditorHookStrings(
        *SceneTestEngine().GetServer().GetClass("LightGroup"), "plugin");
    EXPECT_EQ(lights.result, kEngineOk);
    // Compared as a whole list: a second class offered for light groups would fail here.
    EXPECT_EQ(lights.strings, std::vector<std::string>{"ALightGroup"});
}

}  // namespace
