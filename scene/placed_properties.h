#pragma once
// Typed readers of a placed object's world properties by name (case-insensitive):
// the property's value when it exists and is of the reader's kind, else the default.

#include <cstdint>

#include "foundation/vec4.h"
#include "shell/wobject.h"

inline bool HasProperty(const WObject& object, const char* name) {
    return object.FindProperty(name) != nullptr;
}

inline int32_t ReadIntProperty(const WObject& object, const char* name, int32_t fallback) {
    const PropertyValue* value = object.FindProperty(name);
    return value != nullptr ? value->GetInt(fallback) : fallback;
}

inline float ReadFloatProperty(const WObject& object, const char* name, float fallback) {
    const PropertyValue* value = object.FindProperty(name);
    return value != nullptr ? value->GetFloat(fallback) : fallback;
}

inline const char* ReadStringProperty(const WObject& object, const char* name,
                                      const char* fallback) {
    const PropertyValue* value = object.FindProperty(name);
    return value != nullptr ? value->GetString(fallback) : fallback;
}

inline Vec4 ReadVectorProperty(const WObject& object, const char* name, const Vec4& fallback) {
    const PropertyValue* value = object.FindProperty(name);
    return value != nullptr ? value->GetVector4(fallback) : fallback;
}
