#pragma once
// The footprints of the world objects in their location: the type is the
// script host's (script/script_footprint.h), which registers, moves and takes
// away its object's footprints; the location keeps them and reports their
// contacts (world/location_proxy.h).

#include "script/script_footprint.h"
