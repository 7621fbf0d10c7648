#pragma once
// What several kinds of world objects share about spells: a location spawns
// the magic objects of the requests it receives (LocationProxy::SpawnMagic),
// MagicRequest::Dispatch hands a request to its location or its character, and
// the script's Craft command reaches both through the craft services.

// Fills the craft services of the scripts (script/script_craft.h): the effect
// through the world hooks, placements and paths through the world objects,
// and the dispatcher. Called by InstallWorldServices.
void InstallMagicServices();

class WorldProxy;
struct PathFootprint;

// A footprint's life in a location: entering (its shape taken from the owner
// object, present and moved, cells marked when it blocks them), moving and
// leaving (its contacts ended, its cells cleared). A footprint with flags 0 is
// never registered; nothing without a location.
void EnterFootprint(WorldProxy& owner, PathFootprint& footprint, WorldProxy* location);
void MoveFootprint(WorldProxy& owner, PathFootprint& footprint);
void LeaveFootprint(PathFootprint& footprint);
