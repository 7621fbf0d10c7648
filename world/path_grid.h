#pragma once
// The one path grid of the game and its state. The grid's cells, its file
// format and its searches belong to the scene plugins; this holder keeps what
// the world objects need of it: loading a ".path" file into the grid, the cell
// size, and whether a grid was loaded for the current world.

#include <cstdint>

class WFileBase;

class PathGrid {
public:
    // The ".path" versions the grid reads.
    static constexpr int32_t kVersionA = 1001;
    static constexpr int32_t kVersionB = 1002;

    PathGrid() = default;
    virtual ~PathGrid();
    PathGrid(const PathGrid&) = delete;
    PathGrid& operator=(const PathGrid&) = delete;

    // Reads a ".path" file: 1 when the stream is not open, 2 for a version
    // other than 1001 or 1002. This holder reads the version word only and
    // answers 0 for a known version; the scene plugins' grid reads the cells
    // and the cell size.
    virtual int32_t Load(WFileBase& stream);
    // The grid's cell size (0 until a grid with cells is loaded).
    float CellSize() const { return cellSize_; }

protected:
    float cellSize_ = 0.0f;
};

// The global grid: a plain holder until the scene plugins install theirs
// (owned by the caller; null puts the holder back).
PathGrid& GlobalPathGrid();
void SetGlobalPathGrid(PathGrid* grid);

// A grid file was loaded for the current world.
extern bool PathGridLoaded;
// The grid's cell size x 192.0, set at each load.
extern float PathCellScale;
