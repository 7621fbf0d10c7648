// The path grid's spatial queries: the cell indices of a position, the walkable cell
// for a position, the cell a walker occupies, the marking of a sphere and the
// look-ahead for blocked neighbours.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "scene/path_grid.h"

namespace {

// floor(value) as an int32, saturating at the int32 range; NaN gives 0.
int32_t FloorToInt32(float value) {
    if (std::isnan(value)) return 0;
    const float floored = std::floor(value);
    if (floored >= 2147483648.0f) return INT32_MAX;
    if (floored < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(floored);
}

// The cell with these indices; indices beyond the int16 range hold no cell (and
// the offsets that callers add to an int32 cannot overflow here).
PathRecord* Probe(const PathGrid& grid, int64_t ix, int64_t iy, int64_t iz) {
    if (ix < INT16_MIN || ix > INT16_MAX || iy < INT16_MIN || iy > INT16_MAX || iz < INT16_MIN ||
        iz > INT16_MAX)
        return nullptr;
    return grid.FindCell(static_cast<int32_t>(ix), static_cast<int32_t>(iy),
                         static_cast<int32_t>(iz));
}

PathRecord* ProbeFree(const PathGrid& grid, int64_t ix, int64_t iy, int64_t iz) {
    PathRecord* cell = Probe(grid, ix, iy, iz);
    return cell != nullptr && !cell->IsBlocked() ? cell : nullptr;
}

float Squared3(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void PathGrid::CellIndices(const Vec4& position, int32_t& ix, int32_t& iy, int32_t& iz) const {
    const float qx = position.x / kWorldUnitsPerFileUnit;
    const float qy = position.y / kWorldUnitsPerFileUnit;
    const float qz = position.z / kWorldUnitsPerFileUnit;
    ix = FloorToInt32((qx - origin_.x) / horizontalCellSize_);
    iy = FloorToInt32((qy - origin_.y) / verticalCellSize_);
    iz = FloorToInt32((qz - origin_.z) / horizontalCellSize_);
}

PathRecord* PathGrid::FindFreeCell(const Vec4& position) const {
    if (cells_.IsEmpty()) return nullptr;
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t cz = 0;
    CellIndices(position, cx, cy, cz);
    const int64_t ix = cx;
    const int64_t iy = cy;
    const int64_t iz = cz;

    // The own column first: the cell itself, below, above.
    for (const int64_t dy : {0, -1, 1}) {
        if (PathRecord* cell = ProbeFree(*this, ix, iy + dy, iz)) return cell;
    }
    // The eight columns around it, each at the same height, below and above.
    for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dz = -1; dz <= 1; ++dz) {
            if (dx == 0 && dz == 0) continue;
            for (const int64_t dy : {0, -1, 1}) {
                if (PathRecord* cell = ProbeFree(*this, ix + dx, iy + dy, iz + dz)) return cell;
            }
        }
    }
    // Further down and up the own column.
    for (const int64_t dy : {-2, 2, -3, 3, -4, 4}) {
        if (PathRecord* cell = ProbeFree(*this, ix, iy + dy, iz)) return cell;
    }

    // The nearest unblocked cell of all; the first in array order among equals.
    const PathRecord* best = nullptr;
    float bestDistance = 0.0f;
    for (const PathRecord& cell : cells_) {
        if (cell.IsBlocked()) continue;
        const float distance = Squared3(cell.centre, position);
        if (best == nullptr || distance < bestDistance) {
            best = &cell;
            bestDistance = distance;
        }
    }
    return const_cast<PathRecord*>(best);
}

bool PathGrid::HoldsCell(const PathRecord* cell) const {
    if (cell == nullptr || cells_.IsEmpty()) return false;
    const PathRecord* first = &cells_[0];
    const std::less<const PathRecord*> before;
    if (before(cell, first) || !before(cell, first + cells_.Count())) return false;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(cell) - reinterpret_cast<uintptr_t>(first);
    return offset % sizeof(PathRecord) == 0;
}

PathRecord* PathGrid::TrackCell(PathRecord* previous, const Vec4& position) const {
    if (cells_.IsEmpty()) return nullptr;
    if (!HoldsCell(previous)) return FindFreeCell(position);

    const float hx = position.x - previous->centre.x;
    const float hz = position.z - previous->centre.z;
    if (hx * hx + hz * hz < 400.0f) return previous;

    PathRecord* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const PathLink& link : previous->links) {
        const float distance = Squared3(link.target->centre, position);
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = link.target;
            nearestDistance = distance;
        }
    }
    // The stored size in file units against a squared distance in world units, as the
    // walkers were tuned with.
    if (nearest != nullptr && nearestDistance <= 4.0f * horizontalCellSize_ * horizontalCellSize_)
        return nearest;
    return FindFreeCell(position);
}

void PathGrid::MarkSphere(const Vec4& position, float radius, int set) {
    if (cells_.IsEmpty()) return;
    // The radius in file units, and the offsets counted in cells: one cell is taken
    // as one file unit. A NaN radius marks nothing (no offset passes the test).
    const float fileRadius = radius / kWorldUnitsPerFileUnit;
    if (std::isnan(fileRadius) || fileRadius < 0.0f) return;
    const double r2 = static_cast<double>(fileRadius) * static_cast<double>(fileRadius);
    // The reach in cells; past any index distance two int32 indices can have, a
    // larger one changes nothing.
    const double ceiling = std::ceil(static_cast<double>(fileRadius));
    const int64_t reach = ceiling > 1e12 ? INT64_C(1000000000000) : static_cast<int64_t>(ceiling);
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t cz = 0;
    CellIndices(position, cx, cy, cz);
    const int64_t centre[3] = {cx, cy, cz};
    const bool block = set != 0;

    // Offsets that can reach a held cell: the radius clipped to the grid's extent.
    int64_t low[3];
    int64_t high[3];
    double boxCells = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::max<int64_t>(-reach, minIndex_[axis] - centre[axis]);
        high[axis] = std::min<int64_t>(reach, maxIndex_[axis] - centre[axis]);
        if (low[axis] > high[axis]) return;
        boxCells *= static_cast<double>(high[axis] - low[axis] + 1);
    }

    auto inside = [&](int64_t dx, int64_t dy, int64_t dz) {
        const double d2 = static_cast<double>(dx * dx) + static_cast<double>(dy * dy) +
                          static_cast<double>(dz * dz);
        return d2 <= r2;
    };

    if (boxCells > static_cast<double>(cells_.Count())) {
        // Fewer cells than offsets: test every cell instead.
        for (PathRecord& cell : cells_) {
            const int64_t dx = cell.x - centre[0];
            const int64_t dy = cell.y - centre[1];
            const int64_t dz = cell.z - centre[2];
            if (dx < low[0] || dx > high[0] || dy < low[1] || dy > high[1] || dz < low[2] ||
                dz > high[2])
                continue;
            if (inside(dx, dy, dz)) cell.SetBlocked(block);
        }
        return;
    }
    for (int64_t dx = low[0]; dx <= high[0]; ++dx) {
        for (int64_t dy = low[1]; dy <= high[1]; ++dy) {
            for (int64_t dz = low[2]; dz <= high[2]; ++dz) {
                if (!inside(dx, dy, dz)) continue;
                PathRecord* cell = Probe(*this, centre[0] + dx, centre[1] + dy, centre[2] + dz);
                if (cell != nullptr) cell->SetBlocked(block);
            }
        }
    }
}

float PathRecord::BlockedDistanceInCone(const Vec4& direction, float cosineThreshold) const {
    Vec4 dir = direction;
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (length >= 1e-5f) {
        dir.x /= length;
        dir.y /= length;
        dir.z /= length;
    }
    bool anyInCone = false;
    bool anyBlocked = false;
    float nearest = 0.0f;
    for (const PathLink& link : links) {
        const PathRecord* neighbour = link.target;
        const float vx = neighbour->centre.x - centre.x;
        const float vz = neighbour->centre.z - centre.z;
        const float d = std::sqrt(vx * vx + vz * vz);
        // A neighbour straight above or below has no horizontal direction.
        if (!(d > 0.0f)) continue;
        if (!((vx / d) * dir.x + (vz / d) * dir.z > cosineThreshold)) continue;
        anyInCone = true;
        if (neighbour->IsBlocked() && (!anyBlocked || d < nearest)) {
            nearest = d;
            anyBlocked = true;
        }
    }
    if (!anyInCone) return 0.0f;
    return anyBlocked ? nearest : -1.0f;
}
