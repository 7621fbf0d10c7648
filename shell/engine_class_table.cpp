// The property tables and class definitions of the engine bridge's twenty classes,
// linked into the class list in this order (so that the engine receives them in the
// reverse order, GenericObject first).

#include "platform/engine/api/server_interface.h"
#include "shell/editor_hooks.h"
#include "shell/engine_classes.h"
#include "shell/interface_holder.h"
#include "shell/module_entry.h"
#include "shell/prop_table.h"
#include "shell/startup_order.h"

namespace {

// The engine bridge's own interface variables: held, not read.
ILTServer* BridgeServer = nullptr;
// Null is set by constant initialization, before any constructor runs, so it cannot overwrite a
// value stored through the address given to the holder.
ILTCommon* BridgeCommon = nullptr;
// Objects of one startup phase in one file are constructed in definition order, so both interface
// holders come before the first ClassLink below.
STARTUP_ORDER(STARTUP_ENGINE_CLASSES)
InterfaceHolder<ILTServer> BridgeServerHolder("ILTServer.Default", kServerInterfaceVersion,
                                              &BridgeServer);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES)
InterfaceHolder<ILTCommon> BridgeCommonHolder("ILTCommon.Server", kCommonInterfaceVersion,
                                              &BridgeCommon);

// Carried by the two sound radii and by LightRadius of Light and ObjectLight. LightRadius of
// DirLight (0x101000) and of GenericObject (0x100000) have literals of their own, so a change here
// does not reach them.
constexpr uint32_t kDistance = 0x100002;
constexpr uint32_t kGroupOwner = 0x1;
// This bit is also part of the literals 0x80060 (0x80000 + 0x40 + 0x20) and 0x60 (0x40 + 0x20), so
// searching for the name does not find every property that has it.
constexpr uint32_t kHidden = 0x40;
// A property with this flag needs a ChoiceList in editor_hooks.cpp, and its class needs the hook
// that searches it; ListStrings answers kEngineUnsupported for a name without a list.
constexpr uint32_t kChoice = 0x20000;
constexpr uint32_t kTextureEffect = 0x2000000;

// The names are what the reading code looks up: ReadPlacedProperties asks for Name, Pos, Rotation
// and RenderGroup, and a name it does not find leaves the record unchanged. Renaming a row
// therefore means changing its reader too.
constinit PropDef BaseClassProps[] = {
    NoProp(),
    PropString("Name", "noname", 0),
    PropVector("Pos", 0, 0, 0, 0x100000),
    PropRotation("Rotation", 0),
    PropLong("RenderGroup", 0, 0),
};
constinit PropDef WorldSectionProps[] = {
    NoProp(),
    PropBool("VisContainer", true, 0),
    PropBool("Moveable", false, 0),
};
// The Flags default is 2 to the 29th, 0x20000000. A float holds this single bit exactly but keeps
// only 24 significant bits, so a mask mixing high and low bits can be rounded: 536870913 would
// become 536870912.
constinit PropDef ContainerProps[] = {
    NoProp(),
    PropLong("Flags", 536870912.0f, 0),
    PropLong("ContainerCode", 0, 0),
};
// Sound stores Priority, Volume and Ambient in uint8_t members, so values above 255 do not fit
// although the rows are longs. Its filename buffer has 101 bytes, room for 100 characters and the
// terminator.
constinit PropDef SoundProps[] = {
    NoProp(),
    PropString("Filename", "", 0x4000),
    PropLong("Priority", 0, 0),
    PropReal("OuterRadius", 100, kDistance),
    PropReal("InnerRadius", 10, kDistance),
    PropLong("Volume", 100, 0),
    PropBool("Ambient", true, 0),
};
// C++ has no empty arrays, so a class without properties of its own still needs the NoProp() row
// that opens every table here.
constinit PropDef InsideDefProps[] = {NoProp()};
constinit PropDef OutsideDefProps[] = {NoProp()};
constinit PropDef FastApproxAreaProps[] = {NoProp()};
constinit PropDef AmbientOverrideProps[] = {
    NoProp(),
    PropColor("AmbientLight", 0, 0, 0, 0),
};
// The light editor hook answers for the Attenuation row only. Its match ignores case but compares
// the whole name, so LightAttenuation and AttType get no list.
constinit PropDef LightProps[] = {
    NoProp(),
    PropBool("ClipLight", true, 0),
    PropBool("LightObjects", true, 0),
    PropBool("FastLightObjects", true, 0),
    PropBool("CastShadows", true, 0),
    PropBool("CastShadowMesh", false, 0),
    PropReal("LightRadius", 300, kDistance),
    PropLong("LightAttenuation", 0, 0x80060),
    PropString("AttType", "Default", kHidden),
    PropVector("AttCoefs", 1, 0, 19, kHidden),
    PropVector("AttExps", 0, 0, -2, kHidden),
    PropString("Attenuation", "Quartic", kChoice),
    PropColor("LightColor", 255, 255, 255, 0),
    PropReal("BrightScale", 1, 0),
    PropReal("Size", 5, 0),
    PropReal("ConvertToAmbient", 0, 0),
    PropReal("ObjectBrightScale", 1, 0),
    PropString("LightGroup", "", kGroupOwner),
};
constinit PropDef EngineLightGroupProps[] = {NoProp()};
// These are the rows of Light without ClipLight, LightObjects, CastShadowMesh, Size and
// ObjectBrightScale. The shared rows are written out with the same defaults, so a new default has
// to be entered in each light table that has the row.
constinit PropDef ObjectLightProps[] = {
    NoProp(),
    PropBool("FastLightObjects", true, 0),
    PropBool("CastShadows", true, 0),
    PropReal("LightRadius", 300, kDistance),
    PropLong("LightAttenuation", 0, 0x80060),
    PropString("AttType", "Default", kHidden),
    PropVector("AttCoefs", 1, 0, 19, kHidden),
    PropVector("AttExps", 0, 0, -2, kHidden),
    PropString("Attenuation", "Quartic", kChoice),
    PropColor("LightColor", 255, 255, 255, 0),
    PropReal("BrightScale", 1, 0),
    PropReal("ConvertToAmbient", 0, 0),
    PropString("LightGroup", "", kGroupOwner),
};
// The rows of Light, with InnerColor in place of LightColor and FOV added. LightRadius keeps the
// default 300 but not the flags used by Light.
constinit PropDef DirLightProps[] = {
    NoProp(),
    PropBool("ClipLight", true, 0),
    PropBool("LightObjects", true, 0),
    PropBool("FastLightObjects", true, 0),
    PropBool("CastShadows", true, 0),
    PropBool("CastShadowMesh", false, 0),
    PropReal("LightRadius", 300, 0x101000),
    PropLong("LightAttenuation", 0, 0x80060),
    PropString("AttType", "Default", kHidden),
    PropVector("AttCoefs", 1, 0, 19, kHidden),
    PropVector("AttExps", 0, 0, -2, kHidden),
    PropString("Attenuation", "Quartic", kChoice),
    PropColor("InnerColor", 255, 255, 255, 0),
    PropReal("FOV", 90, 0x8),
    PropReal("BrightScale", 1, 0),
    PropReal("Size", 5, 0),
    PropReal("ConvertToAmbient", 0, 0),
    PropReal("ObjectBrightScale", 1, 0),
    PropString("LightGroup", "", kGroupOwner),
};
// The four rows correspond to the four members of StaticSunLight. None is a choice, so its
// definition needs no editor hook.
constinit PropDef StaticSunLightProps[] = {
    NoProp(),
    PropColor("InnerColor", 255, 255, 255, 0),
    PropReal("BrightScale", 1, 0),
    PropReal("ConvertToAmbient", 0, 0),
    PropReal("ObjectBrightScale", 1, 0),
};
constinit PropDef DecalProps[] = {
    NoProp(),
    PropVector("ProjectDims", 64, 64, 50, 0x400000),
    PropReal("NearClip", 0, 0),
    PropReal("Offset", 0.3f, 0),
    PropBool("Occlude", false, 0),
    PropBool("HitWorldModels", true, 0),
    PropString("Texture", "", 0x4000),
    PropString("IgnoreBrushes", "", 0),
    PropString("TextureEffect", "", kTextureEffect),
    PropReal("UOffset", 0, 0),
    PropReal("VOffset", 0, 0),
};
constinit PropDef RenderGroupProps[] = {NoProp()};
// CreaseAngle starts at 0 here but at 45 in BrushProps; the two defaults are independent.
constinit PropDef EdgeGeneratorProps[] = {
    NoProp(),
    PropReal("Thickness", 0.2f, 0),
    PropReal("CreaseAngle", 0, 0),
    PropReal("Extrude", 0, 0),
    PropBool("ShrinkBrushes", true, 0),
    PropString("Texture", "", 0x4000),
    PropString("TextureEffect", "", kTextureEffect),
    PropString("WorldModel", "", 0x2000),
};
// Type and Lighting are the two lists of BrushEditorHook, and their defaults, Normal and Gouraud,
// are entries there; a spelling changed on one side only would leave a default that the editor
// does not offer.
constinit PropDef BrushProps[] = {
    NoProp(),
    PropString("Type", "Normal", kChoice),
    PropString("Lighting", "Gouraud", kChoice),
    PropBool("NotAStep", false, 0),
    PropBool("Detail", true, 0),
    PropLong("LightControl", 0, 0x60),
    PropColor("AmbientLight", 0, 0, 0, kHidden),
    PropLong("LMGridSize", 0, kHidden),
    PropBool("ClipLight", true, kHidden),
    PropBool("CastShadowMesh", true, kHidden),
    PropBool("ReceiveLight", true, kHidden),
    PropBool("ReceiveShadows", true, kHidden),
    PropBool("ReceiveSunlight", true, kHidden),
    PropReal("LightPenScale", 0, kHidden),
    PropReal("CreaseAngle", 45, kHidden),
    PropString("TextureEffect", "", kTextureEffect),
};
// With the default SkyDims no sky box is defined, because DefineSkyBox needs all three dimensions
// to be nonzero: 512, 0, 512 gives none, 512, 256, 512 gives one.
constinit PropDef DemoSkyWorldModelProps[] = {
    NoProp(),
    PropVector("SkyDims", 0, 0, 0, 0x100004),
    PropLong("Flags", 1, 0),
    PropLong("Index", 0, 0),
    PropReal("InnerPercentX", 0.1f, 0),
    PropReal("InnerPercentY", 0.1f, 0),
    PropReal("InnerPercentZ", 0.1f, 0),
};
// SkyPointer derives from DemoSkyWorldModel in C++, but its class definition names BaseClassDef as
// parent, so the sky rows are repeated here after SkyObjectName. Keep both tables in step.
constinit PropDef SkyPointerProps[] = {
    NoProp(),
    PropString("SkyObjectName", "", 0),
    PropVector("SkyDims", 0, 0, 0, 0x100004),
    PropLong("Flags", 1, 0),
    PropLong("Index", 0, 0),
    PropReal("InnerPercentX", 0.1f, 0),
    PropReal("InnerPercentY", 0.1f, 0),
    PropReal("InnerPercentZ", 0.1f, 0),
};
// Filename and Skin are names that BaseClass reads into the creation record, and Skin2 falls
// within its range Skin0 to Skin31.
constinit PropDef GenericObjectProps[] = {
    NoProp(),
    PropReal("ObjectType", 0, 0),
    PropReal("LightRadius", 300, 0x100000),
    PropString("Filename", "", 0),
    PropString("Skin", "", 0),
    PropString("Skin2", "", 0),
    PropReal("R", 255, 0),
    PropReal("G", 255, 0),
    PropReal("B", 255, 0),
    PropReal("A", 255, 0),
};

}  // namespace

constinit ClassDef BaseClassDef =
    MakeClassDef<BaseClass>("BaseClass", nullptr, 0x0, nullptr, BaseClassProps);
constinit ClassDef EngineLightGroupDef = MakeClassDef<BaseClass>(
    "Engine_LightGroup", &BaseClassDef, 0x3, nullptr, EngineLightGroupProps);

namespace {

// The template argument is the C++ class behind the engine's name. WorldSection uses BaseClass
// itself and so differs from it only in name, parent, flags and property rows; the same holds for
// the other BaseClass definitions below.
constinit ClassDef WorldSectionDef =
    MakeClassDef<BaseClass>("WorldSection", &BaseClassDef, 0x2, nullptr, WorldSectionProps);
constinit ClassDef ContainerDef =
    MakeClassDef<Container>("Container", &BaseClassDef, 0x9, nullptr, ContainerProps);
constinit ClassDef SoundDef = MakeClassDef<Sound>("Sound", &BaseClassDef, 0x9, nullptr, SoundProps);
constinit ClassDef InsideDefDef =
    MakeClassDef<BaseClass>("InsideDef", &BaseClassDef, 0x2, nullptr, InsideDefProps);
constinit ClassDef OutsideDefDef =
    MakeClassDef<BaseClass>("OutsideDef", &BaseClassDef, 0x2, nullptr, OutsideDefProps);
constinit ClassDef FastApproxAreaDef =
    MakeClassDef<BaseClass>("FastApproxArea", &BaseClassDef, 0x2, nullptr, FastApproxAreaProps);
constinit ClassDef AmbientOverrideDef =
    MakeClassDef<BaseClass>("AmbientOverride", &BaseClassDef, 0x2, nullptr, AmbientOverrideProps);
// The hook function is passed, not called, so no hook is allocated here. Light, ObjectLight and
// DirLight share it because each has the Attenuation choice.
constinit ClassDef LightDef =
    MakeClassDef<BaseClass>("Light", &BaseClassDef, 0x2, CreateLightEditorHook, LightProps);
constinit ClassDef ObjectLightDef = MakeClassDef<BaseClass>(
    "ObjectLight", &BaseClassDef, 0x2, CreateLightEditorHook, ObjectLightProps);
constinit ClassDef DirLightDef =
    MakeClassDef<BaseClass>("DirLight", &BaseClassDef, 0x2, CreateLightEditorHook, DirLightProps);
constinit ClassDef StaticSunLightDef = MakeClassDef<StaticSunLight>(
    "StaticSunLight", &BaseClassDef, 0x8, nullptr, StaticSunLightProps);
constinit ClassDef DecalDef =
    MakeClassDef<BaseClass>("Decal", &BaseClassDef, 0x2, nullptr, DecalProps);
constinit ClassDef RenderGroupDef =
    MakeClassDef<BaseClass>("RenderGroup", &BaseClassDef, 0x2, nullptr, RenderGroupProps);
constinit ClassDef EdgeGeneratorDef =
    MakeClassDef<BaseClass>("EdgeGenerator", &BaseClassDef, 0x2, nullptr, EdgeGeneratorProps);
// Brush also runs on BaseClass, yet its flags are 0x8 and lack the 0x2 bit that the other
// definitions built on BaseClass have, BaseClass itself excepted.
constinit ClassDef BrushDef =
    MakeClassDef<BaseClass>("Brush", &BaseClassDef, 0x8, CreateBrushEditorHook, BrushProps);
constinit ClassDef DemoSkyWorldModelDef = MakeClassDef<DemoSkyWorldModel>(
    "DemoSkyWorldModel", &BaseClassDef, 0x18, nullptr, DemoSkyWorldModelProps);
constinit ClassDef SkyPointerDef =
    MakeClassDef<SkyPointer>("SkyPointer", &BaseClassDef, 0x8, nullptr, SkyPointerProps);
constinit ClassDef GenericObjectDef =
    MakeClassDef<GenericObject>("GenericObject", &BaseClassDef, 0x1, nullptr, GenericObjectProps);

// The links, in registration order.
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink BaseClassLink(&BaseClassDef);
// Moving a line in this group changes the order of the class list, whereas moving a definition
// above does not.
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink WorldSectionLink(&WorldSectionDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink ContainerLink(&ContainerDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink SoundLink(&SoundDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink InsideDefLink(&InsideDefDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink OutsideDefLink(&OutsideDefDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink FastApproxAreaLink(&FastApproxAreaDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink AmbientOverrideLink(&AmbientOverrideDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink LightLink(&LightDef);
// Linked between Light and ObjectLight, although its definition stands near the top beside
// BaseClassDef.
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink EngineLightGroupLink(&EngineLightGroupDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink ObjectLightLink(&ObjectLightDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink DirLightLink(&DirLightDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink StaticSunLightLink(&StaticSunLightDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink DecalLink(&DecalDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink RenderGroupLink(&RenderGroupDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink EdgeGeneratorLink(&EdgeGeneratorDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink BrushLink(&BrushDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink DemoSkyWorldModelLink(&DemoSkyWorldModelDef);
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink SkyPointerLink(&SkyPointerDef);
// The last link, and so the first class the engine receives; a link added below it would take that
// place.
STARTUP_ORDER(STARTUP_ENGINE_CLASSES) ClassLink GenericObjectLink(&GenericObjectDef);

}  // namespace
