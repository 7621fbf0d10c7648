#pragma once
// The scene's side of the framework systems: fills the shell's scene hooks
// (shell/scene_hooks.h) with the making, dropping and stepping of the scene
// managers (scene_classes.h) and the light group component's settings. The game
// shell calls it when the server starts, before the systems are built; tests that
// build the systems with the scene call it first.

void InstallSceneSystems();
