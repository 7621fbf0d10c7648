#pragma once
// The world's path grid: the walkable cells characters move on, loaded from the
// world's ".path" file, with the hashed cell lookup, the spatial queries the world
// objects ask and the route search between two cells.
//
// Two scales meet here. Cell centres and radii are kept in world units; the grid's
// origin and cell sizes stay in file units (64 world units each), and a position a
// query receives in world units is divided by 64 before its cell indices are taken.
//
// Cell addresses are stable until the grid's cells are replaced. Whoever keeps a
// cell pointer across calls (a walker's cell, an occluder's cells) keeps the grid's
// generation with it and drops the pointer when the generation has moved on.

#include <cstdint>
#include <vector>

#include "foundation/dynarray.h"
#include "foundation/vec4.h"
#include "scene/pathfile/path_file.h"

class WFileBase;
struct PathRecord;

// A link to a reachable cell of the same grid, with the route search's step cost.
struct PathLink {
    PathRecord* target = nullptr;
    uint8_t cost = 0;
};

// One cell.
struct PathRecord {
    // Flag bit of a blocked cell; the other bits are kept as read.
    static constexpr uint8_t kBlocked = 16;

    uint8_t flags = 0;
    // The cell's position in the grid's cell array.
    int32_t index = 0;
    // The cell's integer indices along the three axes.
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    float carried = 1.0f;
    // World units.
    Vec4 centre;
    float radius = 0.0f;
    DynArray<PathLink> links;
    Vec4 carriedVector;

    bool IsBlocked() const { return (flags & kBlocked) != 0; }
    void SetBlocked(bool blocked) {
        flags = blocked ? static_cast<uint8_t>(flags | kBlocked)
                        : static_cast<uint8_t>(flags & ~kBlocked);
    }

    // Looking ahead along a direction: 0.0 when no linked neighbour lies within the
    // cone (cosine above the threshold, horizontally), -1.0 when neighbours lie
    // there and none is blocked, else the horizontal distance in world units to the
    // nearest blocked one.
    float BlockedDistanceInCone(const Vec4& direction, float cosineThreshold) const;
};

class PathGrid {
public:
    // Results of Load.
    static constexpr int32_t kLoaded = kPathFileRead;
    static constexpr int32_t kNotOpen = kPathFileNotOpen;
    static constexpr int32_t kBadVersion = kPathFileBadVersion;
    static constexpr int32_t kDamaged = kPathFileDamaged;

    // World units in one file unit.
    static constexpr float kWorldUnitsPerFileUnit = 64.0f;
    // The hash index: 4096 bucket slots, of which the hash uses 4095.
    static constexpr int kBucketSlots = 4096;
    static constexpr int kHashBuckets = 4095;

    PathGrid() = default;
    ~PathGrid() = default;
    PathGrid(const PathGrid&) = delete;
    PathGrid& operator=(const PathGrid&) = delete;

    // Reads a ".path" file: kNotOpen when the stream is not open, kBadVersion for a
    // version other than 1001 and 1002, kDamaged for a file that fails its checks
    // (see ValidatePathFile); on any of these the grid keeps what it had.
    int32_t Load(WFileBase& stream);
    // Replaces the grid with a file's content (which must have passed
    // ValidatePathFile): centres and radii scaled to world units, links resolved,
    // the hash index rebuilt, the generation advanced. The path list is kept as it is
    // only when it is empty; otherwise it is emptied, since it points at old cells.
    void Assign(const PathFile& file);
    // Releases every cell and list (the generation advances).
    void Clear();

    // The bucket of a cell's indices (0 to 4094).
    static int Bucket(int32_t ix, int32_t iy, int32_t iz);
    // The cell indices of a position in world units: floor, saturating at the int32
    // range; a NaN coordinate gives 0.
    void CellIndices(const Vec4& position, int32_t& ix, int32_t& iy, int32_t& iz) const;
    // The cell with exactly these indices, or null.
    PathRecord* FindCell(int32_t ix, int32_t iy, int32_t iz) const;
    // The walkable cell for a position (world units), or null when no cell is free.
    PathRecord* FindFreeCell(const Vec4& position) const;
    // The cell a walker at the position now occupies, starting from its previous
    // cell (or null); null only when the grid has no cells. A previous cell that is
    // not one of this grid's (one of the cells a reload replaced) counts as none and
    // is not read.
    PathRecord* TrackCell(PathRecord* previous, const Vec4& position) const;
    // Whether the cell is one of this grid's cells, told from its address alone, so
    // that a cell of a replaced grid is never read.
    bool HoldsCell(const PathRecord* cell) const;
    // Sets (set != 0) or clears the blocked flag of the cells within the radius
    // (world units) of the position. It visits no more offsets than the grid's extent
    // holds, or its cells when those are fewer, so any radius takes bounded time; a
    // NaN or negative radius marks nothing.
    void MarkSphere(const Vec4& position, float radius, int set);

    // The route search: 0 when a route was found (or start equals goal, or the goal
    // is blocked: then the path list is empty), 1 when there is none (also for a null
    // cell or one of another grid). The path list holds the route, start first. The
    // occluder standing on the start cell is lifted for the search and shown again.
    // The search reads the cells' links and centres from a compact copy made at the
    // first search after the cells were replaced (links and centres change only with
    // the cells); the blocked flags it reads from the cells at every search.
    int32_t Search(PathRecord* start, PathRecord* goal);
    // Search, then drops the first cell when the walker at the position (world
    // units) already stands past it.
    int32_t FindPath(const Vec4& position, PathRecord* start, PathRecord* goal);
    const DynArray<PathRecord*>& Path() const { return path_; }

    int CellCount() const { return cells_.Count(); }
    PathRecord* Cell(int index) { return &cells_[index]; }
    const PathRecord* Cell(int index) const { return &cells_[index]; }
    float VerticalCellSize() const { return verticalCellSize_; }
    float HorizontalCellSize() const { return horizontalCellSize_; }
    const Vec4& Origin() const { return origin_; }
    int32_t FileWord() const { return fileWord_; }
    const Vec4& FileVector(int which) const { return fileVectors_[which]; }
    // Advances each time the cells are replaced or released.
    uint32_t Generation() const { return generation_; }
    // The smallest and largest cell index held along an axis (0 x, 1 y, 2 z); both 0
    // when the grid has no cells.
    int32_t MinCellIndex(int axis) const { return minIndex_[axis]; }
    int32_t MaxCellIndex(int axis) const { return maxIndex_[axis]; }

private:
    // The route search's compact copy of the cells: per cell its centre and its
    // link pattern, the cell's links with their targets relative to the cell itself.
    // Cells of a regular grid share a handful of patterns, which stay in the cache,
    // so the search reads 16 bytes per cell where the cells with their separately
    // allocated link arrays take over 100.
    struct SearchCell {
        // World units.
        float x, y, z;
        uint32_t pattern;
    };
    struct SearchLink {
        // The target's index minus the cell's, modulo 2^32.
        uint32_t offset;
        uint8_t cost;
    };
    struct SearchForm {
        std::vector<SearchCell> cells;
        // Per pattern, and one past the last: the pattern's first link.
        std::vector<uint32_t> patternBegin;
        std::vector<SearchLink> links;
        bool built = false;
    };
    void BuildSearchForm();

    int32_t fileWord_ = 0;
    float verticalCellSize_ = 0.0f;
    float horizontalCellSize_ = 0.0f;
    Vec4 origin_;
    Vec4 fileVectors_[2];
    DynArray<DynArray<PathRecord*>> buckets_;
    DynArray<PathRecord> cells_;
    DynArray<PathRecord*> path_;
    SearchForm searchForm_;
    uint32_t generation_ = 0;
    int32_t minIndex_[3] = {0, 0, 0};
    int32_t maxIndex_[3] = {0, 0, 0};
};

// The one path grid of the game, empty until a location loads its grid file.
PathGrid& GlobalPathGrid();
