#pragma once
// The game shell's side of the seams that the layers below it call upward:
// the world objects' hooks into the game session (the autosave, the
// just-loaded flag, loading world files, the visual instances sent to the
// clients, the location's environment document), the client channel's walk
// over the session's client table, and the player interface's hooks into the
// session (saving, loading and resetting the game, the clock turns of the wait
// commands). Filled when the server starts.

void InstallSessionServices();
