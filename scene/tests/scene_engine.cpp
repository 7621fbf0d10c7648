#include "scene/tests/scene_engine.h"

#include <string>

#include "shell/engine_interfaces.h"
#include "testing/game/module_engine.h"

platform::engine::Engine& SceneTestEngine() {
    static platform::engine::Engine& engine = []() -> platform::engine::Engine& {
        platform::engine::Engine& attached = test_support::ModuleEngine(TESTDATA_DIR);
        // What the server shell does when the server starts.
        FrameworkServer = EngineServer;
        return attached;
    }();
    return engine;
}

void RunSceneTestWorld(const char* name) {
    platform::engine::Server& server = SceneTestEngine().GetServer();
    std::string path = std::string("worlds/") + name;
    if (server.LoadWorld(path.c_str(), 1) == kEngineOk) server.RunWorld();
}
