/*
 * Checks the registry that finds plug-in factories by class name, alone or together with a plug-in
 * name, and the loading of modules from shared libraries. Factories belong to the tests and the
 * registry hands back their addresses, so most checks compare pointers. Lookups are remembered,
 * which is why many are repeated or mixed with later registrations: a remembered answer must not
 * outlive a change that makes it wrong.
 */
#include "foundation/plugin_mng.h"

#include "platform/win/dynlib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Two separate types give the tests two different factory classes; neither needs any behaviour.
class Thing : public PluginObject {};
class OtherThing : public PluginObject {};

TEST(APluginMng, CreatesByNameAndRecordsTheFactory) {
    APluginMng registry;
    PluginFactoryFor<Thing> thing("Thing", "ThingPlugin");
    // Both factories share a plug-in name, so only the class name tells them apart.
    PluginFactoryFor<OtherThing> other("Other", "ThingPlugin");
    registry.RegisterPlugin(&thing);
    registry.RegisterPlugin(&other);
    ASSERT_EQ(registry.GetPluginCount(), 2);
    EXPECT_EQ(registry.GetPlugin(1), &other);
    // The valid indexes are 0 and 1; one past the end gives null.
    EXPECT_EQ(registry.GetPlugin(2), nullptr);

    // The caller owns the created object, and the object points back to the factory that made it.
    std::unique_ptr<PluginObject> made(registry.CreateByPlugin("Other", "ThingPlugin"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Factory(), &other);
    EXPECT_STREQ(made->Factory()->GetClassName()->Text(), "Other");

    EXPECT_EQ(registry.CreateByClass("Nothing"), nullptr);
    // Both names must match: "Thing" is registered, but under another plug-in.
    EXPECT_EQ(registry.CreateByPlugin("Thing", "OtherPlugin"), nullptr);
}

// A second factory of the same name is accepted rather than refused, and it takes over in both
// kinds of lookup.
TEST(APluginMng, DuplicateClassNameLastRegistrationWins) {
    APluginMng registry;
    PluginFactoryFor<Thing> first("Thing", "ThingPlugin");
    PluginFactoryFor<OtherThing> second("Thing", "ThingPlugin");
    registry.RegisterPlugin(&first);
    EXPECT_EQ(registry.FindFactory("Thing"), &first);
    EXPECT_EQ(registry.FindPluginFactory("Thing", "ThingPlugin"), &first);

    // Registered after the lookups were remembered: the later factory still wins.
    registry.RegisterPlugin(&second);
    EXPECT_EQ(registry.FindFactory("Thing"), &second);
    EXPECT_EQ(registry.FindPluginFactory("Thing", "ThingPlugin"), &second);
    std::unique_ptr<PluginObject> made(registry.CreateByClass("Thing"));
    EXPECT_EQ(made->Factory(), &second);
}

TEST(APluginMng, MissThenHitThroughTheCaches) {
    APluginMng registry;
    PluginFactoryFor<Thing> thing("Thing", "ThingPlugin");
    registry.RegisterPlugin(&thing);

    // Each lookup is made twice, first as a fresh search and then with its answer already
    // remembered, for misses as well as hits.
    EXPECT_EQ(registry.FindFactory("Missing"), nullptr);
    EXPECT_EQ(registry.FindFactory("Missing"), nullptr);
    EXPECT_EQ(registry.FindFactory("Thing"), &thing);
    EXPECT_EQ(registry.FindFactory("Thing"), &thing);
    // Names are case-sensitive, and the remembered "Thing" must not answer for "thing".
    EXPECT_EQ(registry.FindFactory("thing"), nullptr);

    // A miss for one pair must not spoil the lookup of the same class under its real plug-in.
    EXPECT_EQ(registry.FindPluginFactory("Thing", "Elsewhere"), nullptr);
    EXPECT_EQ(registry.FindPluginFactory("Thing", "Elsewhere"), nullptr);
    EXPECT_EQ(registry.FindPluginFactory("Thing", "ThingPlugin"), &thing);
    EXPECT_EQ(registry.FindPluginFactory("Thing", "ThingPlugin"), &thing);

    // A miss that is remembered does not hide a class registered later.
    PluginFactoryFor<OtherThing> late("Missing", "ThingPlugin");
    registry.RegisterPlugin(&late);
    EXPECT_EQ(registry.FindFactory("Missing"), &late);
}

// Names too long for the 512-byte cache buffers are compared whole and never
// remembered, so two names that share their first 511 characters stay apart.
TEST(APluginMng, LongNamesAreComparedWhole) {
    // With its NUL this name fills 512 bytes exactly, the longest that still fits. The two long
    // names have 600 characters and differ only from the 512th on.
    const std::string prefix(511, 'n');
    const std::string longA = prefix + std::string(89, 'a');
    const std::string longB = prefix + std::string(89, 'b');
    APluginMng registry;
    PluginFactoryFor<Thing> a(longA.c_str(), longA.c_str());
    PluginFactoryFor<Thing> b(longB.c_str(), "short");
    PluginFactoryFor<Thing> shortName(prefix.c_str(), "short");
    registry.RegisterPlugin(&a);
    registry.RegisterPlugin(&b);
    registry.RegisterPlugin(&shortName);

    // The second round runs against whatever the first left in the caches.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(registry.FindFactory(longA.c_str()), &a);
        EXPECT_EQ(registry.FindFactory(longB.c_str()), &b);
        EXPECT_EQ(registry.FindFactory(prefix.c_str()), &shortName);
        EXPECT_EQ(registry.FindPluginFactory(longA.c_str(), longA.c_str()), &a);
        EXPECT_EQ(registry.FindPluginFactory(longB.c_str(), "short"), &b);
        // At 512 characters this plug-in name is one too long for the buffer. It shares its first
        // 511 with the registered name, so a comparison of cut names would wrongly match.
        EXPECT_EQ(registry.FindPluginFactory(longA.c_str(), (prefix + "x").c_str()), nullptr);
        EXPECT_EQ(registry.FindPluginFactory(prefix.c_str(), "short"), &shortName);
    }
}

TEST(APluginMng, RegistrarFillsTheGlobalRegistry) {
    // Static because the global registry still holds the pointer after this test ends.
    static PluginFactoryFor<Thing> factory("RegistrarTestThing", "RegistrarTestPlugin");
    // The global registry may already hold other factories, so only the increase is checked.
    const int before = GlobalPluginMng().GetPluginCount();
    PluginRegistrar registrar(&factory);
    EXPECT_EQ(GlobalPluginMng().GetPluginCount(), before + 1);
    EXPECT_EQ(GlobalPluginMng().FindPluginFactory("RegistrarTestThing", "RegistrarTestPlugin"),
              &factory);
}

TEST(APluginMng, LoadsEachModuleOnce) {
    APluginMng registry;
    // A failed load returns -1 and leaves no record behind.
    EXPECT_EQ(registry.LoadModule("/no/such/module.so"), -1);
    EXPECT_EQ(registry.GetModuleCount(), 0);

    EXPECT_EQ(registry.LoadModule(TEST_PLUGIN_PATH), 0);
    // Loading the same path again returns the same result and adds no second record.
    EXPECT_EQ(registry.LoadModule(TEST_PLUGIN_PATH), 0);
    EXPECT_EQ(registry.GetModuleCount(), 1);
    EXPECT_EQ(registry.FindModule(TEST_PLUGIN_PATH), 0);
    EXPECT_EQ(registry.FindModule("/no/such/module.so"), -1);

    EXPECT_EQ(registry.UnloadModule(TEST_PLUGIN_PATH), 0);
    EXPECT_EQ(registry.FindModule(TEST_PLUGIN_PATH), -1);
    // An unloaded module is no longer known, so unloading it again fails.
    EXPECT_EQ(registry.UnloadModule(TEST_PLUGIN_PATH), -1);

    // Loading it again after the unload gives a fresh record.
    EXPECT_EQ(registry.LoadModule(TEST_PLUGIN_PATH), 0);
    EXPECT_EQ(registry.FindModule(TEST_PLUGIN_PATH), 0);
}

TEST(PluginModule, LoadsALibraryAndReachesItsExports) {
    PluginModule module;
    EXPECT_TRUE(module.Name().IsEmpty());
    // A failed load leaves the handle null, and the same object can still load another library
    // afterwards.
    EXPECT_EQ(module.Load("/no/such/module.so"), -1);
    EXPECT_EQ(module.Handle(), nullptr);

    ASSERT_EQ(module.Load(TEST_PLUGIN_PATH), 0);
    EXPECT_STREQ(module.Name().Text(), TEST_PLUGIN_PATH);
    using AnswerFunction = int (*)();
    // The module exports this function with C linkage, so its plain name is enough to find it.
    auto answer = reinterpret_cast<AnswerFunction>(
        platform::win::GetProcAddress(module.Handle(), "TestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(platform::win::GetProcAddress(module.Handle(), "NoSuchExport"), nullptr);
}

}  // namespace
