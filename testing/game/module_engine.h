#pragma once
// The stand-in engine that a test program runs the game module in.

#include <string>

#include "platform/engine/engine.h"

namespace test_support {

// The engine, built on the first call with `root` as its resource root and the module
// attached to it (SetMasterDatabase, then ObjectDLLSetup), as the host does. The
// module joins only the first engine it is attached to, so a test program has one:
// later calls answer the same engine and ignore their root.
//
// The engine is built after the module's statics, so it is destroyed before them:
// its objects go while their code is still there, and its master table clears the
// module's holders.
platform::engine::Engine& ModuleEngine(const std::string& root);

}  // namespace test_support
