#pragma once
// What several kinds of world objects share about spells: a location spawns
// the magic objects of the requests it receives (LocationProxy::SpawnMagic),
// the dispatcher of MagicRequest::Dispatch hands a request to its location or
// its character, and the script's Craft command reaches both through the craft
// services.

// Fills the world's craft services of the scripts (script/script_craft.h): an
// effect's duration set through the world hooks, placements and paths through
// the world objects, and the dispatcher (the rules fill the effect's parse,
// copy and destroy). Called by InstallWorldServices.
void InstallMagicServices();

class WorldProxy;
struct PathFootprint;

// The location side of the script host's footprint calls
// (FootprintServices): entering, moving, leaving, marking cells and the
// contact report to the world object. Called by InstallWorldServices.
void InstallFootprintServices();

// The footprint leaves the location that holds it (its contacts end on both
// sides); a footprint in no location only drops its contact list. For the
// destructors of the objects that own footprints.
void LeaveFootprint(PathFootprint& footprint);
