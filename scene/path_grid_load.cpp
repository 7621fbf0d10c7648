#include "foundation/wfile_base.h"
#include "scene/path_grid.h"

// For now only the version word is read; a known version answers kLoaded and
// leaves the cells as they are.
int32_t PathGrid::Load(WFileBase& stream) {
    if (!stream.IsOpen()) return kNotOpen;
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (stream.Read(bytes, 4) != 4) return kBadVersion;
    const int32_t version = static_cast<int32_t>(
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    if (version != PathFile::kVersion1001 && version != PathFile::kVersion1002) return kBadVersion;
    return kLoaded;
}
