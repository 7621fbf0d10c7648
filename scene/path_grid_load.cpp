#include "foundation/wfile_base.h"
#include "scene/path_grid.h"

// The file is read whole into plain data first, so that a file that turns out to be
// damaged halfway leaves the grid as it was; only a good file replaces the cells.
int32_t PathGrid::Load(WFileBase& stream) {
    PathFile file;
    const int32_t result = ReadPathFile(stream, file);
    if (result != kPathFileRead) return result;
    Assign(file);
    return kLoaded;
}
