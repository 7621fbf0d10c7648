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

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/vec4.h"

class WFileBase;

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

// Results of reading a grid file; PathGrid::Load answers the same values.
constexpr int32_t kPathFileRead = 0;
constexpr int32_t kPathFileNotOpen = 1;
// The version word is neither 1001 nor 1002 (nothing after it was read).
constexpr int32_t kPathFileBadVersion = 2;
// The file ends early or fails the checks of ValidatePathFile.
constexpr int32_t kPathFileDamaged = 3;

// Stored sizes: the header, and a cell record without its links.
constexpr size_t kPathFileHeaderBytes = 68;
constexpr size_t kPathCellBytes1001 = 37;
constexpr size_t kPathCellBytes1002 = 53;
constexpr size_t kPathLinkBytes1001 = 8;
constexpr size_t kPathLinkBytes1002 = 5;
// The link count is stored as an int16.
constexpr int32_t kPathMaxLinks = 32767;

// What a read found besides the cells: why a file was refused, and what the game
// passes over without a word and the data tool mentions: the bytes after the last
// cell and the cells whose link count was negative.
struct PathFileReport {
    std::string problem;
    size_t trailingBytes = 0;
    size_t negativeLinkCounts = 0;
};

// The cost byte of a version-1001 link cost: the low 8 bits of trunc(cost x 51.2)
// (2.5 gives 128, 5.0 wraps to 0; a cost that is not finite gives 0).
uint8_t PathLinkCostByte(float cost);

// Reads a grid file from an open file: the version word first (kPathFileBadVersion
// before anything else is read), then the rest of the file in blocks, parsed as
// ParsePathFile does. kPathFileNotOpen when the stream is not open. `file` is
// filled only when the answer is kPathFileRead.
//
// The reader takes a WFileBase because that is what the location opens grid files
// through (the engine's file service) and it can tell an unopened file from an
// empty one.
int32_t ReadPathFile(WFileBase& stream, PathFile& file, PathFileReport* report = nullptr);

// Parses a whole grid file held in memory. Every count is checked against the bytes
// that remain before anything is allocated for it, so the work and the memory are
// linear in the size. A negative link count reads no links and leaves the cell
// without any, as the game has always read it; everything else that breaks the
// layout or ValidatePathFile answers kPathFileDamaged. `file` is filled only when
// the answer is kPathFileRead.
int32_t ParsePathFile(const uint8_t* bytes, size_t size, PathFile& file,
                      PathFileReport* report = nullptr);

// The checks a grid takes a file's cells on: version 1001 or 1002, cell sizes finite
// and positive, each cell's index equal to its position, every link target inside
// the cell array, at most kPathMaxLinks links per cell. False with the first fault
// in `problem`.
bool ValidatePathFile(const PathFile& file, std::string* problem = nullptr);

// The stored form of a file that passes ValidatePathFile (false, with the reason,
// and `bytes` untouched otherwise). Version 1001 stores each link's fileCost when
// its cost byte gives that link's cost, else a cost that does; version 1002 the cost
// byte.
bool WritePathFile(const PathFile& file, std::vector<uint8_t>& bytes,
                   std::string* problem = nullptr);
