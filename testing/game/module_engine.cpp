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

}  // namespace test_support
