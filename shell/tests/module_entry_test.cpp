/*
 * Tests how the module and the engine find each other: the module hands out its class list, and
 * the engine hands over its interface table. Both are checked against the engine from
 * TestEngine(), whose master table is already set when it returns. From then on the module's
 * interface pointers, such as EngineServer, show that engine's implementations. The tests read
 * this state rather than build it, so they call TestEngine() first and must leave its master table
 * in place.
 */
#include "shell/module_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/master_interface_table.h"
#include "shell/engine_interface_database.h"
#include "shell/engine_interfaces.h"
#include "shell/tests/test_engine.h"

namespace {

TEST(ModuleEntry, SetupHandsOverTheTwentyFourClassesInListOrder) {
    platform::engine::Engine& engine = TestEngine();
    int count = 0;
    int version = 0;
    ClassDef** classes = ObjectDLLSetup(&count, &engine.GetServer(), &version);
    ASSERT_EQ(count, 24);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(EngineServer, &engine.GetServer());
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(classes[i]->name);
    // Compares order as well as names, so a class added or moved in the module must be changed
    // here, and the count above with it.
    EXPECT_EQ(names, (std::vector<std::string>{"GenericObject",
                                               "SkyPointer",
                                               "DemoSkyWorldModel",
                                               "Brush",
                                               "EdgeGenerator",
                                               "RenderGroup",
                                               "Decal",
                                               "StaticSunLight",
                                               "DirLight",
                                               "ObjectLight",
                                               "Engine_LightGroup",
                                               "Light",
                                               "AmbientOverride",
                                               "FastApproxArea",
                                               "OutsideDef",
                                               "InsideDef",
                                               "Sound",
                                               "Container",
                                               "WorldSection",
                                               "BaseClass",
                                               "LightGroup",
                                               "AGlobalLightProxy",
                                               "ABrushProxy",
                                               "ANodeProxy"}));
}

TEST(ModuleEntry, PropertyTablesStartWithTheHiddenRecordAndParentsChain) {
    int count = 0;
    int version = 0;
    ClassDef** classes = ObjectDLLSetup(&count, &TestEngine().GetServer(), &version);
    for (int i = 0; i < count; ++i) {
        const ClassDef* c = classes[i];
        SCOPED_TRACE(c->name);
        // props points past a leading hidden record, so index -1 stays inside the table; a class
        // without that record would be read out of bounds.
        EXPECT_STREQ(c->props[-1].name, "\"__NOPROP__!!\"");
        EXPECT_STREQ(c->props[-1].defaultString, "");
        EXPECT_GE(c->objectSize, sizeof(EngineObject));
        // Comparing with the first class proves that one destruct function serves them all.
        EXPECT_EQ(c->destruct, classes[0]->destruct);
        if (std::string(c->name) == "BaseClass") {
            EXPECT_EQ(c->parent, nullptr);
            EXPECT_EQ(c->propCount, 4);
        } else if (std::string(c->name) == "LightGroup") {
            // LightGroup is the one class two steps from the root: its parent Engine_LightGroup
            // has BaseClass as parent.
            EXPECT_STREQ(c->parent->name, "Engine_LightGroup");
        } else {
            EXPECT_STREQ(c->parent->name, "BaseClass");
        }
    }
}

TEST(ModuleEntry, AfterTheMasterIsSetEveryHolderSeesTheEnginesInterfaces) {
    platform::engine::Engine& engine = TestEngine();
    EXPECT_EQ(EngineServer, &engine.GetServer());
    EXPECT_EQ(EngineCommon, &engine.GetCommon());
    EXPECT_EQ(EngineTovel, &engine.GetTovel());
    EXPECT_EQ(EnginePhysics, &engine.GetPhysics());
    EXPECT_EQ(EngineModel, &engine.GetModel());

    InterfaceDatabase* database = InterfaceDatabase::Instance();
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->OwnTable(), nullptr);  // merged and destroyed
    EXPECT_EQ(database->MasterTable(), &engine.Master());
    EXPECT_EQ(database->CurrentTable(), &engine.Master());

    // Every holder of "ILTServer.Default" (the game's, the engine bridge's and the
    // third one) and of "ILTCommon.Server" now holds the engine's implementation.
    for (const char* name : {"ILTServer.Default", "ILTCommon.Server"}) {
        InterfacePtrList* entries = engine.Master().Entries();
        const InterfaceEntry* entry = nullptr;
        for (uint32_t i = 0; i < entries->count; ++i) {
            // The elements are cast without a check, so the list must hold nothing but
            // InterfaceEntry objects.
            auto* candidate = static_cast<InterfaceEntry*>(entries->At(i));
            if (std::string(candidate->name) == name) entry = candidate;
        }
        ASSERT_NE(entry, nullptr) << name;
        // At least two holders are required, so the loop below cannot pass by having nothing to
        // compare.
        EXPECT_GE(entry->holders.count, 2u) << name;
        for (uint32_t h = 0; h < entry->holders.count; ++h) {
            // A holder that the merge had left behind or not updated would differ from the entry's
            // current implementation.
            EXPECT_EQ(static_cast<InterfaceHolderBase*>(entry->holders.At(h))->Get(),
                      entry->current);
        }
    }
    EXPECT_FALSE(engine.Master().HasMismatch());
}

// The first master stays: a second table and a null pointer are both ignored. The other engine is
// destroyed when the test ends, so accepting its table would leave the module with dangling
// pointers.
TEST(ModuleEntry, ASecondMasterIsIgnored) {
    platform::engine::Engine& engine = TestEngine();
    platform::engine::Engine other;
    SetMasterDatabase(&other.Master());
    SetMasterDatabase(nullptr);
    EXPECT_EQ(InterfaceDatabase::Instance()->CurrentTable(), &engine.Master());
    EXPECT_EQ(EngineServer, &engine.GetServer());
    EXPECT_TRUE(other.Master().Find("IErrorPrint.Default") == nullptr);
}

}  // namespace
