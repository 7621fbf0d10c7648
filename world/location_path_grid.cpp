// The location's side of the path grid: the loaded flag, the cell scale, and the
// path queries, each mapped onto the scene grid's own query.

#include "world/location_path_grid.h"

#include "world/location_proxy.h"

bool PathGridLoaded = false;
float PathCellScale = 0.0f;

namespace {

// A position with w = 1.0, as the grid's queries take it.
Vec4 GridPoint(const Vec3& point) {
    return Vec4(point.x, point.y, point.z, 1.0f);
}

Vec3 Centre(const PathRecord& cell) {
    return Vec3(cell.centre.x, cell.centre.y, cell.centre.z);
}

}  // namespace

PathRecord* LocationProxy::FindFreeCell(const Vec3& point) {
    if (!PathGridLoaded) return nullptr;
    return GlobalPathGrid().FindFreeCell(GridPoint(point));
}

PathRecord* LocationProxy::TrackCell(const Vec3& point, PathRecord* hint) {
    if (!PathGridLoaded) return nullptr;
    return GlobalPathGrid().TrackCell(hint, GridPoint(point));
}

PathRecord* LocationProxy::FindCell(WorldProxy*, const Vec3& point, PathRecord* hint) {
    return hint != nullptr ? TrackCell(point, hint) : FindFreeCell(point);
}

Vec3 LocationProxy::GetFreePoint(const Vec3& point) {
    const PathRecord* cell = FindFreeCell(point);
    return cell != nullptr ? Centre(*cell) : point;
}

PathPoints LocationProxy::FindPath(const Vec3& from, const Vec3& to) {
    PathPoints points;
    if (!PathGridLoaded) {
        *points.AppendOne() = from;
        *points.AppendOne() = to;
        return points;
    }
    PathRecord* start = FindFreeCell(from);
    PathRecord* goal = FindFreeCell(to);
    if (start == nullptr || goal == nullptr || start == goal) return points;
    PathGrid& grid = GlobalPathGrid();
    grid.FindPath(GridPoint(from), start, goal);
    const DynArray<PathRecord*>& path = grid.Path();
    points.Resize(path.Count());
    for (int i = 0; i < path.Count(); ++i)
        points[i] = Centre(*path[i]);
    return points;
}
