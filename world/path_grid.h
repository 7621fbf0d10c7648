#pragma once
// The location's hold on the one path grid of the game (scene/path_grid.h): whether
// a grid file was loaded for the current world, and the cell scale the characters'
// path following compares distances with.

#include "scene/path_grid.h"

// A grid file was loaded for the current world.
extern bool PathGridLoaded;
// The grid's horizontal cell size x 192.0, set at each load.
extern float PathCellScale;
