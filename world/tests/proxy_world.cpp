// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "scene/scene_systems.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "testing/game/module_engine.h"
#undef ModelSocket

#include "world/tests/proxy_world.h"

namespace world_test {

bool StartSceneEngine() {
    test_support::ModuleEngine(TESTDATA_DIR);
    FrameworkServer = EngineServer;
    InstallSceneSystems();
    return CreateSystems() == 0;
}

}  // namespace world_test
