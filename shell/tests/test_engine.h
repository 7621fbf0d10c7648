#pragma once
// The stand-in engine that the module's tests run in: built once per test program,
// with the module attached to it (SetMasterDatabase, then ObjectDLLSetup) and the
// test data folder as its resource root. The module joins only the first master it
// is given, so every test shares this one.

#include "platform/engine/engine.h"

platform::engine::Engine& TestEngine();

// Loads and starts a world of the test data ("worlds/<name>").
void RunTestWorld(const char* name);
