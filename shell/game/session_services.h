#pragma once
// The game shell's side of the seams that the layers below it call upward:
// the world objects' hooks into the game session (the autosave, the
// just-loaded flag, loading world files, the visual instances sent to the
// clients, the location's environment document) and the client link's walk
// over the session's client table. Filled when the server starts.

void InstallSessionServices();
