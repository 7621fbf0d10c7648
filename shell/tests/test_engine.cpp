#include "shell/tests/test_engine.h"

#include "shell/engine_interfaces.h"
#include "shell/module_entry.h"

#include <string>

platform::engine::Engine& TestEngine() {
    // Built after the module's statics, so destroyed before them: its objects go
    // while their code is still there, and its master table clears the holders.
    static platform::engine::Engine engine;
    static bool attached = [] {
        engine.Files().AddRoot(TESTDATA_DIR);
        engine.AttachModule(ObjectDLLSetup, SetMasterDatabase);
        // What the server shell does when the server starts.
        FrameworkServer = EngineServer;
        return true;
    }();
    (void)attached;
    return engine;
}

void RunTestWorld(const char* name) {
    platform::engine::Server& server = TestEngine().GetServer();
    std::string path = std::string("worlds/") + name;
    if (server.LoadWorld(path.c_str(), 1) == kEngineOk) server.RunWorld();
}
