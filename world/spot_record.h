#pragma once
// SpotRecord: one named place of a location's spot table, where an object of
// the location stands: {group, name, index} identify it; position is relative
// to the location's origin, orientation in degrees. Copying shares the filter.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"

struct SpotRecord {
    Atom group;
    Atom name;
    int32_t index = 0;
    // Further names under which the spot may be chosen.
    AtomArray filter;
    Vec3 position;
    Vec3 orientation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

using SpotTable = SharedArray<SpotRecord, 16>;

// A spot as its group names it: {name, index}; name -1 for none.
struct SpotChoice {
    Atom name;
    int32_t index = 0;
};

using SpotChoiceList = SharedArray<SpotChoice, 8>;
