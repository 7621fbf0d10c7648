#pragma once
// The path grid file "worlds/<name>.path" as plain data: the header and every cell
// record as the file stores them (file units, link targets as cell indices), with
// the reader, the checks a file must pass before a grid takes it, and the writer.
// The world's grid (scene/path_grid.h) loads through this, and the data tool prints
// and writes grid files with it.
//
// Layout (little-endian): a 68-byte header (version, file word, vertical and
// horizontal cell size, origin, two further vectors, cell count), then per cell:
// flags u8, index i32, x/y/z i16, carried value f32, radius f32, centre 4 x f32,
// the carried vector 4 x f32 (version 1002 only), link count i16, then the links:
// 1002: cost u8 + target i32; 1001: cost f32 + target i32, the stored cost being
// the low 8 bits of trunc(cost x 51.2).

#include <cstdint>
#include <vector>

#include "foundation/vec4.h"

class Stream;

struct PathFileLink {
    // The cost byte the grid uses (0 to 255).
    uint8_t cost = 0;
    // The cost as a version-1001 file stores it (a float); 0 for version 1002.
    float fileCost = 0.0f;
    int32_t target = 0;
};

struct PathFileCell {
    uint8_t flags = 0;
    int32_t index = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    float carried = 1.0f;
    // File units, as stored.
    float radius = 0.0f;
    Vec4 centre;
    // Version 1002 only.
    Vec4 carriedVector;
    std::vector<PathFileLink> links;
};

struct PathFile {
    static constexpr int32_t kVersion1001 = 1001;
    static constexpr int32_t kVersion1002 = 1002;

    int32_t version = kVersion1002;
    int32_t fileWord = 0;
    float verticalCellSize = 1.0f;
    float horizontalCellSize = 1.0f;
    Vec4 origin;
    Vec4 fileVectors[2];
    std::vector<PathFileCell> cells;
};
