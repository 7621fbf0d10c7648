#pragma once
// What several kinds of world objects share about spells: a location spawns
// the magic objects of the requests it receives (LocationProxy::SpawnMagic),
// MagicRequest::Dispatch hands a request to its location or its character, and
// the script's Craft command reaches both through the craft services.

// Fills the craft services of the scripts (script/script_craft.h): the effect
// through the world hooks, placements and paths through the world objects,
// and the dispatcher. Called by InstallWorldServices.
void InstallMagicServices();
