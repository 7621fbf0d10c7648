#pragma once
// Grids for the path tests, built as grid files in memory and handed to
// PathGrid::Assign.

#include <cstdint>
#include <utility>
#include <vector>

#include "scene/path_grid.h"

namespace path_test {

// A cell at the indices with its centre in world units.
inline PathFileCell Cell(int16_t x, int16_t y, int16_t z, float cx, float cy, float cz) {
    PathFileCell cell;
    cell.x = x;
    cell.y = y;
    cell.z = z;
    cell.centre = Vec4(cx / PathGrid::kWorldUnitsPerFileUnit, cy / PathGrid::kWorldUnitsPerFileUnit,
                       cz / PathGrid::kWorldUnitsPerFileUnit, 1.0f);
    cell.radius = 0.5f;
    return cell;
}

inline void Link(PathFile& file, int from, int to, uint8_t cost) {
    PathFileLink link;
    link.cost = cost;
    link.target = to;
    file.cells[static_cast<size_t>(from)].links.push_back(link);
}

// Numbers the cells by their positions.
inline void Number(PathFile& file) {
    for (size_t i = 0; i < file.cells.size(); ++i)
        file.cells[i].index = static_cast<int32_t>(i);
}

// A flat grid of width x depth cells at y index 0, cell (x, z) at position
// z * width + x, with the given horizontal cell size in file units (the vertical one
// is 1): centres at the middle of their cells. Each cell links its neighbours (the
// diagonal ones too when asked) in the order dx = -1..1 outer, dz = -1..1 inner, with
// the straight and the diagonal cost.
inline PathFile FlatGrid(int width, int depth, float cellSize, bool diagonals,
                         uint8_t straightCost = 10, uint8_t diagonalCost = 14) {
    PathFile file;
    file.horizontalCellSize = cellSize;
    file.verticalCellSize = 1.0f;
    const float world = cellSize * PathGrid::kWorldUnitsPerFileUnit;
    for (int z = 0; z < depth; ++z) {
        for (int x = 0; x < width; ++x) {
            file.cells.push_back(Cell(static_cast<int16_t>(x), 0, static_cast<int16_t>(z),
                                      (static_cast<float>(x) + 0.5f) * world, 32.0f,
                                      (static_cast<float>(z) + 0.5f) * world));
        }
    }
    Number(file);
    for (int z = 0; z < depth; ++z) {
        for (int x = 0; x < width; ++x) {
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dz = -1; dz <= 1; ++dz) {
                    if (dx == 0 && dz == 0) continue;
                    const bool diagonal = dx != 0 && dz != 0;
                    if (diagonal && !diagonals) continue;
                    const int nx = x + dx;
                    const int nz = z + dz;
                    if (nx < 0 || nx >= width || nz < 0 || nz >= depth) continue;
                    Link(file, z * width + x, nz * width + nx,
                         diagonal ? diagonalCost : straightCost);
                }
            }
        }
    }
    return file;
}

// The centre of cell (x, z) of a FlatGrid, in world units.
inline Vec4 FlatCentre(int x, int z, float cellSize) {
    const float world = cellSize * PathGrid::kWorldUnitsPerFileUnit;
    return Vec4((static_cast<float>(x) + 0.5f) * world, 32.0f,
                (static_cast<float>(z) + 0.5f) * world, 1.0f);
}

}  // namespace path_test
