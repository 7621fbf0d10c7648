/*
 * Gives the scene tests one shared engine, a fixture that builds the managers around it, and short
 * helpers for loading worlds and setting object properties.
 */
#include "scene/tests/scene_engine.h"

#include <string>

#include "scene/scene_systems.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "shell/wobject.h"
#include "testing/game/module_engine.h"

platform::engine::Engine& SceneTestEngine() {
    // The initializer runs on the first call alone, so later callers get the same engine and
    // FrameworkServer is set just once.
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
    // A world that fails to load is not run and nothing is reported, so a test has to check the
    // outcome itself.
    if (server.LoadWorld(path.c_str(), 1) == kEngineOk) server.RunWorld();
}

void SceneSystemsFixture::SetUp() {
    SceneTestEngine();
    // The hooks must be filled before CreateSystems, which builds the scene's managers through
    // them.
    InstallSceneSystems();
    ASSERT_EQ(CreateSystems(), 0);
}

void SceneSystemsFixture::TearDown() {
    DestroySystems();
}

void AddIntProperty(WObject* object, const char* name, int32_t value) {
    PropertyValue property;
    property.SetInt(value);
    object->AddProperty(name, property);
}

void AddFloatProperty(WObject* object, const char* name, float value) {
    PropertyValue property;
    property.SetFloat(value);
    object->AddProperty(name, property);
}

void AddStringProperty(WObject* object, const char* name, const char* text) {
    PropertyValue property;
    property.SetString(text);
    object->AddProperty(name, property);
}
