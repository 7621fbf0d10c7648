#pragma once
// The stand-in engine that the module's tests run in (test_support::ModuleEngine),
// with the test data folder as its resource root and the framework's server pointer
// set as the server shell sets it when the server starts. Every test shares it.

#include "platform/engine/engine.h"

platform::engine::Engine& TestEngine();

// Loads and starts a world of the test data ("worlds/<name>").
void RunTestWorld(const char* name);
