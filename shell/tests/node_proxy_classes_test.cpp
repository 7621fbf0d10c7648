/*
 * Checks the proxy classes registered with the test engine, the parsing of a component string into
 * typed properties, and the string lists of the editor hook. The class and hook tests look their
 * classes up by name on the shared test server, while the parser test needs only a local WObject.
 */
#include "shell/node_proxy.h"

#include <gtest/gtest.h>

#include "shell/engine_class_root.h"
#include "shell/tests/test_engine.h"
#include "shell/wobject.h"
#include "testing/editor_hook_strings.h"

namespace {

// The placing of scene classes by the proxies is tested with the scene's classes
// (scene/tests).
TEST(NodeProxyClassesTest, TheProxyClassesCarryTheFrameworkBehaviour) {
    platform::engine::Server& server = TestEngine().GetServer();
    EngineClass nodeProxy = server.GetClass("ANodeProxy");
    ASSERT_NE(nodeProxy, nullptr);
    EXPECT_EQ(nodeProxy->objectSize, sizeof(NodeProxyObject));
    EXPECT_EQ(server.GetClass("ABrushProxy")->objectSize, sizeof(BrushProxyObject));
    EXPECT_EQ(server.GetClass("LightGroup")->objectSize, sizeof(LightGroupProxyObject));
    EXPECT_EQ(server.GetClass("AGlobalLightProxy")->objectSize, sizeof(GlobalLightProxyObject));
}

TEST(NodeProxyComponentsTest, EntriesAreParsedByType) {
    WObject component;
    // Entries end at a semicolon and read as name, type letter and value. The bad ones are mixed
    // in between good ones, so a parser that stopped at the first of them would miss scale.
    NodeProxyObject::AddPluginComponents(
        &component,
        "\tcount,I=7;\nname , s = padded ;FUNC_skip,s=x;offset,v=1 2;scale,v=3;"
        "broken;nocomma=1;,s=anonymous;odd,q=1;;count,i=9");
    EXPECT_EQ(component.FindProperty("count")->GetInt(0), 7);  // the first one stays
    // The space before the text belongs to the value; the one behind it is cut off.
    EXPECT_STREQ(component.FindProperty("name")->GetString(""), " padded");
    EXPECT_EQ(component.FindProperty("FUNC_skip"), nullptr);
    const Vec4 offset = component.FindProperty("offset")->GetVector4(Vec4(9, 9, 9, 9));
    // "1 2" becomes (1, 2, 0, 0). The default of nines shows that the zeros come from parsing.
    EXPECT_FLOAT_EQ(offset.x, 1.0f);
    EXPECT_FLOAT_EQ(offset.y, 2.0f);
    EXPECT_FLOAT_EQ(offset.z, 0.0f);
    EXPECT_FLOAT_EQ(offset.w, 0.0f);
    const Vec4 scale = component.FindProperty("scale")->GetVector4(Vec4());
    EXPECT_FLOAT_EQ(scale.x, 3.0f);
    // A lone 3 leaves the other components at 1, not 0.
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
    EXPECT_FLOAT_EQ(scale.w, 1.0f);
    EXPECT_EQ(component.FindProperty("odd"), nullptr);
    EXPECT_EQ(component.FindProperty("broken"), nullptr);
    EXPECT_EQ(component.FindProperty("nocomma"), nullptr);
    // Left are count, name, offset and scale; the second count adds no entry.
    EXPECT_EQ(component.Properties().Count(), 4);
}

TEST(NodeProxyEditorHookTest, OffersBlendModes) {
    EngineClass nodeProxy = TestEngine().GetServer().GetClass("ANodeProxy");
    ASSERT_NE(nodeProxy, nullptr);
    ASSERT_NE(nodeProxy->editorHook, nullptr);
    const auto blendModes = test_support::ListEditorHookStrings(*nodeProxy, "blendmode", 4);
    EXPECT_EQ(blendModes.result, kEngineOk);
    ASSERT_EQ(blendModes.strings.size(), 3u);  // the count stays below the maximum
    EXPECT_EQ(blendModes.strings[2], "Additive");
    const auto colours = test_support::ListEditorHookStrings(*nodeProxy, "Color");
    EXPECT_EQ(colours.result, kEngineOk);
    EXPECT_TRUE(colours.strings.empty());
}

}  // namespace
