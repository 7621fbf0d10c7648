/*
 * Builds and releases the grid's cell storage and answers exact lookups by cell index. Assign
 * copies the file's cells into one array, then points links and hash buckets straight into it, so
 * links, buckets and route hold addresses that live only as long as that array. FindCell goes
 * through Bucket, the same function Assign files cells with, so both must agree on the hash.
 */
#include "scene/path_grid.h"

#include <cstdlib>

PathGrid& GlobalPathGrid() {
    static PathGrid grid;
    return grid;
}

int PathGrid::Bucket(int32_t ix, int32_t iy, int32_t iz) {
    // The hash wraps in 32-bit signed arithmetic; computed unsigned to keep the
    // wrap defined.
    const auto ux = static_cast<uint32_t>(ix);
    const auto uy = static_cast<uint32_t>(iy);
    const auto uz = static_cast<uint32_t>(iz);
    // Indices (1, 2, 3) give 6 + 468 + 123 + 372 = 969, which is also the bucket. (1, 0, 0) and
    // (-1, 0, 0) both land in 123, so a bucket can mix cells.
    const uint32_t h = ux * uy * uz + 234u * uy + 123u * ux + 124u * uz;
    // |h| with -2^31 counting as 2^31.
    const uint32_t magnitude = (h & 0x80000000u) != 0 ? 0u - h : h;
    return static_cast<int>(magnitude % static_cast<uint32_t>(kHashBuckets));
}

PathRecord* PathGrid::FindCell(int32_t ix, int32_t iy, int32_t iz) const {
    // A grid never assigned, or cleared, has no buckets to index.
    if (buckets_.Count() != kBucketSlots) return nullptr;
    const DynArray<PathRecord*>& bucket = buckets_[Bucket(ix, iy, iz)];
    for (PathRecord* cell : bucket) {
        // Cells sharing all three indices resolve to the earliest in the array, since buckets are
        // filled in array order.
        if (cell->x == ix && cell->y == iy && cell->z == iz) return cell;
    }
    return nullptr;
}

void PathGrid::Assign(const PathFile& file) {
    // Every pointer into the old cells goes first: the route, the index, the cells.
    path_.Release();
    buckets_.Release();
    cells_.Release();
    searchForm_ = SearchForm();

    fileWord_ = file.fileWord;
    verticalCellSize_ = file.verticalCellSize;
    horizontalCellSize_ = file.horizontalCellSize;
    origin_ = file.origin;
    fileVectors_[0] = file.fileVectors[0];
    fileVectors_[1] = file.fileVectors[1];

    const int n = static_cast<int>(file.cells.size());
    // Sized once, up front: links may target cells not yet filled, and a later resize could move
    // the cells.
    cells_.Resize(n);
    for (int i = 0; i < n; ++i) {
        const PathFileCell& source = file.cells[static_cast<size_t>(i)];
        PathRecord& cell = cells_[i];
        cell.flags = source.flags;
        cell.index = source.index;
        cell.x = source.x;
        cell.y = source.y;
        cell.z = source.z;
        cell.carried = source.carried;
        cell.radius = source.radius * kWorldUnitsPerFileUnit;
        cell.centre =
            Vec4(source.centre.x * kWorldUnitsPerFileUnit, source.centre.y * kWorldUnitsPerFileUnit,
                 source.centre.z * kWorldUnitsPerFileUnit, source.centre.w);
        cell.carriedVector = source.carriedVector;
        const int m = static_cast<int>(source.links.size());
        cell.links.Resize(m);
        for (int k = 0; k < m; ++k) {
            const PathFileLink& link = source.links[static_cast<size_t>(k)];
            // The file passed its checks: every target lies inside the cell array.
            cell.links[k].target = &cells_[link.target];
            cell.links[k].cost = link.cost;
        }
    }

    buckets_.Resize(kBucketSlots);
    for (int axis = 0; axis < 3; ++axis) {
        // Inverted extremes let the first cell set both bounds.
        minIndex_[axis] = n > 0 ? INT16_MAX : 0;
        maxIndex_[axis] = n > 0 ? INT16_MIN : 0;
    }
    for (PathRecord& cell : cells_) {
        buckets_[Bucket(cell.x, cell.y, cell.z)].Add(&cell);
        const int32_t indices[3] = {cell.x, cell.y, cell.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (indices[axis] < minIndex_[axis]) minIndex_[axis] = indices[axis];
            if (indices[axis] > maxIndex_[axis]) maxIndex_[axis] = indices[axis];
        }
    }
    ++generation_;
}

// Cell sizes, origin and the file's own values keep their last contents.
void PathGrid::Clear() {
    path_.Release();
    buckets_.Release();
    cells_.Release();
    searchForm_ = SearchForm();
    for (int axis = 0; axis < 3; ++axis)
        minIndex_[axis] = maxIndex_[axis] = 0;
    ++generation_;
}
