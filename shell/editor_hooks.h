#pragma once
// The world editor's hooks of the light classes and of Brush: string lists for
// their choice properties.

#include <cstdint>

#include "platform/engine/api/class_def.h"

// Offers a string: copied into the next slot only when it is shorter than maxLength
// and count + 1 stays below maxCount; otherwise skipped.
void AddListString(char** strings, uint32_t* count, uint32_t maxCount, uint32_t maxLength,
                   const char* text);

// Light, ObjectLight, DirLight: "Attenuation" offers "D3D", "Linear", "Quartic".
class LightEditorHook final : public EditorHook {
public:
    uint32_t ListStrings(const char* resourcePath, const char* propName, char** strings,
                         uint32_t* count, uint32_t maxCount, uint32_t maxLength) override;
};

// Brush: "Type" offers the brush types, "Lighting" the lighting modes.
class BrushEditorHook final : public EditorHook {
public:
    uint32_t ListStrings(const char* resourcePath, const char* propName, char** strings,
                         uint32_t* count, uint32_t maxCount, uint32_t maxLength) override;
};

EditorHook* CreateLightEditorHook();
EditorHook* CreateBrushEditorHook();
