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

// The call log of an engine the tests share, for one test that reads it: on while the
// test runs, then off and empty again, so that the engine keeps no list for the
// tests after it.
class TestCallLog {
public:
    explicit TestCallLog(platform::engine::Server& server);
    ~TestCallLog();
    TestCallLog(const TestCallLog&) = delete;
    TestCallLog& operator=(const TestCallLog&) = delete;

    // The calls of the service of that name logged so far.
    int Count(const std::string& name) const;

private:
    platform::engine::Server& server_;
};

}  // namespace test_support
