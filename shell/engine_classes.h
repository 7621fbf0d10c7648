#pragma once
// The engine bridge's standard engine classes and their class definitions.
//
// BaseClass reads the placed properties into the creation record; WorldSection,
// InsideDef, OutsideDef, FastApproxArea, AmbientOverride, Light, Engine_LightGroup,
// ObjectLight, DirLight, Decal, RenderGroup, EdgeGenerator and Brush behave exactly as
// BaseClass; Container, Sound, StaticSunLight, DemoSkyWorldModel, SkyPointer and
// GenericObject add their own behaviour and then hand every message to BaseClass.

#include <cstdint>

#include "platform/engine/api/class_def.h"
#include "shell/engine_class_root.h"

class BaseClass : public EngineClassRoot {
public:
    // Message 0 (the creation record in data): an object type of 0 in the record
    // takes this object's type; with the float 1.0 or 2.0 the placed properties are
    // read into the record. Every message then goes to the aggregates; answers 1.
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

protected:
    // "Name", "Pos", "Rotation", "Flags", the flag booleans, "Filename",
    // "RenderGroup", "Skin" and "Skin0" to "Skin31", each written into the record
    // only when it is found.
    static void ReadPlacedProperties(EngineCreateRecord* record);
};

class Container : public BaseClass {
public:
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;
};

class Sound : public BaseClass {
public:
    static constexpr int kFilenameSize = 101;

    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    char filename[kFilenameSize] = {};
    float outerRadius = 0.0f;
    float innerRadius = 0.0f;
    uint8_t volume = 0;
    uint8_t ambient = 0;
    uint8_t priority = 0;
};

class StaticSunLight : public BaseClass {
public:
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    EngineVector innerColor;
    float brightScale = 0.0f;
    float objectBrightScale = 0.0f;
    float convertToAmbient = 0.0f;
};

class DemoSkyWorldModel : public BaseClass {
public:
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    EngineVector skyDims;
    float innerPercentX = 0.0f;
    float innerPercentY = 0.0f;
    float innerPercentZ = 0.0f;
    int32_t skyIndex = 0;

protected:
    // The sky's fields from the placed properties (float 1.0), else the defaults.
    void ReadSkyProperties(EngineCreateRecord* record, float value);
    // Defines the sky box around the object when no dimension is 0.
    void DefineSkyBox() const;
};

class SkyPointer : public DemoSkyWorldModel {
public:
    static constexpr int kSkyObjectNameSize = 100;

    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    char skyObjectName[kSkyObjectNameSize] = {};
};

class GenericObject : public BaseClass {
public:
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    float lightRadius = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

// Flags of the sky objects: in flag set 0 and in flag set 1.
inline constexpr uint32_t kSkyObjectFlag = 0x10000000;
inline constexpr uint32_t kSkyObjectFlag2 = 0x20;

// Class definitions other files refer to (parents).
extern ClassDef BaseClassDef;
extern ClassDef EngineLightGroupDef;
