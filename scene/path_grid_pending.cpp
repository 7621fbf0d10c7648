// Stand-ins for the grid's queries and route search, so that the library links
// until those land; the queries (path_grid_query.cpp, path_search.cpp) replace this
// file. Every answer is the empty one: no cell, no route, nothing marked.

#include "scene/path_grid.h"

void PathGrid::CellIndices(const Vec4&, int32_t& ix, int32_t& iy, int32_t& iz) const {
    ix = 0;
    iy = 0;
    iz = 0;
}

PathRecord* PathGrid::FindFreeCell(const Vec4&) const {
    return nullptr;
}

PathRecord* PathGrid::TrackCell(PathRecord*, const Vec4&) const {
    return nullptr;
}

void PathGrid::MarkSphere(const Vec4&, float, int) {}

int32_t PathGrid::Search(PathRecord*, PathRecord*) {
    return 1;
}

int32_t PathGrid::FindPath(const Vec4&, PathRecord*, PathRecord*) {
    return 1;
}

float PathRecord::BlockedDistanceInCone(const Vec4&, float) const {
    return 0.0f;
}
