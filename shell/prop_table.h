#pragma once
// Building blocks of the property tables and class definitions handed to the engine.
//
// Every property table starts with one extra record, a string property named
// "__NOPROP__!!" in double quotes; the class definition points past it, so a class
// without properties still has a valid table address.

#include <cstddef>
#include <cstdint>

#include "platform/engine/api/class_def.h"
#include "shell/engine_class_root.h"

inline constexpr const char* kNoPropName = "\"__NOPROP__!!\"";

constexpr PropDef NoProp() {
    return PropDef{kNoPropName, kPropString, {}, 0.0f, "", 0, {0, 0}};
}
constexpr PropDef PropString(const char* name, const char* value, uint32_t flags) {
    return PropDef{name, kPropString, {}, 0.0f, value, flags, {0, 0}};
}
constexpr PropDef PropVector(const char* name, float x, float y, float z, uint32_t flags) {
    return PropDef{name, kPropVector, {x, y, z}, 0.0f, nullptr, flags, {0, 0}};
}
constexpr PropDef PropColor(const char* name, float r, float g, float b, uint32_t flags) {
    return PropDef{name, kPropColor, {r, g, b}, 0.0f, nullptr, flags, {0, 0}};
}
constexpr PropDef PropReal(const char* name, float value, uint32_t flags) {
    return PropDef{name, kPropReal, {}, value, "", flags, {0, 0}};
}
constexpr PropDef PropBool(const char* name, bool value, uint32_t flags) {
    return PropDef{name, kPropBool, {}, value ? 1.0f : 0.0f, nullptr, flags, {0, 0}};
}
constexpr PropDef PropLong(const char* name, float value, uint32_t flags) {
    return PropDef{name, kPropLong, {}, value, nullptr, flags, {0, 0}};
}
constexpr PropDef PropRotation(const char* name, uint32_t flags) {
    return PropDef{name, kPropRotation, {}, 0.0f, nullptr, flags, {0, 0}};
}

// A class definition over a property table (its leading record not counted).
template <class T, std::size_t N>
constexpr ClassDef MakeClassDef(const char* name, ClassDef* parent, uint32_t flags,
                                EditorHookFactory hook, PropDef (&props)[N]) {
    return ClassDef{name,
                    parent,
                    flags,
                    ConstructEngineObject<T>,
                    DestructEngineObject,
                    hook,
                    static_cast<int32_t>(N - 1),
                    props + 1,
                    static_cast<uint32_t>(sizeof(T)),
                    {0, 0}};
}
