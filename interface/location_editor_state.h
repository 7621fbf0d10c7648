#pragma once
// The location editor's one state, shared by its keys and motion
// (location_editor.cpp) and by its console page and clicks
// (console_editor.cpp). Nothing outside the editor includes it.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "world/spot_record.h"

namespace location_editor {

struct EditorState {
    bool active = false;
    Atom selectionGroup;
    Atom selectionName;
    int32_t selectionIndex = 0;
    // The group and spot chosen on the editor page.
    Atom pageGroup;
    Atom pageSpotName;
    int32_t pageSpotIndex = 0;
    Atom category;
    bool categoryIsGroup = false;
    int32_t categoryCode = 0;
    Atom pageView;
    int32_t filter = -1;
    // The ids of every definition, listed at each reset.
    AtomArray classList;
    SpotTable undo;
    uint8_t motionMode = 0;
    uint8_t heldKey = 0;
    float step = 1.0f;
    // The world point last picked while the editor was active.
    Vec3 placePosition{0.0f, 0.0f, 0.0f};
};

EditorState& State();

}  // namespace location_editor
