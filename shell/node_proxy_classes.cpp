// The node proxies' property tables and class definitions, linked into the class list
// before the engine bridge's classes (so the engine receives them last).

#include "shell/node_proxy_classes.h"
#include "shell/module_entry.h"
#include "shell/node_proxy.h"
#include "shell/prop_table.h"
#include "shell/startup_order.h"

namespace {

// Marks the properties whose values the editor hooks list: "Plugin" and "BlendMode".
constexpr uint32_t kChoice = 0x20000;
// Marks the component texts that AddPluginComponents parses.
constexpr uint32_t kComponents = 0x40000;
// Marks properties that hold the name of another object.
constexpr uint32_t kObjectLink = 0x2000;

// The names must match those read in node_proxy.cpp: CreateNode gives up if "Plugin" or
// "Components" cannot be read.
constinit PropDef ANodeProxyProps[] = {
    NoProp(),
    PropString("Plugin", "ANode", kChoice),
    PropString("Components", "", kComponents),
    PropString("Components2", "", kComponents),
    PropVector("Dims", 10, 10, 10, 0x14),
    PropReal("Radius", 0, 0x2),
    PropColor("Color", 255, 255, 255, 0),
    PropString("Target", "", kObjectLink),
    PropString("Parent", "", kObjectLink),
    PropString("Model", "", 0x204000),
    PropVector("Scale", 1, 1, 1, 0),
};
// Without a "Scale" entry here, a brush's component keeps its own scale. "None" is the first entry
// of the blend mode table and adds no bits.
constinit PropDef ABrushProxyProps[] = {
    NoProp(),
    PropString("Plugin", "ABrush", kChoice),
    PropString("Components", "", kComponents),
    PropString("Components2", "", kComponents),
    PropVector("Dims", 0, 0, 0, 0x14),
    PropReal("Radius", 0, 0x2),
    PropColor("Color", 255, 255, 255, 0),
    PropBool("Visible", true, 0),
    PropBool("Solid", true, 0),
    PropBool("Rayhit", true, 0),
    PropBool("Gravity", false, 0),
    PropString("Target", "", kObjectLink),
    PropString("Parent", "", kObjectLink),
    PropString("BlendMode", "None", kChoice),
};
constinit PropDef AGlobalLightProxyProps[] = {
    NoProp(),
    PropColor("InnerColor", 255, 255, 255, 0),
    PropColor("OuterColor", 0, 0, 0, 0),
    PropReal("BrightScale", 1, 0),
    PropReal("Bias", 1, 0),
};
// The default class is the same one that Create falls back to when "Plugin" cannot be read.
constinit PropDef LightGroupProps[] = {
    NoProp(),
    PropString("Plugin", "ALightGroup", kChoice),
    PropBool("StartOn", true, 0),
    PropString("Components", "", kComponents),
    PropColor("Color", 255, 255, 255, 0),
};

// The template argument decides which C++ class stands behind the engine's class name. The
// definitions are constinit, so they are complete before any start-up code runs and the links
// below can point to them.
constinit ClassDef ANodeProxyDef = MakeClassDef<NodeProxyObject>(
    "ANodeProxy", &BaseClassDef, 0x4, CreateNodeProxyEditorHook, ANodeProxyProps);
constinit ClassDef ABrushProxyDef = MakeClassDef<BrushProxyObject>(
    "ABrushProxy", &BaseClassDef, 0x10, CreateNodeProxyEditorHook, ABrushProxyProps);
// No editor hook, as none of its properties offers a list.
constinit ClassDef AGlobalLightProxyDef = MakeClassDef<GlobalLightProxyObject>(
    "AGlobalLightProxy", &BaseClassDef, 0x8, nullptr, AGlobalLightProxyProps);
// Derives from the engine's own light group definition, where the other three derive from
// BaseClassDef.
constinit ClassDef LightGroupDef = MakeClassDef<LightGroupProxyObject>(
    "LightGroup", &EngineLightGroupDef, 0x0, CreateLightGroupEditorHook, LightGroupProps);

// Each link enters its definition in the class list when it is constructed at load time; a class
// without one would not be listed.
STARTUP_ORDER(STARTUP_NODE_PROXY_CLASSES) ClassLink ANodeProxyLink(&ANodeProxyDef);
STARTUP_ORDER(STARTUP_NODE_PROXY_CLASSES) ClassLink ABrushProxyLink(&ABrushProxyDef);
STARTUP_ORDER(STARTUP_NODE_PROXY_CLASSES) ClassLink AGlobalLightProxyLink(&AGlobalLightProxyDef);
STARTUP_ORDER(STARTUP_NODE_PROXY_CLASSES) ClassLink LightGroupLink(&LightGroupDef);

}  // namespace
