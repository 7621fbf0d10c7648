#pragma once
// The stand-in engine that the scene's tests run the module in
// (test_support::ModuleEngine), with the test data folder as its resource root and
// the framework's server pointer set as the server shell sets it when the server
// starts. Every test shares it.

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/plugin_mng.h"
#include "platform/engine/engine.h"

class WObject;

platform::engine::Engine& SceneTestEngine();

// Loads and starts a world of the test data ("worlds/<name>").
void RunSceneTestWorld(const char* name);

// A test with the scene's managers: the stand-in engine, the scene hooks installed,
// and the framework systems made before each test and dropped after it.
class SceneSystemsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A placed object made through the class registry by class and plug-in name; null
// (and nothing left behind) when the registry makes none of that type.
template <class T>
T* CreatePlaced(const char* className, const char* pluginName) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(className, pluginName);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr) delete object;
    return typed;
}

// Properties of an object as a world file gives them.
void AddIntProperty(WObject* object, const char* name, int32_t value);
void AddFloatProperty(WObject* object, const char* name, float value);
void AddStringProperty(WObject* object, const char* name, const char* text);
