#pragma once
// Properties of placed objects as the stand-in engine keeps them: read from a world
// file, or taken from a class's property table as the world editor would have
// written them, and handed to the module through the property readers.

#include <optional>
#include <string>

#include "platform/engine/api/class_def.h"
#include "platform/engine/api/engine_types.h"

namespace platform::engine {

struct WorldProperty {
    std::string name;
    // kPropString, kPropVector, kPropColor, kPropReal, kPropBool, kPropLong or
    // kPropRotation; the value is in the member of that type.
    uint16_t type = kPropString;
    std::string text;
    EngineVector vector;
    EngineRotation rotation;
    float real = 0.0f;
    int32_t longValue = 0;
    bool boolValue = false;
};

// Fills every form of the generic record from the property: the text of a number,
// the truncated long of a real, the truth of a number or of "true", and so on.
void ToGeneric(const WorldProperty& property, GenericProp* out);

// The property of that name (without regard to case) in the class's table or its
// parents' tables, with the table's default; nothing when no table defines it.
std::optional<WorldProperty> DefaultProperty(const ClassDef* engineClass, const char* name);

// The quaternion product a * b.
EngineRotation MultiplyRotations(const EngineRotation& a, const EngineRotation& b);

// The rotation of three angles in degrees: roll about z, then pitch about x, then
// yaw about y.
EngineRotation EulerDegreesToRotation(float pitch, float yaw, float roll);

}  // namespace platform::engine
