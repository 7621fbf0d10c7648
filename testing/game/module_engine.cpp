/*
 * Holds the shared engine in a function-local static and sets it up in the initializer of a second
 * one, so that later calls skip the setup. TestCallLog brackets a stretch of work on such an
 * engine and counts its logged calls by name.
 */
#include "testing/game/module_engine.h"

#include "shell/module_entry.h"

namespace test_support {

platform::engine::Engine& ModuleEngine(const std::string& root) {
    static platform::engine::Engine engine;
    static bool attached = [&root] {
        engine.Files().AddRoot(root);
        engine.AttachModule(ObjectDLLSetup, SetMasterDatabase);
        return true;
    }();
    (void)attached;
    return engine;
}

TestCallLog::TestCallLog(platform::engine::Server& server) : server_(server) {
    server_.SetCallLogOn(true);
}

TestCallLog::~TestCallLog() {
    server_.SetCallLogOn(false);
    server_.ClearCallLog();
}

int TestCallLog::Count(const std::string& name) const {
    int count = 0;
    for (const platform::engine::ServiceCall& call : server_.CallLog())
        if (call.name == name) ++count;
    return count;
}

}  // namespace test_support
