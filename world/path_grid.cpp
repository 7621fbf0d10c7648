#include "world/path_grid.h"

#include "foundation/wfile_base.h"

bool PathGridLoaded = false;
float PathCellScale = 0.0f;

namespace {

PathGrid* installedGrid = nullptr;

}  // namespace

PathGrid::~PathGrid() = default;

int32_t PathGrid::Load(WFileBase& stream) {
    if (!stream.IsOpen()) return 1;
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (stream.Read(bytes, 4) != 4) return 2;
    const int32_t version = static_cast<int32_t>(
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    if (version != kVersionA && version != kVersionB) return 2;
    return 0;
}

PathGrid& GlobalPathGrid() {
    static PathGrid holder;
    return installedGrid ? *installedGrid : holder;
}

void SetGlobalPathGrid(PathGrid* grid) {
    installedGrid = grid;
}
