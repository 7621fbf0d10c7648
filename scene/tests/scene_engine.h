#pragma once
// The stand-in engine that the scene's tests run the module in
// (test_support::ModuleEngine), with the test data folder as its resource root and
// the framework's server pointer set as the server shell sets it when the server
// starts. Every test shares it.

#include "platform/engine/engine.h"

platform::engine::Engine& SceneTestEngine();

// Loads and starts a world of the test data ("worlds/<name>").
void RunSceneTestWorld(const char* name);
