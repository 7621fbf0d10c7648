/*
 * Supplies the world editor with the strings for the choice properties of lights and brushes. Both
 * hooks pass the request to ListChoices with their own constant table; it finds the property by
 * name and offers each string through AddListString, which appends to the caller's buffers and
 * advances the caller's count. A property without a list is answered with kEngineUnsupported,
 * while a matched one is answered with kEngineOk even if some strings did not fit.
 */
#include "shell/editor_hooks.h"

#include <strings.h>
#include <cstring>
#include <iterator>

namespace {

// One choice property: its name (matched without regard to case) and its strings.
struct ChoiceList {
    const char* property;
    const char* const* strings;
    std::size_t count;
};

constexpr const char* kAttenuations[] = {"D3D", "Linear", "Quartic"};
constexpr const char* kBrushTypes[] = {"Normal",     "SkyPortal", "Occluder", "RBSplitter",
                                       "RenderOnly", "Blocker",   "NonSolid", "ParticleBlocker"};
constexpr const char* kLightingModes[] = {"Flat", "Gouraud", "Lightmap", "ShadowMesh"};

constexpr ChoiceList kLightLists[] = {
    {"Attenuation", kAttenuations, std::size(kAttenuations)},
};
constexpr ChoiceList kBrushLists[] = {
    {"Type", kBrushTypes, std::size(kBrushTypes)},
    {"Lighting", kLightingModes, std::size(kLightingModes)},
};

// The array reference lets N be deduced from the table passed, so a new row needs no separate
// count.
template <std::size_t N>
uint32_t ListChoices(const ChoiceList (&lists)[N], const char* propName, char** strings,
                     uint32_t* count, uint32_t maxCount, uint32_t maxLength) {
    if (strings == nullptr || count == nullptr || propName == nullptr) return kEngineUnsupported;
    for (const ChoiceList& list : lists) {
        if (strcasecmp(list.property, propName) != 0) continue;
        for (std::size_t i = 0; i < list.count; ++i) {
            AddListString(strings, count, maxCount, maxLength, list.strings[i]);
        }
        return kEngineOk;
    }
    return kEngineUnsupported;
}

}  // namespace

void AddListString(char** strings, uint32_t* count, uint32_t maxCount, uint32_t maxLength,
                   const char* text) {
    if (strings == nullptr || count == nullptr || text == nullptr) return;
    std::size_t length = std::strlen(text);
    // With maxLength 7, "Linear" (6 characters) fits but "Quartic" (7) does not, as the terminator
    // needs a byte. With maxCount 4, at most three slots are filled.
    if (length >= maxLength || *count + 1 >= maxCount) return;
    std::memcpy(strings[*count], text, length + 1);
    ++*count;
}

uint32_t LightEditorHook::ListStrings(const char*, const char* propName, char** strings,
                                      uint32_t* count, uint32_t maxCount, uint32_t maxLength) {
    return ListChoices(kLightLists, propName, strings, count, maxCount, maxLength);
}

uint32_t BrushEditorHook::ListStrings(const char*, const char* propName, char** strings,
                                      uint32_t* count, uint32_t maxCount, uint32_t maxLength) {
    return ListChoices(kBrushLists, propName, strings, count, maxCount, maxLength);
}

// Each call allocates a new hook, and nothing here deletes it.
EditorHook* CreateLightEditorHook() {
    return new LightEditorHook;
}

EditorHook* CreateBrushEditorHook() {
    return new BrushEditorHook;
}
