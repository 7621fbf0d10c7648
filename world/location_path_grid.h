#pragma once
// The location's hold on the one path grid of the game (scene/path_grid.h): whether
// a grid file was loaded for the current world, and the cell scale the characters'
// path following compares distances with. The location answers the game's path
// queries from the grid (LocationProxy::FindPath and the cell queries).

#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "scene/path_grid.h"

// The way points of a route, in world units.
using PathPoints = SharedArray<Vec3, 16>;

// A grid file was loaded for the current world.
extern bool PathGridLoaded;
// The grid's horizontal cell size x 192.0, set at each load.
extern float PathCellScale;
