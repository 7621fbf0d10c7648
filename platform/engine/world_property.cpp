/*
 * Converts typed properties into the generic record, looks up property defaults in class tables,
 * and builds the quaternions used for rotations. ToGeneric fills the forms that suit the
 * property's type and, for the known types other than strings, also prints the value as text.
 * DefaultProperty climbs from a class to its parents and copies the first matching table entry
 * into a property.
 */
#include "platform/engine/world_property.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/float_to_int.h"

namespace platform::engine {

namespace {

EngineRotation AboutAxis(float x, float y, float z, float degrees) {
    // Quaternions use half the angle, hence 360 and not 180: 90 degrees gives pi/4, so s and w are
    // both about 0.7071. The axis must have length 1 for the result to be a unit quaternion.
    double half = degrees * 3.14159265358979323846 / 360.0;
    float s = static_cast<float>(std::sin(half));
    return EngineRotation{x * s, y * s, z * s, static_cast<float>(std::cos(half))};
}

}  // namespace

// The order of the factors matters: a * b applied to a vector turns it by b first and then by a.
EngineRotation MultiplyRotations(const EngineRotation& a, const EngineRotation& b) {
    EngineRotation r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return r;
}

EngineRotation EulerDegreesToRotation(float pitch, float yaw, float roll) {
    // With pitch and roll 0 their factors are the identity (0, 0, 0, 1), so a yaw of 90 gives
    // about (0, 0.7071, 0, 0.7071).
    EngineRotation q = MultiplyRotations(AboutAxis(0, 1, 0, yaw), AboutAxis(1, 0, 0, pitch));
    return MultiplyRotations(q, AboutAxis(0, 0, 1, roll));
}

void ToGeneric(const WorldProperty& property, GenericProp* out) {
    *out = GenericProp();
    // Starts zeroed, so a property of an unlisted type ends with an empty string.
    char text[GenericProp::kStringSize] = {};
    switch (property.type) {
        case kPropString:
            CopyBounded(out->string, sizeof(out->string), property.text.c_str());
            out->longValue = std::atoi(property.text.c_str());
            out->realValue = static_cast<float>(std::atof(property.text.c_str()));
            // The truth follows the integer form, not the real one: "12abc" gives 12 and true,
            // while "0.5" gives the long 0, the real 0.5 and false.
            out->boolValue = strcasecmp(property.text.c_str(), "true") == 0 || out->longValue != 0;
            // Leaves early because the copy at the end would overwrite the string with the empty
            // text buffer.
            return;
        case kPropVector:
        case kPropColor:
            out->vector = out->color = property.vector;
            std::snprintf(text, sizeof(text), "%g %g %g", property.vector.x, property.vector.y,
                          property.vector.z);
            break;
        case kPropRotation:
            out->rotation = property.rotation;
            std::snprintf(text, sizeof(text), "%g %g %g %g", property.rotation.x,
                          property.rotation.y, property.rotation.z, property.rotation.w);
            break;
        case kPropReal:
            out->realValue = property.real;
            // Casting a float outside the int32 range is undefined, so it is clamped first;
            // 2147483520 is the largest float below 2^31. So 3e9 becomes 2147483520, and -2.7
            // becomes -2.
            out->longValue = static_cast<int32_t>(
                std::fmax(std::fmin(property.real, 2147483520.0f), -2147483648.0f));
            out->boolValue = property.real != 0.0f;
            std::snprintf(text, sizeof(text), "%g", property.real);
            break;
        case kPropLong:
            out->longValue = property.longValue;
            // A float holds whole numbers exactly only up to 2^24, so 16777217 becomes 16777216
            // here, while the long and the text stay exact.
            out->realValue = static_cast<float>(property.longValue);
            out->boolValue = property.longValue != 0;
            std::snprintf(text, sizeof(text), "%d", property.longValue);
            break;
        case kPropBool:
            out->boolValue = property.boolValue;
            out->longValue = property.boolValue ? 1 : 0;
            out->realValue = property.boolValue ? 1.0f : 0.0f;
            std::snprintf(text, sizeof(text), "%s", property.boolValue ? "true" : "false");
            break;
        default:
            break;
    }
    CopyBounded(out->string, sizeof(out->string), text);
}

std::optional<WorldProperty> DefaultProperty(const ClassDef* engineClass, const char* name) {
    if (name == nullptr) return std::nullopt;
    // The class's own table is searched before its parents', so a redefined property hides the
    // inherited one.
    for (const ClassDef* c = engineClass; c != nullptr; c = c->parent) {
        for (int32_t i = 0; i < c->propCount; ++i) {
            const PropDef& def = c->props[i];
            if (def.name == nullptr || strcasecmp(def.name, name) != 0) continue;
            WorldProperty property;
            // Takes the table's spelling of the name, which may differ in case from the one asked
            // for.
            property.name = def.name;
            property.type = def.type;
            // A null default becomes empty text, since a std::string must not be built from a null
            // pointer.
            property.text = def.defaultString != nullptr ? def.defaultString : "";
            property.vector = def.defaultVector;
            property.real = def.defaultReal;
            property.longValue = FloatToInt(def.defaultReal);
            property.boolValue = def.defaultReal != 0.0f;
            return property;
        }
    }
    return std::nullopt;
}

}  // namespace platform::engine
