#pragma once
// The string list that an engine class's world-editor hook offers for a property,
// asked as the world editor asks: into slots of `maxLength` bytes, at most
// `maxCount` of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/api/class_def.h"

namespace test_support {

struct EditorHookStrings {
    uint32_t result = 0;  // what ListStrings answered
    std::vector<std::string> strings;
};

inline EditorHookStrings ListEditorHookStrings(const ClassDef& engineClass, const char* property,
                                               uint32_t maxCount = 200, uint32_t maxLength = 64) {
    EditorHookStrings list;
    std::unique_ptr<EditorHook> hook(engineClass.editorHook());
    std::vector<std::vector<char>> storage(maxCount, std::vector<char>(maxLength));
    std::vector<char*> slots;
    for (auto& slot : storage)
        slots.push_back(slot.data());
    uint32_t count = 0;
    list.result = hook->ListStrings("", property, slots.data(), &count, maxCount, maxLength);
    for (uint32_t i = 0; i < count && i < maxCount; ++i)
        list.strings.emplace_back(slots[i]);
    return list;
}

}  // namespace test_support
