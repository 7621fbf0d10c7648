/*
 * Holds the grid's load state, starting unloaded with zero scale.
 */
#include "world/path_grid.h"

bool PathGridLoaded = false;
float PathCellScale = 0.0f;
